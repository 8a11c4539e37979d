// quillet: checks C sources and converts them, one after another.
#include <cstdio>

#include "check_mode.h"
#include "console_text.h"
#include "command_line.h"
#include "pipeline.h"
#include "run_guards.h"
#include "src_context.h"

namespace {

int convertFiles(char* const* paths, int count)
{
    if (count < 1)
        abortApp("main(): no input files are specified.");
    for (int i = 0; i < count; ++i) {
        srcContext.fileNumber = i + 1;
        readSrcFile(paths[i]);
        runPasses();
        writeModFile();
        printOut("\n#%d: %s is converted.", srcContext.fileNumber, srcContext.srcPath);
        resetSrcContext();
    }
    printOut("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    prepareRun("quillet");
    CommandLine line = readCommandLine(takeCommandWords(argc, argv), kQuilletWord);
    if (!line.usageError.empty())
        return reportUsageError("quillet", line.usageError);
    char* const* paths = line.paths.data();
    const int count = static_cast<int>(line.paths.size());
    switch (line.mode) {
    case RunMode::help:
        printQuilletHelp();
        return 0;
    case RunMode::version:
        printVersion("quillet");
        return 0;
    case RunMode::check:
    case RunMode::diff:
        if (count < 1) {
            printErr("quillet: no input files are specified.\n"
                     "Try 'quillet --help' for more information.\n");
            return 2;
        }
        // Output that could not be written is trouble, as a file that could not be read.
        setOutputFailureStatus(2);
        return checkFiles(paths, count, line.mode == RunMode::diff);
    case RunMode::convert:
        break;
    }
    return convertFiles(paths, count);
}

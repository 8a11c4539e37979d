// quillet: checks C sources and converts them, one after another.
#include <cstdio>
#include <string>

#include "baseline.h"
#include "check_mode.h"
#include "console_text.h"
#include "command_line.h"
#include "explain_mode.h"
#include "file_calls.h"
#include "fix_mode.h"
#include "pipeline.h"
#include "run_files.h"
#include "run_guards.h"
#include "src_context.h"

namespace {

// Takes each path through reading, the passes and writing before the next is opened, so the files
// before a failing one have already been written.
int convertFiles(char* const* paths, int count)
{
    if (count < 1)
        abortApp("main(): no input files are specified.");
    noteRunSources(paths, count);
    for (int i = 0; i < count; ++i) {
        // Counts from 1 for the report below: the third path has i = 2 and is printed as #3. Set
        // on each turn, as the reset at the loop's end empties the record.
        srcContext.fileNumber = i + 1;
        readSrcFile(paths[i]);
        runPasses();
        writeModFile();
        printOut("\n#%d: %s is converted.", srcContext.fileNumber, srcContext.srcPath);
        // Must follow the report, which still reads the number and path from the record.
        resetSrcContext();
    }
    printOut("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked before the run fills a closed descriptor with the null device.
    const bool stdinClosed = !isDescriptorOpen(0);
    prepareRun("quillet");
    CommandLine line = readCommandLine(takeCommandWords(argc, argv), kQuilletWord);
    if (!line.usageError.empty())
        return reportUsageError("quillet", line.usageError);
    // Borrows the storage of `line.paths`, which must not change size while `paths` is in use.
    char* const* paths = line.paths.data();
    const int count = static_cast<int>(line.paths.size());
    switch (line.mode) {
    case RunMode::help:
        printQuilletHelp();
        return 0;
    case RunMode::version:
        printVersion("quillet");
        return 0;
    case RunMode::explain:
        return explainRule(line.explained);
    case RunMode::check:
    case RunMode::diff:
    case RunMode::fix: {
        std::string why;
        if (count < 1)
            return reportUsageError("quillet", "no input files are specified.");
        // Output that could not be written is trouble, as a file that could not be read.
        setOutputFailureStatus(2);
        CheckOptions options;
        // The baseline starts only once the options are accepted; `why` comes from whichever call
        // failed.
        if (!readCheckOptions(line, options, why) || !startBaseline(line, why))
            return reportUsageError("quillet", why);
        options.stdinClosed = stdinClosed;
        if (line.mode == RunMode::fix)
            return finishBaseline(fixFiles(paths, count, options, line.tabWidth));
        // The files are judged first, as their result is the argument from which finishBaseline
        // gives the exit status.
        return finishBaseline(checkFiles(paths, count, options));
    }
    case RunMode::convert:
        break;
    }
    return convertFiles(paths, count);
}

// quillet-lcmap: writes the construct map of each source file, exactly as it is loaded, unchecked.
#include <cstdio>

#include "checks.h"
#include "command_line.h"
#include "run_files.h"
#include "console_text.h"
#include "run_guards.h"
#include "src_context.h"

// Takes the files named on the command line one at a time through the shared srcContext: number,
// read, dump, report, reset.
int main(int argc, char** argv)
{
    prepareRun("quillet-lcmap");
    CommandLine line = readCommandLine(takeCommandWords(argc, argv), kLcmapWord);
    if (!line.usageError.empty())
        return reportUsageError("quillet-lcmap", line.usageError);
    if (line.mode == RunMode::help) {
        printLcmapHelp();
        return 0;
    }
    if (line.mode == RunMode::version) {
        printVersion("quillet-lcmap");
        return 0;
    }
    // Tested after help and version, so those two modes need no path.
    if (line.paths.empty())
        abortApp("main(): no input files are specified.");
    noteRunSources(line.paths.data(), static_cast<int>(line.paths.size()));
    for (size_t i = 0; i < line.paths.size(); ++i) {
        // Numbering is one-based: paths[0] is reported as #1.
        srcContext.fileNumber = static_cast<int32_t>(i + 1);
        readSrcFile(line.paths[i]);
        debugLangCons();
        printOut("\n#%d: %s is mapped.", srcContext.fileNumber, srcContext.srcPath);
        // Must follow the report above, which still reads fileNumber and srcPath from the context.
        resetSrcContext();
    }
    // Report lines begin with a newline instead of ending in one, so the last is closed here.
    printOut("\n");
    return 0;
}

// quillet-lcmap: writes the construct map of each source file, exactly as it is loaded, unchecked.
#include <cstdio>

#include "checks.h"
#include "command_line.h"
#include "run_guards.h"
#include "src_context.h"

int main(int argc, char** argv)
{
    prepareRun("quillet-lcmap");
    const CommandLine line = readCommandLine(argc, argv, false);
    if (line.mode == RunMode::help) {
        printLcmapHelp();
        return 0;
    }
    if (line.mode == RunMode::version) {
        printVersion("quillet-lcmap");
        return 0;
    }
    if (line.firstPath >= argc)
        abortApp("main(): no input files are specified.");
    for (int i = line.firstPath; i < argc; ++i) {
        srcContext.fileNumber = i - line.firstPath + 1;
        readSrcFile(argv[i]);
        debugLangCons();
        std::printf("\n#%d: %s is mapped.", srcContext.fileNumber, srcContext.srcPath);
        resetSrcContext();
    }
    std::printf("\n");
    return 0;
}

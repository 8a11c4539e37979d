// quillet-lcmap: writes the construct map of each source file, exactly as it is loaded, unchecked.
#include <cstdio>

#include "src_context.h"

int main(int argc, char** argv)
{
    prepareRun("quillet-lcmap");
    if (argc < 2)
        abortApp("main(): no input files are specified.");
    for (int i = 1; i < argc; ++i) {
        srcContext.fileNumber = i;
        readSrcFile(argv[i]);
        debugLangCons();
        std::printf("\n#%d: %s is mapped.", srcContext.fileNumber, srcContext.srcPath);
        resetSrcContext();
    }
    std::printf("\n");
    return 0;
}

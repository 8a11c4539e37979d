// quillet: checks C sources and converts them, one after another.
#include <cstdio>

#include "src_context.h"

int main(int argc, char** argv)
{
    prepareRun("quillet");
    if (argc < 2)
        abortApp("main(): no input files are specified.");
    for (int i = 1; i < argc; ++i) {
        srcContext.fileNumber = i;
        readSrcFile(argv[i]);
        checkNonPrintChars();
        checkEscapedChars();
        checkExcessSpaces();
        checkDoubleQuotes();
        checkSingleQuotes();
        convertLineComments();
        wrapQuotedStrings();
        writeModFile();
        std::printf("\n#%d: %s is converted.", srcContext.fileNumber, srcContext.srcPath);
        resetSrcContext();
    }
    std::printf("\n");
    return 0;
}

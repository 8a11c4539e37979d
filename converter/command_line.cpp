// The command line's options, and what --help and --version print.
#include "command_line.h"

#include <cstdio>
#include <cstring>

CommandLine readCommandLine(int argc, char** argv, bool hasCheckMode)
{
    CommandLine line{RunMode::convert, 1};
    for (; line.firstPath < argc; ++line.firstPath) {
        const char* word = argv[line.firstPath];
        if (std::strcmp(word, "--help") == 0)
            return {RunMode::help, line.firstPath + 1};
        if (std::strcmp(word, "--version") == 0)
            return {RunMode::version, line.firstPath + 1};
        if (std::strcmp(word, "--") == 0)
            return {line.mode, line.firstPath + 1};
        // --diff checks too: with both, the diff is shown.
        if (hasCheckMode && std::strcmp(word, "--check") == 0)
            line.mode = line.mode == RunMode::diff ? RunMode::diff : RunMode::check;
        else if (hasCheckMode && std::strcmp(word, "--diff") == 0)
            line.mode = RunMode::diff;
        else
            break;
    }
    return line;
}

void printQuilletHelp()
{
    std::fputs(
        "Usage: quillet FILE...\n"
        "  or:  quillet --check FILE...\n"
        "  or:  quillet --diff FILE...\n"
        "Hold C sources against fixed rules on characters, blanks and quoted literals, and\n"
        "convert those that keep them: line comments become block comments, and literals\n"
        "in code are wrapped as _T(literal).\n"
        "\n"
        "  FILE...          convert each file in turn, to its path cut after the last dot\n"
        "                   followed by c (a.cpp gives a.c, a.c is replaced); the first\n"
        "                   broken rule stops the run\n"
        "  --check FILE...  report every broken rule of every file, one per line, as\n"
        "                   FILE:LINE:COLUMN: error: MESSAGE; write no file\n"
        "  --diff FILE...   as --check, and show what the conversion of each file that\n"
        "                   keeps every rule would change, as a unified diff\n"
        "  --               end the options: every later word is a path\n"
        "  --help           show this help and exit\n"
        "  --version        show the version and exit\n"
        "\n"
        "Exit status:\n"
        "  0  every file was converted (with --check or --diff: every file keeps every rule)\n"
        "  1  a rule is broken; without --check or --diff also: a file could not be\n"
        "     loaded or written, or standard output could not be written\n"
        "  2  with --check or --diff: a file could not be read, no file was given, or\n"
        "     standard output could not be written\n"
        "\n"
        "The rules and every message: man quillet\n",
        stdout);
}

void printLcmapHelp()
{
    std::fputs(
        "Usage: quillet-lcmap FILE...\n"
        "Write the construct map of each C source: for every character, the number of the\n"
        "construct it belongs to (0 code, 1 line comment, 2 block comment, 3 double-quoted,\n"
        "4 single-quoted literal), line by line, to the path cut before its last dot\n"
        "followed by _lc_map.txt.\n"
        "\n"
        "  --               end the options: every later word is a path\n"
        "  --help           show this help and exit\n"
        "  --version        show the version and exit\n"
        "\n"
        "Exit status: 0 when every file was mapped, 1 at the first failure.\n"
        "\n"
        "More: man quillet-lcmap\n",
        stdout);
}

void printVersion(const char* program)
{
    std::printf("%s %s\n", program, QUILLET_VERSION);
}

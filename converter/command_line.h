// The words of a command line: the options before the first path, then the paths.
#pragma once

enum class RunMode { convert, check, diff, help, version };

struct CommandLine {
    RunMode mode;
    int firstPath;  // index in argv of the first path
};

// Only these exact words are options, and only before the first path; "--" ends them.
// Any other word is the first path. A program without a check mode takes --help,
// --version and "--" only.
CommandLine readCommandLine(int argc, char** argv, bool hasCheckMode);

// What --help and --version print, on standard output.
void printQuilletHelp();
void printLcmapHelp();
void printVersion(const char* program);

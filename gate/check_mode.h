// quillet --check and --diff: every file held against every rule, every broken rule
// reported, nothing written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_line.h"
#include "problems.h"
#include "report_formats.h"

struct CheckOptions {
    bool diff;  // --diff; with --fix, the mend is shown and nothing written
    ReportStyle style;
    const char* stdinName;  // the name of standard input's text (the path "-"); null: "-"
    std::vector<const char*> excludes;
    bool forceExclude = false;  // the excludes apply to the paths named and to stdinName too
    bool stdinClosed = false;  // standard input was closed when the run began: "-" is not read
};

// Whether the path stands for standard input ("-").
bool isStandardInput(const char* path);

// Runs over the sources that the paths stand for (a directory stands for those below it),
// noted as the run's files, in a report of options.style: `judge` is called on each with
// its number set, and `refused` with the problems of one refused for what it holds, which
// are reported. A directory below that could not be read, and a file abandoned, are reported
// and counted in `unreadable`. Returns the number of files.
int runSources(char* const* paths, int count, const CheckOptions& options, int& unreadable,
               const std::function<void(const char* path)>& judge,
               const std::function<void(const char* path, const std::vector<Problem>& problems,
                                        const char* cause)>& refused);

// The options of the check and fix modes on the command line; false with `why` set when they are
// a usage error.
bool readCheckOptions(const CommandLine& line, CheckOptions& options, std::string& why);

// Checks the `count` paths in turn; with `diff`, also shows the conversion of each file
// that keeps every rule. Returns the exit status: 0 when every file keeps every rule, 1
// when a rule is broken, 2 when a file could not be read.
int checkFiles(char* const* paths, int count, const CheckOptions& options);

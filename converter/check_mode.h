// quillet --check and --diff: every file held against every rule, every broken rule
// reported, nothing written.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "report_formats.h"
#include "source_walk.h"

struct CheckOptions {
    bool diff;  // --diff; with --fix, the mend is shown and nothing written
    ReportStyle style;
    const char* stdinName;  // the name of standard input's text (the path "-"); null: "-"
    std::vector<const char*> excludes;
};

// Whether the path stands for standard input ("-").
bool isStandardInput(const char* path);

// The sources that the paths stand for, and their paths, which the run's files point into
// while it lasts.
struct RunSources {
    std::vector<FoundSource> found;
    std::vector<char*> named;
};

// The sources that the paths stand for (findSources), noted as the run's sources.
RunSources findRunSources(char* const* paths, int count, const std::vector<const char*>& excludes);

// Reports on standard error, and to the report, a directory below that could not be read.
void reportFoundFailure(const FoundSource& source);

// The options of the check and fix modes on the command line; false with `why` set when they are
// a usage error.
bool readCheckOptions(const CommandLine& line, CheckOptions& options, std::string& why);

// Checks the `count` paths in turn; with `diff`, also shows the conversion of each file
// that keeps every rule. Returns the exit status: 0 when every file keeps every rule, 1
// when a rule is broken, 2 when a file could not be read.
int checkFiles(char* const* paths, int count, const CheckOptions& options);

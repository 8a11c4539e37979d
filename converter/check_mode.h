// quillet --check and --diff: every file held against every rule, every broken rule
// reported, nothing written.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "report_formats.h"

struct CheckOptions {
    bool diff;
    ReportStyle style;
    const char* stdinName;  // the name of standard input's text (the path "-"); null: "-"
    std::vector<const char*> excludes;
};

// The options of the check modes on the command line; false with `why` set when they are
// a usage error.
bool readCheckOptions(const CommandLine& line, CheckOptions& options, std::string& why);

// Checks the `count` paths in turn; with `diff`, also shows the conversion of each file
// that keeps every rule. Returns the exit status: 0 when every file keeps every rule, 1
// when a rule is broken, 2 when a file could not be read.
int checkFiles(char* const* paths, int count, const CheckOptions& options);

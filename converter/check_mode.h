// quillet --check and --diff: every file held against every rule, every broken rule
// reported, nothing written.
#pragma once

#include <vector>

#include "problems.h"

// Checks the `count` paths in turn; with `diff`, also shows the conversion of each file
// that keeps every rule. Returns the exit status: 0 when every file keeps every rule, 1
// when a rule is broken, 2 when a file could not be read.
int checkFiles(char* const* paths, int count, bool diff);

// Reports the problems of the file in progress on standard output, a line each, as
// PATH:LINE:COLUMN: error: MESSAGE.
void printProblems(const std::vector<Problem>& problems);

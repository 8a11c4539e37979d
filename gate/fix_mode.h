// quillet --fix: each file mended in place where a machine can mend it, and what is left
// reported as --check reports it; with --diff, the mend shown and nothing written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check_mode.h"
#include "file_calls.h"
#include "problems.h"

// Mends the sources that the `count` paths stand for in turn, with tab stops every tabWidth
// columns (0: each file's own indentation step); with options.diff, shows the mend instead. The path "-" is standard input, whose
// text, mended or not, goes whole to standard output. Returns the exit status: 0 when no
// problem is left (in standard input's text written out, any may be), 1 when one is, 2 when
// a file could not be read or written back.
int fixFiles(char* const* paths, int count, const CheckOptions& options, int tabWidth);

// Puts `text` in place of the file at path, through a new file beside it, when the file is
// still the one whose stamp was taken before it was read; false with why it was not.
bool writeMendedBack(const char* path, const FileStamp& readStamp, std::string_view text,
                     std::string& why);

// The problems of a text that mendText changed, the keys of its checks' problems before the
// mend being `checked`: as --check would find them, read through the log that the mend
// brought up to date. A check that cannot find anything now is left out: the checks' walk
// (the mend moves no character into code or out of it, so the backslashes in code stay where
// they were found, none when none were found), and the checks of invalid characters and of
// literals when they found none (the mend writes no invalid character, and without one it
// makes no literal break a rule).
std::vector<Problem> problemsOfMendedText(const std::vector<ProblemKey>& checked);

// The baseline of a run. With --baseline FILE, the problems that FILE records are left out of
// the report and the status: a problem matches a recorded one by its path, its rule and the
// text of its line, never its line's number, each recorded problem once. With
// --write-baseline FILE, what --check reports is recorded in FILE instead of reported.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "problems.h"

// Reads the file of --baseline, or readies the recording of --write-baseline; false with `why`
// set, a usage error, when the file can't be read or is malformed (then `why` names its line).
bool startBaseline(const CommandLine& line, std::string& why);

// The problems of the file at `path` that are to be reported, the text in the record being
// the one they were found in: all of them without a baseline; those the baseline does not
// record with one; none while recording, which records them all.
std::vector<Problem> leaveOutRecorded(const char* path, std::vector<Problem> problems);

// Whether the baseline has a part in the run's summary.
bool baselineHasSummary();

// Prints the baseline's part of the summary line on standard error, after "; " when
// `afterOther`: how many recorded problems were left out, and how many are gone from the
// files judged.
void printBaselineSummary(bool afterOther);

// Ends the run's baseline: while recording, writes the file, unless a file could not be read
// (status 2). Returns the run's status.
int finishBaseline(int status);

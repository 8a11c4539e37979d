// The problems of a file, collected instead of ending the run at the first one: what
// reportAt records while collecting, and what abortApp does then.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Problem {
    int32_t line;    // from 1
    int32_t column;  // the byte's offset in its line, from 1
    uint32_t order;  // of its record in the file, from 0: the first reported is 0
    uint32_t message;
};

// Thrown by abortApp while problems are collected: the file in progress is given up,
// its failure written on standard error in one line, which `message` holds without the
// program's name and the path.
struct FileAbandoned {
    std::string message;
};

// Thrown instead when the file was read but the conversion refuses it for what it holds:
// the refusal is then the file's one problem, at line 1, column 1, and `cause` says why.
struct ContentRefused {
    const char* cause;
};

// Set by the loader before it refuses a text for what it holds; cleared with each file.
void setContentCause(const char* cause);

void startCollecting();
void stopCollecting();
bool collectingProblems();

// The problems reported in the file in progress so far, in the order of the text and
// then of the reports, at most one per message on a line (the first); the file's
// record is cleared for the next.
std::vector<Problem> takeProblems();

// A problem as its line and message alone: what tells it from the others of its file.
struct ProblemKey {
    int32_t line;
    uint32_t message;
};

// Until the next take, the problems of the file in progress are recorded as keys alone, in
// half the room.
void recordKeysOnly();

// The line of `place` in the text as it is, known to a check that reports there: the keys'
// count of lines goes on from it instead of counting up to it.
void noteLineOfPlace(const char* place, int32_t line);

// The keys recorded in the file in progress, in the order of their lines, once per message
// on a line; the file's record is cleared for the next, as takeProblems clears it.
std::vector<ProblemKey> takeProblemKeys();

// The filled message of a problem, and the index in kRules of the rule it breaks (kNoRule
// for a message of no rule).
const std::string& problemMessage(uint32_t message);
size_t problemRule(uint32_t message);

// Fills the format as the report does; false when it met an unknown placeholder.
bool fillMessage(std::string& out, const char* format, va_list args);

// For the report: records a problem at `place`, or gives the file up.
void collectProblem(const char* place, const char* format, va_list args);
[[noreturn]] void abandonFile(const char* format, va_list args, int errorNumber);

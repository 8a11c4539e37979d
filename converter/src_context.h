// The one process-wide conversion record, and the operations of the room below every
// other: loading and writing the text, its version, and the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "message_format.h"
#include "rule_messages.h"

enum LangCons : int32_t {
    LC_CODE = 0,
    LC_LINE_COMMENT = 1,
    LC_BLOCK_COMMENT = 2,
    LC_DOUBLE_QUOTED = 3,
    LC_SINGLE_QUOTED = 4,
};

constexpr int32_t kMaxPathChars = 260;  // path fields, terminator included
// The bytes of a path field: on Windows a path is UTF-8 and its length counts UTF-16 code
// units, of which each takes at most three bytes.
#if defined(_WIN32)
constexpr int32_t kMaxPathBytes = 3 * kMaxPathChars;
#else
constexpr int32_t kMaxPathBytes = kMaxPathChars;
#endif

struct SrcContext {
    char* buffer;
    int32_t bufferSize;
    char* cursor;
    int32_t langCons;
    char destPath[kMaxPathBytes];
    int32_t fileNumber;
    char* consStart;
    char* consEnd;
    const char* srcPath;
    int32_t srcSize;
};

extern SrcContext srcContext;

void readSrcFile(const char* path);
// As readSrcFile, in binary: the file's bytes as they are, on every platform; `stamp` is the
// stamp of the file they were read from, taken through the descriptor they were read by.
struct FileStamp;
void readSrcBytes(const char* path, FileStamp& stamp);
// Loads the text of an open stream, read to its end byte for byte, as readSrcFile loads a
// file, under the name `name`. With `diffName`, the destination is set from it (its dot and
// length checked as a source path's); without, there is none.
void readSrcStream(FILE* stream, const char* name, const char* diffName);
// As readSrcStream, the bytes as they are: the text mode's view of them is not taken.
void readSrcStreamBytes(FILE* stream, const char* name, const char* diffName);
// Loads a text in memory as readSrcStream loads a stream's, under `name`, which also sets the
// destination (its dot and length checked as a source path's); a null name has none.
void readSrcText(std::string_view bytes, const char* name, bool asBytes);
// The cause of the refusal of an empty text, which was read whole.
inline constexpr char kEmptyTextCause[] = "the file is empty";
void writeModFile();
// Frees the buffer, sets the record back to zero and resets every room's state of the file
// (file_state.h).
void resetSrcContext();

// Gives the record a zero-filled buffer of `capacity` bytes (or abortApp with failMessage,
// filled with the capacity) for a text of srcSize bytes to come in its first bytes, the
// cursor at its start. The loader's capacity is twice srcSize.
void allocTextBuffer(int32_t srcSize, int32_t capacity, Format failMessage);
// Grows the buffer to neededSize bytes, zero-filled, the cursor's places kept (or abortApp
// with failMessage).
void growBuffer(int64_t neededSize, Format failMessage);

// The version of the text in the buffer. Whatever learns something of the text keeps
// the version it learnt it at: changeText() bumps the version, so that every such
// finding is stale at once. Everything that writes the text gets it from there.
uint64_t textVersion();
char* changeText();

// The one failure path of no rule, through the sink of the file in hand: the conversion's
// prints the report and ends the process with status 1.
[[noreturn]] void abortApp(Format format, ...);

// Reports a broken rule at `place`, a character of the text, its message filled with the
// arguments. The conversion's sink puts the cursor there and reports as abortApp does; a
// check's sink records it, and the check goes on.
void reportAt(const char* place, RuleMessage message, ...);

// Refuses the text for what it holds, by `rule`, filled with the arguments; `cause` says why.
[[noreturn]] void refuseContent(RuleId rule, const char* cause, ...);

// The line of a place that a check reports next, known to the check.
void noteLineOfPlace(const char* place, int32_t line);

// The line of `place` in the text, counted from 1.
int32_t lineOfPlace(const char* place);

// Test seam: called by abortApp in place of ending the process.
// A handler that returns still ends the process.
using AbortHandler = void (*)();
void setAbortHandler(AbortHandler handler);

// The one process-wide conversion record and the operations on it.
#pragma once

#include <cstdint>

enum LangCons : int32_t {
    LC_CODE = 0,
    LC_LINE_COMMENT = 1,
    LC_BLOCK_COMMENT = 2,
    LC_DOUBLE_QUOTED = 3,
    LC_SINGLE_QUOTED = 4,
};

constexpr int32_t kMaxPathChars = 260;  // path fields, terminator included

struct SrcContext {
    char* buffer;
    int32_t bufferSize;
    char* cursor;
    int32_t langCons;
    char destPath[kMaxPathChars];
    int32_t fileNumber;
    char* consStart;
    char* consEnd;
    const char* srcPath;
    int32_t srcSize;
};

extern SrcContext srcContext;

// converter/
void readSrcFile(const char* path);
void writeModFile();
void resetSrcContext();
void bcRewind();
int32_t bcGetLine();
void growBuffer(int64_t neededSize, const char* failMessage);
[[noreturn]] void abortApp(const char* format, ...);
// Called first by each program: a file size limit and a failed standard output are reported.
void prepareRun(const char* programName);

// Test seam: called by abortApp in place of ending the process.
// A handler that returns still ends the process.
using AbortHandler = void (*)();
void setAbortHandler(AbortHandler handler);

// lexer/
void bcLocatePos();
void checkNonPrintChars();
void checkEscapedChars();
void checkExcessSpaces();
void checkDoubleQuotes();
void checkSingleQuotes();
void debugLangCons();
// Empties the checks' log of constructs: called wherever the text may change.
void bcForgetSpans();

// rewrite/
void convertLineComments();
void wrapQuotedStrings();

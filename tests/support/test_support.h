// Helpers for tests: a loaded text in the record, and abortApp's report captured.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct AbortReport {
    bool aborted;     // abortApp was called
    std::string out;  // everything printed on standard output
    std::string err;  // everything printed on standard error
};

struct ExitReport {
    std::string out;  // standard output (with standard error, when merged)
    std::string err;  // standard error; empty when merged
};

// Lays the text out in the record as readSrcFile does for a file of that content:
// a zero-filled buffer of twice its size, srcSize, both paths, the cursor rewound.
void loadText(std::string_view text, const char* path = "t.cpp", int fileNumber = 1);

// The text before the buffer's first NUL.
std::string bufferText();

// Frees the buffer and clears the record.
void unloadText();

// Runs fn with errno cleared and abortApp returning here instead of ending the process.
AbortReport runCapturing(const std::function<void()>& fn);

// Runs the first walk, which leaves its log of the constructs for the steps after it; false
// when it gave up the text.
bool logConstructs();

// Runs fn in a death test that must end the process with exit status 1, its standard
// streams sent to files, and returns what they received. With mergeStreams both go to
// one file in the order written, as on a console.
ExitReport runExiting(const std::function<void()>& fn, bool mergeStreams = false);

// The report abortApp prints for a file in progress with a buffer.
std::string fileReport(int fileNumber, const std::string& path, int line, const std::string& message);

// The report abortApp prints for a file in progress before its buffer exists.
std::string pathReport(int fileNumber, const std::string& path, const std::string& message);

// An empty directory of the running test's own, ending in a separator; the same
// name in a death test's child.
std::string scratchDir();

// The file's whole content, read in text mode.
std::string readText(const std::string& path);

// Writes the content to the file in binary mode.
void writeBytes(const std::string& path, std::string_view content);

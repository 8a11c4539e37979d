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

// Lays the text out in the record as readSrcFile does for a file of that content:
// a zero-filled buffer of twice its size, srcSize, both paths, the cursor rewound.
void loadText(std::string_view text, const char* path = "t.cpp", int fileNumber = 1);

// The text before the buffer's first NUL.
std::string bufferText();

// Frees the buffer and clears the record.
void unloadText();

// Runs fn with errno cleared and abortApp returning here instead of ending the process.
AbortReport runCapturing(const std::function<void()>& fn);

// The report abortApp prints for a file in progress with a buffer.
std::string fileReport(int fileNumber, const std::string& path, int line, const std::string& message);

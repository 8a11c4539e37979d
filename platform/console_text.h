// Text for the user on standard output and standard error. Paths are UTF-8 inside the
// programs: a Windows console is given them as characters, anything else gets the bytes.
#pragma once

#include <cstdio>
#include <string_view>

// Writes the text to the stream (standard output or standard error).
void writeText(std::FILE* stream, std::string_view text);

// printf to standard output, through writeText.
void printOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf to standard error, through writeText: standard output is flushed first and standard
// error after, so that redirected to one file the lines keep their order.
void printErr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text laid out in the record as readSrcFile lays out a file of that content, for the
// tests, the benchmarks and the fuzz target.
#pragma once

#include <cstdint>
#include <string_view>

// A zero-filled buffer of twice the text's size (of `capacity` bytes when it is given,
// at least the text and its NUL), srcSize, both paths, the file's number, the cursor at
// the start. An empty text gets a buffer all the same, so that it has its NUL.
void layOutText(std::string_view text, const char* path = "t.cpp", int fileNumber = 1,
                int32_t capacity = 0);

// The reading of one JSON string's text, the reader's hot path: a didOpen carries the whole
// source in one string.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Where strings are decoded before they take their own room, made once a reading for the
// rest of its text and grown only for invalid bytes, each three bytes out.
struct StringScratch {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
};

struct StringRead {
    const char* next;      // past the closing quote
    const char* failedAt;  // where the text stops being a string, or null
    const char* reason;
};

// Reads the string whose text begins at p, after its opening quote, onto text: escapes
// decoded, UTF-8 checked (each invalid part as U+FFFD), a control byte refused.
StringRead readJsonString(const char* p, const char* end, std::string& text, StringScratch& scratch);

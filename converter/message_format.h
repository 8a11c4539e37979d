// A message format, checked against the report's limit where it is written.
#pragma once

#include <cstddef>

// The longest message format that the report fills.
inline constexpr size_t kMaxFormatChars = 255;

// A message format. Built from a constant, it is checked at compile time to fit the
// report's limit; atRunTime() takes any text and leaves the limit to the report.
class Format {
public:
    consteval Format(const char* text) : text_(text)
    {
        size_t length = 0;
        while (text[length] != '\0')
            ++length;
        if (length > kMaxFormatChars)
            throw "a message format is longer than the report can fill";
    }

    static constexpr Format atRunTime(const char* text) { return Format(text, 0); }

    constexpr const char* text() const { return text_; }

private:
    constexpr Format(const char* text, int) : text_(text) {}

    const char* text_;
};

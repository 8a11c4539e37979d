// C-quoted text, as GNU diff and git write a name that holds a control character: between
// double quotes, with C escapes (\t, \n, \\, \" ...) and three octal digits for the rest.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A character that a quoted text escapes: a control character, the backslash or the
// double quote.
inline bool needsCQuoting(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127 || c == '\\' || c == '"';
}

// Appends the text between double quotes, each character that needsCQuoting escaped.
void appendCQuoted(std::string& out, std::string_view text);

// Reads the quoted text that begins at `text[at]` (its opening quote), writes it at `out`,
// sets `length` to its length there and `at` past the closing quote; false when the text is no
// such quoted text (an unknown escape, a control character inside, no closing quote). The text
// read is never longer than the quoted text, so `out` may point into `text` at `at` or before:
// then it is read in place.
bool readCQuoted(std::string_view text, size_t& at, char* out, size_t& length);

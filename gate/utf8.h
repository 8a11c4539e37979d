// UTF-8 as the JSON layer reads and writes it: an invalid sequence stands for one U+FFFD
// per maximal part of a valid sequence, as Unicode recommends and the browsers do.
#pragma once

#include <cstddef>

inline constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// At p (p < end, *p at least 0x80): the length of the valid sequence that starts there as a
// positive number, or the length of the invalid part to replace as a negative one.
std::ptrdiff_t utf8SequenceAt(const char* p, const char* end);

// Puts the code point (at most U+10FFFF, no surrogate) as UTF-8 at out, which has room for
// four bytes; returns the end of what it put.
char* putUtf8(char* out, char32_t codePoint);

// Copies the sequence at p (p < end, *p at least 0x80) to out when it is valid, else puts
// U+FFFD there for its invalid part; returns where the text goes on. out has room for four
// bytes.
const char* copyUtf8Sequence(const char* p, const char* end, char*& out);

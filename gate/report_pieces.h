// The pieces of text that several report formats write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "problems.h"
#include "rules.h"

void appendNumber(std::string& out, long long number);
void appendHex(std::string& out, unsigned byte, bool upper);

// The length of the UTF-8 sequence at the start of `text`, or 0 when none begins there
// (an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
size_t utf8Length(std::string_view text);

// A JSON string. A byte that is no part of UTF-8 is written as the lone surrogate U+DC00
// plus the byte, as Python's "surrogateescape" reads it, so that no byte is lost.
void appendJsonString(std::string& out, std::string_view text);

// The rule of the problem's message, or null.
const Rule* ruleOf(const Problem& problem);

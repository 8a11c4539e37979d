// The escapes of each kind of literal: what may follow a backslash inside it. One table
// per kind drives both the scan of a literal's escapes and the message that lists them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "src_context.h"

// Accepted after a backslash, in the order a message lists them.
inline constexpr std::string_view kDoubleQuotedEscapes = "nt\"";
inline constexpr std::string_view kSingleQuotedEscapes = "'0\\nrt";

constexpr bool acceptsEscape(std::string_view escapes, char c)
{
    return c != '\0' && escapes.find(c) != std::string_view::npos;
}

// Calls report(backslash) on each escape between the quotes at open and close whose
// character the set refuses. An escape is a backslash and the character after it, so
// the second backslash of "\\" starts no escape of its own.
template <typename Report>
void forEachBadEscape(const char* open, const char* close, std::string_view escapes,
                      Report&& report)
{
    for (const char* at = open + 1; at < close; at += 2) {
        at = static_cast<const char*>(std::memchr(at, '\\', static_cast<size_t>(close - at)));
        if (at == nullptr)
            return;
        if (!acceptsEscape(escapes, at[1]))
            report(at);
    }
}

// A message built at compile time, no longer than a report fills.
struct MessageText {
    char text[kMaxFormatChars + 1] = {};
    size_t length = 0;

    constexpr MessageText& operator+=(std::string_view piece)
    {
        for (const char c : piece) {
            if (length == kMaxFormatChars)
                throw "a message is longer than the report can fill";
            text[length++] = c;
        }
        return *this;
    }
};

// before, then each escape as "\x" in a list ("\n", "\t" and "\""), then after.
constexpr MessageText escapeListMessage(std::string_view before, std::string_view escapes,
                                        std::string_view after)
{
    MessageText message;
    message += before;
    for (size_t i = 0; i < escapes.size(); ++i) {
        if (i != 0)
            message += i + 1 == escapes.size() ? " and " : ", ";
        const char escape[] = {'"', '\\', escapes[i], '"'};
        message += std::string_view(escape, sizeof escape);
    }
    message += after;
    return message;
}

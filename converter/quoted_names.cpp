// Names C-quoted.
#include "quoted_names.h"

#include <algorithm>

namespace {

bool isControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

// The letter of a character's C escape, or 0 when it is written as three octal digits.
char escapeLetter(char c)
{
    switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    case '\\': return '\\';
    case '"': return '"';
    default: return 0;
    }
}

}  // namespace

bool holdsControlByte(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), isControlByte);
}

void appendCQuoted(std::string& out, std::string_view name)
{
    out += '"';
    for (const char c : name) {
        if (!isControlByte(c) && c != '\\' && c != '"') {
            out += c;
            continue;
        }
        out += '\\';
        if (const char letter = escapeLetter(c); letter != 0) {
            out += letter;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    }
    out += '"';
}

std::string reportedName(std::string_view path)
{
    std::string out;
    if (holdsControlByte(path))
        appendCQuoted(out, path);
    else
        out = path;
    return out;
}

// C-quoted text.
#include "c_quoting.h"

#include <cstring>

namespace {

// Writes text between double quotes with C escapes and reads it back. Both directions use
// needsCQuoting to tell which characters need an escape, and the same pair of tables: the letter
// at an index of kLetters stands for the character at that index of kEscaped, so the two must keep
// the same order and length.
constexpr std::string_view kLetters = "abtnvfr\\\"";
constexpr std::string_view kEscaped = "\a\b\t\n\v\f\r\\\"";

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

}  // namespace

void appendCQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        if (!needsCQuoting(c)) {
            out += c;
            continue;
        }
        out += '\\';
        if (const size_t letter = kEscaped.find(c); letter != std::string_view::npos) {
            out += kLetters[letter];
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Always three digits, so a digit that follows in the text is not taken for part of the
        // escape: byte 27 gives \033.
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    }
    out += '"';
}

bool readCQuoted(std::string_view text, size_t& at, char* out, size_t& length)
{
    if (at >= text.size() || text[at] != '"')
        return false;
    length = 0;
    for (size_t i = at + 1; i < text.size();) {
        // A run of characters that stand for themselves goes over at once.
        size_t end = i;
        while (end < text.size() && !needsCQuoting(text[end]))
            ++end;
        // memmove, because `out` may overlap the text being read.
        std::memmove(out + length, text.data() + i, end - i);
        length += end - i;
        i = end;
        if (i == text.size() || (text[i] != '"' && text[i] != '\\'))
            return false;
        if (text[i] == '"') {
            // `at` moves only on success; after a failure `out` and `length` may already have
            // changed.
            at = i + 1;
            return true;
        }
        if (++i == text.size())
            return false;
        if (const size_t letter = kLetters.find(text[i]); letter != std::string_view::npos) {
            out[length++] = kEscaped[letter];
            ++i;
            continue;
        }
        // Three octal digits, at most 377.
        if (i + 2 >= text.size() || text[i] > '3' || !isOctal(text[i]) || !isOctal(text[i + 1]) ||
            !isOctal(text[i + 2]))
            return false;
        // A first digit of at most 3 keeps the value within a byte: \177 is 64 + 56 + 7 = 127.
        out[length++] =
            static_cast<char>((text[i] - '0') << 6 | (text[i + 1] - '0') << 3 | (text[i + 2] - '0'));
        i += 3;
    }
    return false;
}

// The pieces of text that several report formats write.
#include "report_pieces.h"

#include <charconv>

// Turns numbers, bytes and raw text into the characters of a report, appending to the caller's
// string and keeping no state. appendJsonString steps through its text by the lengths that
// utf8Length gives and uses appendHex for bytes it must escape. ruleOf leads from a problem to its
// row in the table of rules.
void appendNumber(std::string& out, long long number)
{
    // A long long takes at most 20 characters with its sign, so to_chars cannot run out of room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

void appendHex(std::string& out, unsigned byte, bool upper)
{
    const char* const digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

size_t utf8Length(std::string_view text)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte untested: text must not be empty.
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Only the second byte has a narrower range: after e0, less than a0 would be overlong;
        // after ed, more than 9f a surrogate.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else
        return 0;
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            appendHex(out, c, false);
        } else if (c >= 0x80) {
            const size_t length = utf8Length(text.substr(i));
            if (length == 0) {
                out += "\\udc";
                appendHex(out, c, false);
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        } else
            out += static_cast<char>(c);
        ++i;
    }
    out += '"';
}

const Rule* ruleOf(const Problem& problem)
{
    const size_t rule = problemRuleIndex(problem.message);
    return rule == kNoRule ? nullptr : &kRules[rule];
}

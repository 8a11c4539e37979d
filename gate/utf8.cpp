#include "utf8.h"

#include <cstring>

namespace {

struct LeadByte {
    int length;                     // of the whole sequence, 0 when no sequence starts here
    unsigned char low, high;        // the range of its second byte
};

// The lead byte's length and what its second byte may be: the narrower ranges after E0, ED,
// F0 and F4 keep out overlong forms, surrogates and code points past U+10FFFF.
LeadByte leadByte(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return {2, 0x80, 0xBF};
    if (c == 0xE0)
        return {3, 0xA0, 0xBF};
    if (c == 0xED)
        return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF)
        return {3, 0x80, 0xBF};
    if (c == 0xF0)
        return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3)
        return {4, 0x80, 0xBF};
    if (c == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::ptrdiff_t utf8SequenceAt(const char* p, const char* end)
{
    const LeadByte lead = leadByte(static_cast<unsigned char>(p[0]));
    if (lead.length == 0)
        return -1;
    if (end - p < 2)
        return -1;
    const auto second = static_cast<unsigned char>(p[1]);
    if (second < lead.low || second > lead.high)
        return -1;
    for (std::ptrdiff_t i = 2; i < lead.length; ++i) {
        if (p + i == end || !isContinuation(static_cast<unsigned char>(p[i])))
            return -i;
    }
    return lead.length;
}

char* putUtf8(char* out, char32_t codePoint)
{
    auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        *out++ = byte(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = byte(0xC0 | codePoint >> 6);
        *out++ = byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = byte(0xE0 | codePoint >> 12);
        *out++ = byte(0x80 | (codePoint >> 6 & 0x3F));
        *out++ = byte(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = byte(0xF0 | codePoint >> 18);
        *out++ = byte(0x80 | (codePoint >> 12 & 0x3F));
        *out++ = byte(0x80 | (codePoint >> 6 & 0x3F));
        *out++ = byte(0x80 | (codePoint & 0x3F));
    }
    return out;
}

const char* copyUtf8Sequence(const char* p, const char* end, char*& out)
{
    const std::ptrdiff_t length = utf8SequenceAt(p, end);
    if (length < 0) {
        std::memcpy(out, kReplacementCharacter, 3);
        out += 3;
        return p - length;
    }
    std::memcpy(out, p, static_cast<size_t>(length));
    out += length;
    return p + length;
}

#include "json_string_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hex_digit.h"
#include "string_scan.h"
#include "utf8.h"

namespace {

// The code unit of the "\uXXXX" at p, or -1.
int32_t escapedUnit(const char* p, const char* end)
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;
    int32_t unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char* putReplacement(char* out)
{
    std::memcpy(out, kReplacementCharacter, 3);
    return out + 3;
}

// What the letter after a backslash stands for: the byte of a one-letter escape, kUnicode
// for "u", 0 for a letter that names no escape.
constexpr unsigned char kUnicode = 1;
constexpr auto kEscapes = [] {
    struct Table {
        unsigned char of[256] = {};
    } table;
    constexpr char kPairs[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (size_t i = 0; i + 1 < sizeof kPairs; i += 2)
        table.of[static_cast<unsigned char>(kPairs[i])] = static_cast<unsigned char>(kPairs[i + 1]);
    table.of[static_cast<unsigned char>('u')] = kUnicode;
    return table;
}();

// Decodes the "\u" escape at p (and the low half after a high one) to out; null when the
// escape is bad. A surrogate without its other half is U+FFFD.
const char* decodeUnicodeEscape(const char* p, const char* end, char*& out)
{
    const int32_t unit = escapedUnit(p, end);
    if (unit < 0)
        return nullptr;
    if (isHighSurrogate(unit)) {
        const int32_t low = escapedUnit(p + 6, end);
        if (isLowSurrogate(low)) {
            out = putUtf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            return p + 12;
        }
    }
    out = isHighSurrogate(unit) || isLowSurrogate(unit) ? putReplacement(out)
                                                        : putUtf8(out, static_cast<char32_t>(unit));
    return p + 6;
}

// The room past the decoded text: a block's output at its longest, a sequence that runs past
// it and a word's store.
constexpr size_t kSlack = 64 * 3 + 3 + 64;

// Room for `more` bytes past out, the bytes before it kept: grown to twice its size or more.
void makeRoom(StringScratch& scratch, char*& out, size_t more)
{
    char* const first = scratch.bytes.get();
    const auto used = static_cast<size_t>(out - first);
    if (scratch.capacity - used >= more)
        return;
    const size_t capacity = std::max(2 * scratch.capacity, used + more);
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (used != 0)
        std::memcpy(bytes.get(), first, used);
    scratch.bytes = std::move(bytes);
    scratch.capacity = capacity;
    out = scratch.bytes.get() + used;
}

// Decodes the escape at p to out and returns where the text goes on; null, with the reason,
// when it is no escape.
const char* decodeEscape(const char* p, const char* end, char*& out, const char*& reason)
{
    if (end - p < 2) {
        reason = "unterminated string";
        return nullptr;
    }
    const unsigned char byte = kEscapes.of[static_cast<unsigned char>(p[1])];
    if (byte > kUnicode) {
        *out++ = static_cast<char>(byte);
        return p + 2;
    }
    const char* next = byte == kUnicode ? decodeUnicodeEscape(p, end, out) : nullptr;
    if (next == nullptr)
        reason = byte == kUnicode ? "bad \\u escape" : "unknown escape";
    return next;
}

// Decodes the one-letter escapes and the UTF-8 of the text at p by blocks; stops at any
// other special byte.
void decodeBlocks(const char*& p, const char* end, char*& out, StringScratch& scratch)
{
    auto room = [&scratch](char*& o) { makeRoom(scratch, o, kSlack); };
    auto special = [end](const char* at, char*& o) -> const char* {
        if (*at == '\\') {
            const unsigned char decoded = kEscapes.of[static_cast<unsigned char>(at[1])];
            if (decoded <= kUnicode)
                return nullptr;
            *o++ = static_cast<char>(decoded);
            return at + 2;
        }
        if (static_cast<unsigned char>(*at) < 0x80)
            return nullptr;
        return copyUtf8Sequence(at, end, o);
    };
    walkStringBlocks(p, end, out, room, special);
}

}  // namespace

StringRead readJsonString(const char* p, const char* end, std::string& text, StringScratch& scratch)
{
    const char* start = p;
    p = findStringSpecial(p, end);
    if (p != end && *p == '"') {
        text.assign(start, p);
        return {p + 1, nullptr, nullptr};
    }
    // No more bytes out than in but for an invalid byte, three bytes as U+FFFD: the room is
    // kept at the bytes left and the slack, and grows past that only for those.
    char* out = scratch.bytes.get();
    makeRoom(scratch, out, static_cast<size_t>(end - start) + kSlack);
    std::memcpy(out, start, static_cast<size_t>(p - start));
    out += p - start;
    for (;;) {
        decodeBlocks(p, end, out, scratch);
        makeRoom(scratch, out, static_cast<size_t>(end - p) + kSlack);
        copyPlainRun(p, end, out);
        if (p == end)
            return {p, end, "unterminated string"};
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            break;
        if (c == '\\') {
            const char* reason = nullptr;
            const char* next = decodeEscape(p, end, out, reason);
            if (next == nullptr)
                return {p, end - p < 2 ? end : p, reason};
            p = next;
        } else if (c < 0x20) {
            return {p, p, "control character in a string"};
        } else {
            p = copyUtf8Sequence(p, end, out);
        }
    }
    text.assign(scratch.bytes.get(), out);
    return {p + 1, nullptr, nullptr};
}

// Scans of JSON string text eight and 64 bytes at a time, in plain C++ on every platform:
// where the next byte that is no plain text lies, so that the runs between are copied whole.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace string_scan {

inline constexpr uint64_t kOnes = 0x0101010101010101u;
inline constexpr uint64_t kHighs = 0x8080808080808080u;

inline uint64_t loadWord(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The high bit of each byte below `n` (n at most 128). A borrow may mark bytes after a marked
// one too, but never one before it: the lowest mark is always right.
inline uint64_t bytesBelow(uint64_t word, uint8_t n)
{
    return (word - kOnes * n) & ~word & kHighs;
}

inline uint64_t bytesEqual(uint64_t word, uint8_t c)
{
    return bytesBelow(word ^ (kOnes * c), 1);
}

// What ends a run a string's text can be copied in: a quote, a backslash, a control byte,
// or a byte of a character outside ASCII, to be checked as UTF-8.
inline uint64_t specialBytes(uint64_t word)
{
    return bytesEqual(word, '"') | bytesEqual(word, '\\') | bytesBelow(word, 0x20) | (word & kHighs);
}

// Exact forms, for bytes counted all at once: no borrow or carry crosses a byte.
inline uint64_t exactBytesBelow(uint64_t word, uint8_t n)
{
    constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((word & kLows) + kOnes * static_cast<uint8_t>(0x80 - n)) | word) & kHighs;
}

inline uint64_t exactBytesEqual(uint64_t word, uint8_t c)
{
    return exactBytesBelow(word ^ (kOnes * c), 1);
}

inline uint64_t exactSpecialBytes(uint64_t word)
{
    return exactBytesEqual(word, '"') | exactBytesEqual(word, '\\') | exactBytesBelow(word, 0x20) |
           (word & kHighs);
}

inline bool isSpecial(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

}  // namespace string_scan

// The first byte of [p, end) that ends a plain run of string text, or end. Four words a
// round, so that a long run costs one test per 32 bytes.
inline const char* findStringSpecial(const char* p, const char* end)
{
    using string_scan::loadWord;
    using string_scan::specialBytes;
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 32) {
            const uint64_t any = specialBytes(loadWord(p)) | specialBytes(loadWord(p + 8)) |
                                 specialBytes(loadWord(p + 16)) | specialBytes(loadWord(p + 24));
            if (any != 0)
                break;
            p += 32;
        }
        while (end - p >= 8) {
            const uint64_t marks = specialBytes(loadWord(p));
            if (marks != 0)
                return p + std::countr_zero(marks) / 8;
            p += 8;
        }
    }
    while (p != end && !string_scan::isSpecial(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Copies [p, end) to out up to the first byte that ends a plain run, eight bytes at a time:
// p and out are left there. out has room for (end - p) + 8 bytes, as a whole word is stored
// where the run ends.
inline void copyPlainRun(const char*& p, const char* end, char*& out)
{
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            const uint64_t word = string_scan::loadWord(p);
            std::memcpy(out, &word, 8);
            const uint64_t marks = string_scan::specialBytes(word);
            if (marks != 0) {
                const int plain = std::countr_zero(marks) / 8;
                p += plain;
                out += plain;
                return;
            }
            p += 8;
            out += 8;
        }
    }
    while (p != end && !string_scan::isSpecial(static_cast<unsigned char>(*p)))
        *out++ = *p++;
}

// One bit for each of the 64 bytes at p that ends a plain run of string text, the first
// byte's the lowest (on a little-endian machine).
inline uint64_t specialBitsOf64(const char* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        const uint64_t marks = string_scan::exactSpecialBytes(string_scan::loadWord(p + 8 * i));
        // Each byte's high bit gathered into the top byte, the first byte's lowest.
        bits |= ((marks >> 7) * 0x0102040810204080u) >> 56 << (8 * i);
    }
    return bits;
}

// The n lowest bits, all 64 from 64 on.
inline uint64_t lowBits(std::ptrdiff_t n)
{
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// Walks [p, end) 64 bytes at a time as long as 128 are left, for string text with a special
// byte every few bytes (a source's line ends, tabs and quotes): each special is found by a
// count of zeros in its block's bits, and the plain run before it copied to out as 64 bytes.
// room(out) is called before each block, for which it makes room at out; special(at, out) is
// handed each special byte, puts what stands for it at out and returns where the text goes
// on (at most three bytes past the block), or null to stop the walk there. p is left where
// the walk ended.
template <typename Room, typename Special>
void walkStringBlocks(const char*& p, const char* end, char*& out, Room room, Special special)
{
    if constexpr (std::endian::native == std::endian::little) {
        const char* in = p;
        const char* block = p;
        while (end - block >= 128) {
            room(out);
            // The bytes before `in` were taken by a special of the block before.
            uint64_t specials = specialBitsOf64(block) & ~lowBits(in - block);
            while (specials != 0) {
                const char* at = block + std::countr_zero(specials);
                std::memcpy(out, in, 64);
                out += at - in;
                in = special(at, out);
                if (in == nullptr) {
                    p = at;
                    return;
                }
                specials &= ~lowBits(in - block);
            }
            if (in < block + 64) {
                std::memcpy(out, in, 64);
                out += block + 64 - in;
                in = block + 64;
            }
            block += 64;
        }
        p = in;
    }
}

// Reads a text 64 characters at a time as bit masks, one per entry of a list of bytes:
// the one vector layer of the checks and the passes. A type of 64 characters per
// instruction set (AVX2 where the processor has it, SSE2 on any other x86-64, NEON on
// 64-bit Arm, plain code everywhere else) gives the two masks that everything is built
// on: equal to a byte, and in a range of bytes. The block reader is written once on them.
//
// Bit i of an entry's mask is set when character i of the block is one of the entry's
// bytes. For the block that begins «a/"b», the entry '/' has bit 1 set, '"' bit 2, and
// an entry for the bytes from ' ' to '~' bits 0 to 3. A walk finds the next character
// that matters in its state with one count of trailing zeros over the masks it ors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu_features.h"
#if defined(QUILLET_SSE2)
#include <emmintrin.h>
#endif
#if defined(QUILLET_AVX2)
#include <immintrin.h>
#endif
#if defined(QUILLET_NEON)
#include <arm_neon.h>
#endif

inline constexpr size_t kBlockChars = 64;

// The bytes from lo to hi, both included: an entry of a block's list.
struct ByteRange {
    unsigned char lo;
    unsigned char hi;
};

constexpr ByteRange byteIs(char c)
{
    return {static_cast<unsigned char>(c), static_cast<unsigned char>(c)};
}

// The masks of one block, in the order of the list.
template <ByteRange... Entries>
struct Block {
    static constexpr size_t kEntries = sizeof...(Entries);
    static constexpr ByteRange kList[kEntries] = {Entries...};

    uint64_t masks[kEntries];

    // The mask of an entry of the list.
    template <ByteRange entry>
    uint64_t of() const
    {
        constexpr size_t index = [] {
            for (size_t i = 0; i < kEntries; ++i)
                if (kList[i].lo == entry.lo && kList[i].hi == entry.hi)
                    return i;
            return kEntries;
        }();
        static_assert(index < kEntries, "the entry is not in the block's list");
        return masks[index];
    }
};

// The mask of the first `chars` characters of a block, all 64 included.
inline uint64_t firstChars(size_t chars)
{
    return chars >= kBlockChars ? ~uint64_t{0} : (uint64_t{1} << chars) - 1;
}

// The lowest set bit of x and the bits below it, as masks. For x = 0b0110'1000 the
// lowest set bit is bit 3: x & (0 - x) is 0b0000'1000, the two's complement keeping only
// that bit, and one less than it is 0b0000'0111, the bits below it. For x = 0 no bit is
// set, and bitsBelowLowest gives every bit: 0 - 1 wraps to all ones.
constexpr uint64_t lowestBit(uint64_t x)
{
    return x & (0 - x);
}

constexpr uint64_t bitsBelowLowest(uint64_t x)
{
    return lowestBit(x) - 1;
}

// x without its lowest set bit: 0b0110'1000 becomes 0b0110'0000, since x - 1 is
// 0b0110'0111.
constexpr uint64_t withoutLowestBit(uint64_t x)
{
    return x & (x - 1);
}

// The index of the lowest set bit of x, which must not be 0: 3 for 0b0110'1000.
inline size_t lowestBitIndex(uint64_t x)
{
    return static_cast<size_t>(__builtin_ctzll(x));
}

// 64 characters on the plain paths: a loop per mask, which compilers vectorise where
// they may.
class PlainChars {
public:
    explicit PlainChars(const char* at) { std::memcpy(bytes_, at, kBlockChars); }

    uint64_t equalTo(unsigned char byte) const
    {
        uint64_t mask = 0;
        for (size_t i = 0; i < kBlockChars; ++i)
            mask |= uint64_t{bytes_[i] == byte} << i;
        return mask;
    }

    uint64_t inRange(unsigned char lo, unsigned char hi) const
    {
        uint64_t mask = 0;
        for (size_t i = 0; i < kBlockChars; ++i)
            mask |= uint64_t{bytes_[i] >= lo && bytes_[i] <= hi} << i;
        return mask;
    }

private:
    unsigned char bytes_[kBlockChars];
};

// Vector compares of x86 are signed: flipping the high bit maps the bytes 0 to 255 in
// order onto -128 to 127, so that a range of bytes is one range of signed values. The
// bytes from ' ' (32) to '~' (126) become -96 to -2: greater than -97 and less than -1.
constexpr char flippedByte(int byte)
{
    return static_cast<char>(static_cast<signed char>(byte ^ 0x80));
}

#if defined(QUILLET_SSE2)
// 64 characters as four SSE2 vectors of 16.
class Sse2Chars {
public:
    [[gnu::always_inline]] explicit Sse2Chars(const char* at)
    {
        for (size_t i = 0; i < 4; ++i)
            parts_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    }

    [[gnu::always_inline]] uint64_t equalTo(unsigned char byte) const
    {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
        return maskOf([wanted](__m128i part) { return _mm_cmpeq_epi8(part, wanted); });
    }

    [[gnu::always_inline]] uint64_t inRange(unsigned char lo, unsigned char hi) const
    {
        const __m128i below = _mm_set1_epi8(flippedByte(lo - 1));
        const __m128i above = _mm_set1_epi8(flippedByte(hi + 1));
        return maskOf([lo, hi, below, above](__m128i part) {
            const __m128i flipped = _mm_xor_si128(part, _mm_set1_epi8(flippedByte(0)));
            __m128i hits = _mm_set1_epi8(-1);
            if (lo != 0)
                hits = _mm_cmpgt_epi8(flipped, below);
            if (hi != 255)
                hits = _mm_and_si128(hits, _mm_cmplt_epi8(flipped, above));
            return hits;
        });
    }

private:
    template <typename Compare>
    [[gnu::always_inline]] uint64_t maskOf(Compare compare) const
    {
        uint64_t mask = 0;
        for (size_t i = 0; i < 4; ++i)
            mask |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(compare(parts_[i])))}
                    << (16 * i);
        return mask;
    }

    __m128i parts_[4];
};
#endif

#if defined(QUILLET_AVX2)
// 64 characters as two AVX2 vectors of 32; only code running where the processor has
// AVX2 may build one (see withBlocks).
class Avx2Chars {
public:
    __attribute__((target("avx2"))) explicit Avx2Chars(const char* at)
        : low_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))),
          high_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)))
    {
    }

    __attribute__((target("avx2"))) uint64_t equalTo(unsigned char byte) const
    {
        const __m256i wanted = _mm256_set1_epi8(static_cast<char>(byte));
        return maskOf(_mm256_cmpeq_epi8(low_, wanted), _mm256_cmpeq_epi8(high_, wanted));
    }

    __attribute__((target("avx2"))) uint64_t inRange(unsigned char lo,
                                                                          unsigned char hi) const
    {
        return maskOf(rangeHits(low_, lo, hi), rangeHits(high_, lo, hi));
    }

private:
    __attribute__((target("avx2"))) static __m256i rangeHits(
        __m256i part, unsigned char lo, unsigned char hi)
    {
        const __m256i flipped = _mm256_xor_si256(part, _mm256_set1_epi8(flippedByte(0)));
        __m256i hits = _mm256_set1_epi8(-1);
        if (lo != 0)
            hits = _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(flippedByte(lo - 1)));
        if (hi != 255)
            hits = _mm256_and_si256(
                hits, _mm256_cmpgt_epi8(_mm256_set1_epi8(flippedByte(hi + 1)), flipped));
        return hits;
    }

    __attribute__((target("avx2"))) static uint64_t maskOf(__m256i low,
                                                                                 __m256i high)
    {
        const auto lowBits = static_cast<uint32_t>(_mm256_movemask_epi8(low));
        const auto highBits = static_cast<uint32_t>(_mm256_movemask_epi8(high));
        return lowBits | uint64_t{highBits} << 32;
    }

    __m256i low_;
    __m256i high_;
};
#endif

#if defined(QUILLET_NEON)
// 64 characters as four NEON vectors of 16. NEON compares bytes unsigned, and has no
// instruction that gathers a vector's top bits: each lane keeps the bit of its place in
// its half (1, 2, 4, ... 128), and three rounds of adding neighbouring lanes gather the
// 64 lanes into the 8 bytes of the mask, lane i in bit i.
class NeonChars {
public:
    explicit NeonChars(const char* at)
    {
        for (size_t i = 0; i < 4; ++i)
            parts_[i] = vld1q_u8(reinterpret_cast<const uint8_t*>(at + 16 * i));
    }

    uint64_t equalTo(unsigned char byte) const
    {
        const uint8x16_t wanted = vdupq_n_u8(byte);
        return maskOf([wanted](uint8x16_t part) { return vceqq_u8(part, wanted); });
    }

    uint64_t inRange(unsigned char lo, unsigned char hi) const
    {
        const uint8x16_t low = vdupq_n_u8(lo);
        const uint8x16_t high = vdupq_n_u8(hi);
        return maskOf([low, high](uint8x16_t part) {
            return vandq_u8(vcgeq_u8(part, low), vcleq_u8(part, high));
        });
    }

private:
    template <typename Compare>
    uint64_t maskOf(Compare compare) const
    {
        static constexpr uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t places = vld1q_u8(kPlaces);
        uint8x16_t bits[4];
        for (size_t i = 0; i < 4; ++i)
            bits[i] = vandq_u8(compare(parts_[i]), places);
        const uint8x16_t pairs =
            vpaddq_u8(vpaddq_u8(bits[0], bits[1]), vpaddq_u8(bits[2], bits[3]));
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(pairs, pairs)), 0);
    }

    uint8x16_t parts_[4];
};
#endif

// The characters every build for this processor can read: the widest type that needs
// no question to the processor.
#if defined(QUILLET_SSE2)
using BaseChars = Sse2Chars;
#elif defined(QUILLET_NEON)
using BaseChars = NeonChars;
#else
using BaseChars = PlainChars;
#endif

template <typename Chars, ByteRange entry>
[[gnu::always_inline]] inline uint64_t maskOfEntry(const Chars& chars)
{
    if constexpr (entry.lo == entry.hi)
        return chars.equalTo(entry.lo);
    else
        return chars.inRange(entry.lo, entry.hi);
}

// The masks of the 64 characters at `at`, all of which must be readable, read as Chars.
// Masks that the caller does not use cost nothing: the compiler drops them.
template <typename Chars, ByteRange... Entries>
[[gnu::always_inline]] inline Block<Entries...> readBlock(const char* at)
{
    const Chars chars(at);
    return Block<Entries...>{{maskOfEntry<Chars, Entries>(chars)...}};
}

// The block at offset `start` of a buffer of `size` bytes: read in place, or from a
// copy with NULs after the buffer's end.
template <typename Chars, ByteRange... Entries>
[[gnu::always_inline]] inline Block<Entries...> readBlockAt(const char* buffer, size_t start,
                                                            size_t size)
{
    if (size - start >= kBlockChars)
        return readBlock<Chars, Entries...>(buffer + start);
    alignas(32) char tail[kBlockChars] = {};
    if (size != start)
        std::memcpy(tail, buffer + start, size - start);
    return readBlock<Chars, Entries...>(tail);
}

#if defined(QUILLET_AVX2)
template <typename Body>
__attribute__((target("avx2,bmi,bmi2,popcnt"))) void runWithWideBlocks(Body& body)
{
    body.template run<Avx2Chars>();
}
#endif

// Runs body.run<Chars>(), with Avx2Chars where the processor has AVX2, else BaseChars. The
// body's run must be always_inline, so that its reads are compiled for the instructions it
// asks for.
template <typename Body>
inline void withBlocks(Body& body)
{
#if defined(QUILLET_AVX2)
    if (cpuHasAvx2()) {
        runWithWideBlocks(body);
        return;
    }
#endif
    body.template run<BaseChars>();
}

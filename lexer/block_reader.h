// Reads a text 64 characters at a time as bit masks, one per entry of a list of bytes:
// the one vector layer of the checks and the passes, with AVX2 where the processor has
// it, SSE2 on any other x86-64, and plain code everywhere else.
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

template <ByteRange... Entries>
[[gnu::always_inline]] inline Block<Entries...> readBlockPlain(const char* at)
{
    Block<Entries...> block{};
    for (size_t i = 0; i < kBlockChars; ++i) {
        const auto c = static_cast<unsigned char>(at[i]);
        size_t k = 0;
        ((block.masks[k++] |= uint64_t{c >= Entries.lo && c <= Entries.hi} << i), ...);
    }
    return block;
}

// Vector compares are signed: flipping the high bit maps the bytes 0 to 255 in order
// onto -128 to 127, so that a range of bytes is one range of signed values. The bytes
// from ' ' (32) to '~' (126) become -96 to -2: greater than -97 and less than -1.
constexpr char flippedByte(int byte)
{
    return static_cast<char>(static_cast<signed char>(byte ^ 0x80));
}

#if defined(QUILLET_SSE2)
template <ByteRange entry>
[[gnu::always_inline]] inline __m128i matchesOf16(__m128i bytes)
{
    if constexpr (entry.lo == entry.hi) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(entry.lo)));
    } else {
        const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(flippedByte(0)));
        __m128i hits = _mm_set1_epi8(-1);
        if constexpr (entry.lo != 0)
            hits = _mm_cmpgt_epi8(flipped, _mm_set1_epi8(flippedByte(entry.lo - 1)));
        if constexpr (entry.hi != 255)
            hits = _mm_and_si128(hits, _mm_cmplt_epi8(flipped, _mm_set1_epi8(flippedByte(entry.hi + 1))));
        return hits;
    }
}

template <ByteRange... Entries>
[[gnu::always_inline]] inline Block<Entries...> readBlockSse2(const char* at)
{
    __m128i bytes[4];
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    Block<Entries...> block{};
    size_t k = 0;
    const auto maskOf = [&bytes]<ByteRange entry>() {
        uint64_t mask = 0;
        for (size_t i = 0; i < 4; ++i) {
            const auto bits = static_cast<unsigned>(_mm_movemask_epi8(matchesOf16<entry>(bytes[i])));
            mask |= uint64_t{bits} << (16 * i);
        }
        return mask;
    };
    ((block.masks[k++] = maskOf.template operator()<Entries>()), ...);
    return block;
}
#endif

#if defined(QUILLET_AVX2)
template <ByteRange entry>
__attribute__((target("avx2"))) inline __m256i matchesOf32(__m256i bytes)
{
    if constexpr (entry.lo == entry.hi) {
        return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(entry.lo)));
    } else {
        const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(flippedByte(0)));
        __m256i hits = _mm256_set1_epi8(-1);
        if constexpr (entry.lo != 0)
            hits = _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(flippedByte(entry.lo - 1)));
        if constexpr (entry.hi != 255)
            hits = _mm256_and_si256(
                hits, _mm256_cmpgt_epi8(_mm256_set1_epi8(flippedByte(entry.hi + 1)), flipped));
        return hits;
    }
}

template <ByteRange entry>
__attribute__((target("avx2"))) inline uint64_t maskOf64(const __m256i (&bytes)[2])
{
    const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(matchesOf32<entry>(bytes[0])));
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(matchesOf32<entry>(bytes[1])));
    return low | uint64_t{high} << 32;
}

// readBlock with 32 characters to a comparison; called only where AVX2 is on.
template <ByteRange... Entries>
__attribute__((target("avx2"))) inline Block<Entries...> readBlockAvx2(const char* at)
{
    const __m256i bytes[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
    Block<Entries...> block{};
    size_t k = 0;
    ((block.masks[k++] = maskOf64<Entries>(bytes)), ...);
    return block;
}
#endif

// The masks of the 64 characters at `at`, all of which must be readable. `wide` asks for
// AVX2, which only code running where the processor has it may do (see withBlocks).
// Masks that the caller does not use cost nothing: the compiler drops them.
template <bool wide, ByteRange... Entries>
[[gnu::always_inline]] inline Block<Entries...> readBlock(const char* at)
{
#if defined(QUILLET_AVX2)
    if constexpr (wide)
        return readBlockAvx2<Entries...>(at);
#endif
#if defined(QUILLET_SSE2)
    return readBlockSse2<Entries...>(at);
#else
    return readBlockPlain<Entries...>(at);
#endif
}

// The block at offset `start` of a buffer of `size` bytes: read in place, or from a
// copy with NULs after the buffer's end.
template <bool wide, ByteRange... Entries>
[[gnu::always_inline]] inline Block<Entries...> readBlockAt(const char* buffer, size_t start,
                                                            size_t size)
{
    if (size - start >= kBlockChars)
        return readBlock<wide, Entries...>(buffer + start);
    alignas(32) char tail[kBlockChars] = {};
    if (size != start)
        std::memcpy(tail, buffer + start, size - start);
    return readBlock<wide, Entries...>(tail);
}

#if defined(QUILLET_AVX2)
template <typename Body>
__attribute__((target("avx2,bmi,bmi2,popcnt"))) void runWithWideBlocks(Body& body)
{
    body.template run<true>();
}
#endif

// Runs body.run<wide>(), with wide blocks where the processor has AVX2. The body's run
// must be always_inline, so that its reads are compiled for the instructions it asks for.
template <typename Body>
inline void withBlocks(Body& body)
{
#if defined(QUILLET_AVX2)
    if (cpuHasAvx2()) {
        runWithWideBlocks(body);
        return;
    }
#endif
    body.template run<false>();
}

// The checks' walks: 64 characters at a time, stepping the cursor on every
// character that may open or close a construct in the state at hand.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cpu_features.h"
#if defined(QUILLET_SSE2)
#include <emmintrin.h>
#endif
#include "buffer_cursor.h"
#if defined(QUILLET_AVX2)
#include <immintrin.h>
#endif

inline constexpr size_t kBcBlockChars = 64;
inline constexpr size_t kBcStates = 5;

// Bit i of a mask is set when character i of the block is that character.
struct BcBlock {
    uint64_t nul, slash, doubleQuote, singleQuote, lineFeed, backslash, space, tab;
};

// One mask per construct state.
using BcStateMasks = std::array<uint64_t, kBcStates>;

#if defined(QUILLET_SSE2)
inline uint64_t bcMaskOf(const __m128i (&bytes)[4], char c)
{
    const __m128i wanted = _mm_set1_epi8(c);
    uint64_t mask = 0;
    for (size_t i = 0; i < 4; ++i) {
        const __m128i hits = _mm_cmpeq_epi8(bytes[i], wanted);
        mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * i);
    }
    return mask;
}

// The masks of the 64 characters at `at`, all of which must be readable. A
// pass's unused masks cost nothing: the compiler drops them.
inline BcBlock bcReadBlock(const char* at)
{
    __m128i bytes[4];
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    return {bcMaskOf(bytes, '\0'), bcMaskOf(bytes, '/'),  bcMaskOf(bytes, '"'),
            bcMaskOf(bytes, '\''), bcMaskOf(bytes, '\n'), bcMaskOf(bytes, '\\'),
            bcMaskOf(bytes, ' '),  bcMaskOf(bytes, '\t')};
}
#else
inline uint64_t bcMaskOf(const char* at, char c)
{
    uint64_t mask = 0;
    for (size_t i = 0; i < kBcBlockChars; ++i)
        mask |= static_cast<uint64_t>(at[i] == c) << i;
    return mask;
}

inline BcBlock bcReadBlock(const char* at)
{
    return {bcMaskOf(at, '\0'), bcMaskOf(at, '/'),  bcMaskOf(at, '"'),
            bcMaskOf(at, '\''), bcMaskOf(at, '\n'), bcMaskOf(at, '\\'),
            bcMaskOf(at, ' '),  bcMaskOf(at, '\t')};
}
#endif

#if defined(QUILLET_AVX2)
__attribute__((target("avx2"))) inline uint64_t bcMaskOfWide(const __m256i (&bytes)[2], char c)
{
    const __m256i wanted = _mm256_set1_epi8(c);
    const __m256i lowHits = _mm256_cmpeq_epi8(bytes[0], wanted);
    const __m256i highHits = _mm256_cmpeq_epi8(bytes[1], wanted);
    const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(lowHits));
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(highHits));
    return low | static_cast<uint64_t>(high) << 32;
}

// bcReadBlock with 32 characters to a comparison.
__attribute__((target("avx2"))) inline BcBlock bcReadBlockWide(const char* at)
{
    const __m256i bytes[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
    return {bcMaskOfWide(bytes, '\0'), bcMaskOfWide(bytes, '/'),  bcMaskOfWide(bytes, '"'),
            bcMaskOfWide(bytes, '\''), bcMaskOfWide(bytes, '\n'), bcMaskOfWide(bytes, '\\'),
            bcMaskOfWide(bytes, ' '),  bcMaskOfWide(bytes, '\t')};
}
#endif

// The characters that wake the cursor, as BcBlock holds them.
inline constexpr unsigned char kBcWakingChars[] = {'\0', '/', '"', '\'', '\n'};

inline constexpr bool bcWakingCharsComplete = [] {
    for (size_t c = 0; c < 256; ++c) {
        bool listed = false;
        for (const unsigned char waking : kBcWakingChars)
            listed = listed || waking == c;
        if (kBcWakes[c] != 0 && !listed)
            return false;
    }
    return true;
}();
static_assert(bcWakingCharsComplete, "every character in kBcWakes needs its mask in a block");

// The cursor's wakes in each state, from kBcWakes and the block's masks.
inline BcStateMasks bcCursorWakes(const BcBlock& block)
{
    const uint64_t masks[] = {block.nul, block.slash, block.doubleQuote, block.singleQuote,
                              block.lineFeed};
    BcStateMasks wakes{};
    for (size_t i = 0; i < std::size(kBcWakingChars); ++i)
        for (size_t state = 0; state < kBcStates; ++state)
            if ((kBcWakes[kBcWakingChars[i]] >> state & 1) != 0)
                wakes[state] |= masks[i];
    return wakes;
}

template <bool wide>
[[gnu::always_inline]] inline BcBlock bcReadBlockAs(const char* at)
{
#if defined(QUILLET_AVX2)
    if constexpr (wide)
        return bcReadBlockWide(at);
#endif
    return bcReadBlock(at);
}

// The mask of a block's first `chars` characters, all 64 included.
inline uint64_t bcFirstChars(size_t chars)
{
    return chars >= kBcBlockChars ? ~uint64_t{0} : (uint64_t{1} << chars) - 1;
}

// The block at `start`: read in place, or copied with NULs after the buffer's end.
template <bool wide>
[[gnu::always_inline]] inline BcBlock bcBlockAt(const char* buffer, size_t start, size_t size)
{
    if (size - start >= kBcBlockChars)
        return bcReadBlockAs<wide>(buffer + start);
    alignas(32) char tail[kBcBlockChars] = {};
    if (size != start)
        std::memcpy(tail, buffer + start, size - start);
    return bcReadBlockAs<wide>(tail);
}

// A pass in the driving order: rewinds, then classifies each character up to
// the NUL. Characters that cannot wake the cursor in its state leave it as it
// is and are passed over. watch(block) gives, per state, the characters the
// pass's rules look at besides. visit(state, c) is called with the cursor on
// each character that is stepped on or watched. The state is stored back at
// the end, not rewound; visit stores it itself before a report.
// The walk at c, a character that wakes the cursor or the pass in state
// `kind`: steps on it unless only the pass watches it, and visits it; false at
// the end of the text. Each state has its own copy, in which the step knows
// the state it starts from. When c closes a construct, the state moves on to
// the next character at once: its step would leave the construct and then
// classify it as plain code, which the walk does when it wakes there.
template <int32_t kind, typename Visit>
[[gnu::always_inline]] inline bool bcWakeIn(BcState& state, const char* buffer, unsigned char c,
                                            Visit& visit)
{
    if (state.langCons != kind)
        __builtin_unreachable();
    if ((kBcWakes[c] >> kind & 1) == 0) {
        visit(std::as_const(state), c);
        return true;
    }
    if (c == '\0')
        return false;
    bcStep(state, buffer);
    visit(std::as_const(state), c);
    if (state.consEnd != nullptr)
        bcLeaveConstruct(state);
    return true;
}

template <bool wide, typename Watch, typename Visit>
[[gnu::always_inline]] inline void bcWalkBlocksAs(Watch& watch, Visit& visit)
{
    bcRewind();
    BcState state = bcLoadState();
    char* const buffer = srcContext.buffer;
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    // A block ends the walk when it holds the NUL, so each one starts inside the buffer.
    for (size_t start = 0;; start += kBcBlockChars) {
        const BcBlock block = bcBlockAt<wide>(buffer, start, size);
        BcStateMasks wakes = bcCursorWakes(block);
        const BcStateMasks watched = watch(std::as_const(block));
        const size_t blockChars = std::min(kBcBlockChars, size - start);
        // A copy's padding is no text.
        const uint64_t inBuffer = bcFirstChars(blockChars);
        for (size_t i = 0; i < kBcStates; ++i)
            wakes[i] = (wakes[i] | watched[i]) & inBuffer;
        char* const blockStart = buffer + start;
        for (;;) {
            // A step may leave the cursor past the block.
            const auto offset = static_cast<size_t>(state.cursor - blockStart);
            const uint64_t ahead =
                offset < kBcBlockChars ? wakes[static_cast<size_t>(state.langCons)] >> offset : 0;
            if (ahead == 0)
                break;
            state.cursor += __builtin_ctzll(ahead);
            const auto c = static_cast<unsigned char>(*state.cursor);
            bool goesOn = false;
            switch (state.langCons) {
            case LC_CODE:
                goesOn = bcWakeIn<LC_CODE>(state, buffer, c, visit);
                break;
            case LC_LINE_COMMENT:
                goesOn = bcWakeIn<LC_LINE_COMMENT>(state, buffer, c, visit);
                break;
            case LC_BLOCK_COMMENT:
                goesOn = bcWakeIn<LC_BLOCK_COMMENT>(state, buffer, c, visit);
                break;
            case LC_DOUBLE_QUOTED:
                goesOn = bcWakeIn<LC_DOUBLE_QUOTED>(state, buffer, c, visit);
                break;
            default:
                goesOn = bcWakeIn<LC_SINGLE_QUOTED>(state, buffer, c, visit);
                break;
            }
            if (!goesOn) {
                bcStoreState(state);
                return;
            }
            ++state.cursor;
        }
        if (blockChars != kBcBlockChars) [[unlikely]] {
            // No NUL in the buffer: the walk stops at its end.
            state.cursor = buffer + size;
            bcStoreState(state);
            return;
        }
        state.cursor = std::max(state.cursor, blockStart + kBcBlockChars);
    }
}

#if defined(QUILLET_AVX2)
template <typename Watch, typename Visit>
__attribute__((target("avx2,bmi,bmi2"))) void bcWalkBlocksWide(Watch& watch, Visit& visit)
{
    bcWalkBlocksAs<true>(watch, visit);
}
#endif

// The walk of bcWalkBlocksAs, with AVX2 where the processor has it.
template <typename Watch, typename Visit>
inline void bcWalkBlocks(Watch&& watch, Visit&& visit)
{
#if defined(QUILLET_AVX2)
    if (cpuHasAvx2()) {
        bcWalkBlocksWide(watch, visit);
        return;
    }
#endif
    bcWalkBlocksAs<false>(watch, visit);
}

// Calls visit(block, start, inText) on each block from the buffer's start up to
// the one that holds the NUL; inText marks its characters before the NUL.
template <bool wide, typename Visit>
[[gnu::always_inline]] inline void bcEachBlockAs(Visit& visit)
{
    const char* const buffer = srcContext.buffer;
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    for (size_t start = 0;; start += kBcBlockChars) {
        const BcBlock block = bcBlockAt<wide>(buffer, start, size);
        const size_t blockChars = std::min(kBcBlockChars, size - start);
        uint64_t inText = bcFirstChars(blockChars);
        const uint64_t nuls = block.nul & inText;
        if (nuls != 0)
            inText &= (nuls & -nuls) - 1;
        visit(std::as_const(block), start, inText);
        if (nuls != 0 || blockChars != kBcBlockChars)
            return;
    }
}

#if defined(QUILLET_AVX2)
template <typename Visit>
__attribute__((target("avx2,bmi,bmi2"))) void bcEachBlockWide(Visit& visit)
{
    bcEachBlockAs<true>(visit);
}
#endif

// bcEachBlockAs, with AVX2 where the processor has it.
template <typename Visit>
inline void bcEachBlock(Visit&& visit)
{
#if defined(QUILLET_AVX2)
    if (cpuHasAvx2()) {
        bcEachBlockWide(visit);
        return;
    }
#endif
    bcEachBlockAs<false>(visit);
}

// No characters watched besides the cursor's.
inline BcStateMasks bcWatchNothing(const BcBlock&)
{
    return {};
}

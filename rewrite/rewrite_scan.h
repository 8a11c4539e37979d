// How both rewriting passes scan: they look only at their stops, the few characters that
// can change what the scan is in (code, a literal, a block comment). A scan lists its stops
// a window at a time and runs a state machine over the list; the machine's table gives, for
// each state and each class of stop (the character and its neighbours), the next state and
// what the pass does there. Both passes read literals and block comments by the same rules.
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

namespace rewrite {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

#if defined(QUILLET_SSE2)
inline __m128i loadChunk(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i matches(__m128i chunk, char c)
{
    return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c));
}

inline unsigned bitsOf(__m128i chunk, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(matches(chunk, c)));
}
#endif


// The first of the characters Stops at or after p, or end when none comes before it.
template <char... Stops>
inline const char* skipTo(const char* p, const char* end)
{
#if defined(QUILLET_SSE2)
    while (end - p >= 16) {
        const __m128i chunk = loadChunk(p);
        const unsigned mask = (bitsOf(chunk, Stops) | ...);
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && ((*p != Stops) && ...))
        ++p;
    return p;
}

// Whether an odd number of backslashes stands right before the quote at q, counting at
// most `reach` characters back.
inline bool isEscaped(const char* q, size_t reach)
{
    size_t run = 0;
    while (run < reach && q[-1 - static_cast<ptrdiff_t>(run)] == '\\')
        ++run;
    return (run & 1) != 0;
}

// The closing quote of the literal whose opening quote is at open: the first quote of its
// kind that no odd run of backslashes escapes; or the text's terminator when it comes first.
inline const char* findLiteralEnd(const char* open, const char* end)
{
    const char* p = open + 1;
    for (;;) {
        const char* q = *open == '"' ? skipTo<'"', '\0'>(p, end) : skipTo<'\'', '\0'>(p, end);
        if (*q == '\0' || !isEscaped(q, static_cast<size_t>(q - open - 1)))
            return q;
        p = q + 1;
    }
}

// The class of a stop: its character and what stands around it.
enum StopClass : unsigned {
    kSlash = 0,  // the stop's own character, in the two low bits
    kDouble = 1,
    kSingle = 2,
    kHash = 3,
    kBeforeSlash = 4,    // a slash follows it
    kBeforeStar = 8,     // an asterisk follows it
    kAfterStar = 16,     // an asterisk precedes it
    kTwoAfterStop = 32,  // the stop before it stands two places back
    kEscaped = 64,       // an odd run of backslashes precedes it
    kStopClasses = 128,
};

constexpr unsigned kindOf(unsigned stopClass)
{
    return stopClass & 3;
}

// A state machine over stops. States are numbered in eights, so that a state is also the
// place of its byte in a row; the byte holds the next state plus up to three action flags.
struct StopMachine {
    uint64_t rows[kStopClasses];

    unsigned step(unsigned state, unsigned stopClass) const
    {
        return static_cast<unsigned>(rows[stopClass] >> state) & 0xFF;
    }
};

// The states of both scans, in eights.
enum ScanState : unsigned {
    kCode = 0,
    kDoubleQuoted = 8,
    kSingleQuoted = 16,
    kCommentStart = 24,  // right after "/*", whose asterisk closes nothing
    kComment = 32,
    kScanStates = 5,
};

// The next state in code, plus `opened` when a literal opens; a pass checks its own stops
// in code first.
constexpr unsigned stepInCode(unsigned stop, unsigned opened)
{
    if (kindOf(stop) == kDouble)
        return kDoubleQuoted + opened;
    if (kindOf(stop) == kSingle)
        return kSingleQuoted + opened;
    if (kindOf(stop) == kSlash && (stop & kBeforeStar) != 0)
        return kCommentStart;
    return kCode;
}

// The next state in a literal or a block comment, plus `closed` when a literal closes.
constexpr unsigned stepInside(unsigned state, unsigned stop, unsigned closed)
{
    const unsigned kind = kindOf(stop);
    const bool escaped = (stop & kEscaped) != 0;
    const bool closesComment = kind == kSlash && (stop & kAfterStar) != 0;
    switch (state) {
    case kDoubleQuoted:
        return kind == kDouble && !escaped ? kCode + closed : kDoubleQuoted;
    case kSingleQuoted:
        return kind == kSingle && !escaped ? kCode + closed : kSingleQuoted;
    case kCommentStart:
        return closesComment && (stop & kTwoAfterStop) == 0 ? kCode : kComment;
    default:
        return closesComment ? kCode : kComment;
    }
}

// Builds the table from rule(state, stopClass), which returns the next state plus the action.
template <typename Rule>
constexpr StopMachine makeStopMachine(Rule rule)
{
    StopMachine machine{};
    for (unsigned stopClass = 0; stopClass < kStopClasses; ++stopClass)
        for (unsigned state = 0; state < 8 * kScanStates; state += 8)
            machine.rows[stopClass] |= uint64_t{rule(state, stopClass) & 0xFFu} << state;
    return machine;
}

// The stops of a text, a window at a time: their offsets from the text's start, in order.
// The text ends at its first NUL, at `end` at the latest; the list finds where as it goes.
template <char... Chars>
class StopList {
public:
    // The characters of a window, and so the most stops it can hold.
    static constexpr size_t kMaxStops = 2048;

    StopList(const char* text, const char* end)
        : text_(text), length_(static_cast<size_t>(end - text))
    {
    }

    // Lists the stops of the window that begins at offset from; false at the end of text.
    bool fill(size_t from)
    {
        count_ = 0;
        if (from >= length_)
            return false;
        const size_t block = from & ~(kBlock - 1);
        end_ = block + kWindow < length_ ? block + kWindow : length_;
#if defined(QUILLET_AVX2)
        if (cpuHasAvx2()) {
            appendWide(block, from);
            return true;
        }
#endif
        appendBlocks<false>(block, from);
        return true;
    }

    // The length of the text, once fill() has returned false.
    size_t length() const { return length_; }
    size_t count() const { return count_; }
    size_t at(size_t k) const { return offsets_[k]; }
    // Where the window ends, and the next begins.
    size_t end() const { return end_; }

    // After a jump of the scan to offset `resume`: moves k to the last stop before it, or
    // returns false when the window ends first.
    bool skipBelow(size_t& k, size_t resume) const
    {
        if (resume >= end_)
            return false;
        while (k + 1 < count_ && offsets_[k + 1] < resume)
            ++k;
        return true;
    }

    // The class of the stop at offset `at`, whose stop before is at offset `before` (-1 for
    // none): nothing at or before `before` is read but the character right before `at`.
    unsigned classify(size_t at, ptrdiff_t before) const
    {
        const char* p = text_ + at;
        const unsigned char previous = at == 0 ? 0 : static_cast<unsigned char>(p[-1]);
        unsigned stopClass = kTables.own[static_cast<unsigned char>(p[0])] |
                             kTables.next[static_cast<unsigned char>(p[1])] |
                             kTables.previous[previous];
        const auto gap = static_cast<size_t>(static_cast<ptrdiff_t>(at) - before);
        stopClass |= static_cast<unsigned>(gap == 2) * kTwoAfterStop;
        if (previous == '\\' && isEscaped(p, gap - 1))
            stopClass |= kEscaped;
        return stopClass;
    }

private:
    static constexpr size_t kBlock = 64;
    static constexpr size_t kWindow = kMaxStops;

    struct Tables {
        uint8_t own[256];
        uint8_t next[256];
        uint8_t previous[256];
    };

    static constexpr Tables makeTables()
    {
        Tables tables{};
        tables.own[static_cast<unsigned char>('"')] = kDouble;
        tables.own[static_cast<unsigned char>('\'')] = kSingle;
        tables.own[static_cast<unsigned char>('#')] = kHash;
        tables.next[static_cast<unsigned char>('/')] = kBeforeSlash;
        tables.next[static_cast<unsigned char>('*')] = kBeforeStar;
        tables.previous[static_cast<unsigned char>('*')] = kAfterStar;
        return tables;
    }

    static constexpr Tables kTables = makeTables();

    // The block at offset `block`. The last one is read from a copy padded with NULs.
    const char* blockAt(size_t block, char* padded) const
    {
        if (length_ - block >= kBlock)
            return text_ + block;
        std::memset(padded, 0, kBlock);
        std::memcpy(padded, text_ + block, length_ - block);
        return padded;
    }

    // One bit per character of a block: for those that are one of Chars, and for NULs.
    struct Bits {
        uint64_t stops;
        uint64_t nuls;
    };

    static Bits bitsIn(const char* chars)
    {
        Bits bits{0, 0};
#if defined(QUILLET_SSE2)
        for (size_t at = 0; at < kBlock; at += 16) {
            const __m128i chunk = loadChunk(chars + at);
            __m128i hits = _mm_setzero_si128();
            ((hits = _mm_or_si128(hits, matches(chunk, Chars))), ...);
            bits.stops |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hits))} << at;
            bits.nuls |= uint64_t{bitsOf(chunk, '\0')} << at;
        }
#else
        for (size_t at = 0; at < kBlock; ++at) {
            bits.stops |= uint64_t{((chars[at] == Chars) || ...)} << at;
            bits.nuls |= uint64_t{chars[at] == '\0'} << at;
        }
#endif
        return bits;
    }

    // Appends the stops of the window's blocks from offset `from`, and ends the text at the
    // first NUL. Wide: with the AVX2 comparisons.
    template <bool Wide>
    [[gnu::always_inline]] void appendBlocks(size_t block, size_t from)
    {
        for (size_t at = block; at < end_; at += kBlock) {
            alignas(32) char padded[kBlock];
            const char* chars = blockAt(at, padded);
#if defined(QUILLET_AVX2)
            const Bits bits = Wide ? bitsWide(chars) : bitsIn(chars);
#else
            const Bits bits = bitsIn(chars);
#endif
            const uint64_t live = ~uint64_t{0} << (from > at ? from - at : 0);
            const uint64_t nuls = bits.nuls & live;
            if (nuls != 0) {
                const auto first = static_cast<size_t>(__builtin_ctzll(nuls));
                append(bits.stops & live & ((uint64_t{1} << first) - 1), at);
                length_ = at + first;
                end_ = length_;
                return;
            }
            append(bits.stops & live, at);
        }
    }

#if defined(QUILLET_AVX2)
    // fill() on processors with AVX2: 32 characters to a comparison, and the bits of a block
    // counted and found in one instruction each.
    __attribute__((target("avx2,bmi,popcnt"))) void appendWide(size_t block, size_t from)
    {
        appendBlocks<true>(block, from);
    }

    __attribute__((target("avx2"))) static Bits bitsWide(const char* chars)
    {
        Bits bits{0, 0};
        for (size_t at = 0; at < kBlock; at += 32) {
            const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars + at));
            __m256i hits = _mm256_setzero_si256();
            ((hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(Chars)))),
             ...);
            const __m256i nuls = _mm256_cmpeq_epi8(chunk, _mm256_setzero_si256());
            bits.stops |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hits))} << at;
            bits.nuls |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(nuls))} << at;
        }
        return bits;
    }
#endif

    static size_t countBits(uint64_t bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<size_t>((bits * 0x0101010101010101u) >> 56);
    }

    // The place of the lowest bit, or of the top one when there is none: the top bit keeps
    // the count defined without a branch.
    static uint32_t lowestBit(uint64_t bits)
    {
        return static_cast<uint32_t>(__builtin_ctzll(bits | uint64_t{1} << 63));
    }

    // Appends the offsets of the bits; the first eight are written whatever their number,
    // which keeps the loop free of branches for most blocks.
    void append(uint64_t bits, size_t block)
    {
        const size_t count = countBits(bits);
        uint32_t* out = offsets_ + count_;
        const auto base = static_cast<uint32_t>(block);
        for (size_t i = 0; i < kUnrolled; ++i) {
            out[i] = base + lowestBit(bits);
            bits &= bits - 1;
        }
        for (size_t i = kUnrolled; bits != 0; ++i) {
            out[i] = base + lowestBit(bits);
            bits &= bits - 1;
        }
        count_ += count;
    }

    static constexpr size_t kUnrolled = 8;

    const char* const text_;
    size_t length_;
    size_t end_ = 0;
    size_t count_ = 0;
    uint32_t offsets_[kWindow + kUnrolled];
};

}  // namespace rewrite

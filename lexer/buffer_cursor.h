// The buffer cursor, inline so that the checks' per-character loops pay no call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "src_context.h"

// The fields of the record that a pass moves. The loops keep them in locals and
// store them back before any report, so that the report sees the cursor.
struct BcState {
    char* cursor;
    int32_t langCons;
    char* consStart;
    char* consEnd;
};

inline BcState bcLoadState()
{
    return {srcContext.cursor, srcContext.langCons, srcContext.consStart, srcContext.consEnd};
}

inline void bcStoreState(const BcState& state)
{
    srcContext.cursor = state.cursor;
    srcContext.langCons = state.langCons;
    srcContext.consStart = state.consStart;
    srcContext.consEnd = state.consEnd;
}

// Stores the state, then reports a cursor that stands at or before the buffer
// start, or on the first character of the open construct. The state is taken
// by value so that the loops' copies never need an address.
[[noreturn]] void bcAbortInvalidPosition(BcState state);

inline constexpr std::array<uint8_t, 256> kBcQuoteOpens = [] {
    std::array<uint8_t, 256> opens{};
    opens['"'] = LC_DOUBLE_QUOTED;
    opens['\''] = LC_SINGLE_QUOTED;
    return opens;
}();

inline constexpr std::array<uint8_t, 256> kBcSlashOpens = [] {
    std::array<uint8_t, 256> opens{};
    opens['/'] = LC_LINE_COMMENT;
    opens['*'] = LC_BLOCK_COMMENT;
    return opens;
}();

// The construct that c opens in plain code, given the character after it.
inline int32_t bcOpenedBy(unsigned char c, unsigned char next)
{
    return c == '/' ? kBcSlashOpens[next] : kBcQuoteOpens[c];
}

// True when the quote under the cursor closes the literal that opened at
// consStart: an even run of backslashes, zero included, stands right before it.
inline bool bcQuoteCloses(const BcState& state)
{
    const char* const quote = state.cursor;
    const char* p = quote - 1;
    while (p > state.consStart && *p == '\\')
        --p;
    return (quote - 1 - p) % 2 == 0;
}

// The closing character of each construct; a literal's is the quote that opened it.
inline constexpr std::array<unsigned char, 5> kBcClosers = {'\0', '\n', '/', '"', '\''};

// True when c, under the cursor and after consStart, closes the open construct.
// Once c is the closing character, the kind is not branched on: it is as hard
// to foresee as the construct that opened.
inline bool bcCloses(const BcState& state, unsigned char c)
{
    if (c != kBcClosers[static_cast<size_t>(state.langCons)])
        return false;
    const char* const at = state.cursor;
    const auto before = static_cast<unsigned char>(at[-1]);
    if ((state.langCons >= LC_DOUBLE_QUOTED) & (before == '\\')) [[unlikely]]
        return bcQuoteCloses(state);
    // The '*' of the opening "/*" never closes it: "/*/" stays open.
    const bool blockStaysOpen = (before != '*') | (at - state.consStart < 3);
    return !((state.langCons == LC_BLOCK_COMMENT) & blockStaysOpen);
}

// Classifies the character under the cursor: the body of bcLocatePos().
inline void bcStep(BcState& state, const char* buffer)
{
    char* const at = state.cursor;
    const auto c = static_cast<unsigned char>(*at);
    if (state.langCons != LC_CODE) {
        if (at <= buffer || at == state.consStart) [[unlikely]]
            bcAbortInvalidPosition(state);
        if (at - 1 != state.consEnd) {
            if (bcCloses(state, c))
                state.consEnd = at;
            return;
        }
        // The construct closed on the previous character.
        state.consStart = nullptr;
        state.consEnd = nullptr;
        state.langCons = LC_CODE;
    }
    // consEnd is null here: it is not written when a construct opens.
    const int32_t opened = bcOpenedBy(c, static_cast<unsigned char>(at[1]));
    if (opened != LC_CODE) {
        state.consStart = at;
        state.langCons = opened;
    }
}

// Bit s of a wake table's entry for c is set when c calls for a step in state s.
using BcWakes = std::array<uint8_t, 256>;

// The cursor's own: the characters that may open or close a construct in each
// state. Any other character leaves the state as it is, provided the cursor
// stands after consStart and the construct did not close on the character
// before; a walk keeps both. The NUL sets every bit: it ends a walk.
inline constexpr BcWakes kBcWakes = [] {
    BcWakes wakes{};
    wakes['/'] = 1u << LC_CODE | 1u << LC_BLOCK_COMMENT;
    wakes['"'] = 1u << LC_CODE | 1u << LC_DOUBLE_QUOTED;
    wakes['\''] = 1u << LC_CODE | 1u << LC_SINGLE_QUOTED;
    wakes['\n'] = 1u << LC_LINE_COMMENT;
    wakes['\0'] = 0xff;
    return wakes;
}();

// The cursor's wakes plus the characters a pass watches in one state.
constexpr BcWakes bcWatching(int32_t langCons, std::initializer_list<unsigned char> chars)
{
    BcWakes wakes = kBcWakes;
    for (const unsigned char c : chars)
        wakes[c] |= static_cast<uint8_t>(1u << langCons);
    return wakes;
}

// The first character from `at` on that wakes the cursor in `wakes` under the
// wake bit. Every character is tested; four per round, so that the loop's own
// branch is taken once per four.
template <const BcWakes& wakes>
inline char* bcSkipQuiet(char* at, unsigned wake)
{
    for (;; at += 4) {
        if ((wakes[static_cast<unsigned char>(at[0])] & wake) != 0)
            return at;
        if ((wakes[static_cast<unsigned char>(at[1])] & wake) != 0)
            return at + 1;
        if ((wakes[static_cast<unsigned char>(at[2])] & wake) != 0)
            return at + 2;
        if ((wakes[static_cast<unsigned char>(at[3])] & wake) != 0)
            return at + 3;
    }
}

// Steps on c, the character under the cursor, and visits it; when that closes
// a construct, also on the next character, whose step resets the state. Leaves
// the cursor on the last character visited; false when the next one is the NUL.
template <typename VisitOne>
inline bool bcStepOn(BcState& state, const char* buffer, unsigned char c, VisitOne&& visitOne)
{
    bcStep(state, buffer);
    visitOne(static_cast<const BcState&>(state), c);
    if (state.consEnd != nullptr) {
        c = static_cast<unsigned char>(*++state.cursor);
        if (c == '\0')
            return false;
        bcStep(state, buffer);
        visitOne(static_cast<const BcState&>(state), c);
    }
    return true;
}

// A pass's own bits for each character beside the cursor's wake bits, so that
// one load serves both: the low byte is kBcWakes, the high byte the pass's.
using BcPassBits = std::array<uint16_t, 256>;

constexpr BcPassBits bcPassBits(const std::array<uint8_t, 256>& own)
{
    BcPassBits bits{};
    for (size_t c = 0; c < bits.size(); ++c)
        bits[c] = static_cast<uint16_t>(kBcWakes[c] | own[c] << 8);
    return bits;
}

// A pass in the driving order: rewinds, then classifies each character up to
// the NUL. The pass's rules can only fail on a character whose own bits meet
// what it watches: next(own) of the character before, as if a NUL stood before
// the first. visit(state, c, hit) is called with the cursor on each character
// that steps or meets the watch, hit being the bits that met it. The state is
// stored back at the end, not rewound; visit stores it itself before a report.
template <const BcPassBits& bits, typename Next, typename Visit>
inline void bcWalk(Next&& next, Visit&& visit)
{
    bcRewind();
    BcState state = bcLoadState();
    const char* const buffer = srcContext.buffer;
    unsigned watch = next(bits['\0'] >> 8) << 8;  // in the high byte, beside the wake bits
    const auto visitOne = [&](const BcState& at, unsigned char c) {
        const unsigned entry = bits[c];
        const unsigned hit = (entry & watch) >> 8;
        watch = next(entry >> 8) << 8;
        visit(at, c, hit);
    };
    // A character that neither steps nor meets the watch only moves the watch on.
    const auto passQuiet = [&](unsigned wake) {
        const unsigned entry = bits[static_cast<unsigned char>(*state.cursor)];
        if ((entry & (wake | watch)) != 0)
            return false;
        watch = next(entry >> 8) << 8;
        ++state.cursor;
        return true;
    };
    unsigned wake = 1u << state.langCons;
    for (;; ++state.cursor) {
        // Four quiet characters a round, so that the loop's branch is taken once per four.
        while (passQuiet(wake) && passQuiet(wake) && passQuiet(wake) && passQuiet(wake)) {
        }
        const auto c = static_cast<unsigned char>(*state.cursor);
        if ((bits[c] & wake) == 0) {
            visitOne(state, c);
            continue;
        }
        if (c == '\0' || !bcStepOn(state, buffer, c, visitOne))
            break;
        wake = 1u << state.langCons;
    }
    bcStoreState(state);
}

// As bcWalk, for a pass whose rules can only fail on a character that wakes
// the cursor in `wakes`: visit(state, c) is called only on those.
template <const BcWakes& wakes, typename Visit>
inline void bcWalkWatching(Visit&& visit)
{
    bcRewind();
    BcState state = bcLoadState();
    const char* const buffer = srcContext.buffer;
    unsigned wake = 1u << state.langCons;
    for (;; ++state.cursor) {
        state.cursor = bcSkipQuiet<wakes>(state.cursor, wake);
        const auto c = static_cast<unsigned char>(*state.cursor);
        if (c == '\0' || !bcStepOn(state, buffer, c, visit))
            break;
        wake = 1u << state.langCons;
    }
    bcStoreState(state);
}

// Stores the state, then reports at its cursor.
template <typename... Args>
[[noreturn]] void bcReport(BcState state, const char* format, Args... args)
{
    bcStoreState(state);
    abortApp(format, args...);
}

// The buffer cursor: the rules that tell which construct a character of the text belongs
// to, written once. The cursor's operations step the record's cursor by them; the checks'
// walks and the rewriting passes step states of their own by the same rules. Inline, so
// that the per-character loops pay no call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "src_context.h"

void bcRewind();
int32_t bcGetLine();
void bcLocatePos();

// The cursor's fields, as a walk keeps them. The checks' walks load them from the
// record and store them back; a rewriting pass keeps a state of its own and leaves the
// record's alone.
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

// Stores the state, then reports a cursor that stands at or before the buffer start, or
// on the first character of the open construct. The state is taken by value so that
// the loops' copies never need an address.
[[noreturn]] void bcAbortInvalidPosition(BcState state);

// The construct that c opens in plain code, given the character after it. Where line
// comments are not known ("//" opens nothing), a slash opens only a block comment.
// Branches, not tables: a walk that foresees the construct goes on looking for its end
// without waiting for the character to be read.
template <bool knowsLineComments = true>
inline int32_t bcOpenedBy(unsigned char c, unsigned char next)
{
    if (c == '"')
        return LC_DOUBLE_QUOTED;
    if (c == '\'')
        return LC_SINGLE_QUOTED;
    if (c == '/') {
        if (knowsLineComments && next == '/')
            return LC_LINE_COMMENT;
        if (next == '*')
            return LC_BLOCK_COMMENT;
    }
    return LC_CODE;
}

// True when a quote closes the literal that opened at `open`: an even run of
// backslashes, zero included, stands right before it. Only backslashes after the
// opening quote count.
inline bool bcQuoteCloses(const char* open, const char* quote)
{
    const char* p = quote - 1;
    while (p > open && *p == '\\')
        --p;
    return (quote - 1 - p) % 2 == 0;
}

// True when a slash `fromOpen` characters after the opening slash of a block comment,
// with `before` right before it, closes that comment. The asterisk of the opening "/*"
// never closes it: "/*/" stays open.
inline bool bcSlashClosesBlock(unsigned char before, ptrdiff_t fromOpen)
{
    return before == '*' && fromOpen >= 3;
}

// The closing character of each construct; a literal's is the quote that opened it.
inline constexpr std::array<unsigned char, 5> kBcClosers = {'\0', '\n', '/', '"', '\''};

// True when c, under the cursor and after consStart, closes the open construct. Once c
// is the closing character, the kind is not branched on: it is as hard to foresee as the
// construct that opened.
inline bool bcCloses(const BcState& state, unsigned char c)
{
    if (c != kBcClosers[static_cast<size_t>(state.langCons)])
        return false;
    const char* const at = state.cursor;
    const auto before = static_cast<unsigned char>(at[-1]);
    if ((state.langCons >= LC_DOUBLE_QUOTED) & (before == '\\')) [[unlikely]]
        return bcQuoteCloses(state.consStart, at);
    const bool blockStaysOpen = !bcSlashClosesBlock(before, at - state.consStart);
    return !((state.langCons == LC_BLOCK_COMMENT) & blockStaysOpen);
}

// The state on the character after the one that closed a construct, before that
// character is looked at: plain code.
inline void bcLeaveConstruct(BcState& state)
{
    state.consStart = nullptr;
    state.consEnd = nullptr;
    state.langCons = LC_CODE;
}

// Classifies the character under the state's cursor: the body of bcLocatePos().
template <bool knowsLineComments = true>
[[gnu::always_inline]] inline void bcStep(BcState& state, const char* buffer)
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
        bcLeaveConstruct(state);
    }
    // consEnd is null here: it is not written when a construct opens.
    const int32_t opened = bcOpenedBy<knowsLineComments>(c, static_cast<unsigned char>(at[1]));
    if (opened != LC_CODE) {
        state.consStart = at;
        state.langCons = opened;
    }
}

// Bit s of a wake table's entry for c is set when c calls for a step in state s.
using BcWakes = std::array<uint8_t, 256>;

// The characters that may open or close a construct in each state. Any other character
// leaves the state as it is, provided the cursor stands after consStart and the
// construct did not close on the character before; a walk keeps both. The NUL sets
// every bit: it ends a walk.
inline constexpr BcWakes kBcWakes = [] {
    BcWakes wakes{};
    wakes['/'] = 1u << LC_CODE | 1u << LC_BLOCK_COMMENT;
    wakes['"'] = 1u << LC_CODE | 1u << LC_DOUBLE_QUOTED;
    wakes['\''] = 1u << LC_CODE | 1u << LC_SINGLE_QUOTED;
    wakes['\n'] = 1u << LC_LINE_COMMENT;
    wakes['\0'] = 0xff;
    return wakes;
}();

// A pass that visits every character: steps the record's cursor on each, up to the NUL,
// and leaves it there.
template <typename Visit>
inline void bcWalkEach(Visit&& visit)
{
    bcRewind();
    BcState state = bcLoadState();
    const char* const buffer = srcContext.buffer;
    for (;; ++state.cursor) {
        const auto c = static_cast<unsigned char>(*state.cursor);
        if (c == '\0')
            break;
        bcStep(state, buffer);
        visit(static_cast<const BcState&>(state), c);
    }
    bcStoreState(state);
}

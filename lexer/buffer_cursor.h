// The buffer cursor: the rules that tell which construct a character of the text belongs
// to, written once. The cursor's operations step the record's cursor by them; the checks'
// walks and the rewriting passes step states of their own by the same rules. Inline, so
// that the per-character loops pay no call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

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

// Whether a backslash inside a construct escapes the character after it, so that an
// escaped closer does not close.
enum class BcBackslashes : uint8_t { plain, escape };

// What a construct is to the passes: a comment, or a literal (checked, and wrapped in code).
enum class BcRole : uint8_t { comment, literal };

// One construct of the language: the one place that says how it opens and closes.
struct BcConstruct {
    int32_t langCons;      // its state, the number the construct map prints
    char opener[3];        // one or two characters, in code
    char closer[3];        // one or two characters; the construct closes on the last
    BcBackslashes backslashes;
    BcRole role;
    Format invalidPosition;  // bcLocatePos() driven out of order inside it
};

// The constructs in the order plain code tests their openers, their states numbered 1, 2,
// ... after LC_CODE.
// A closer never overlaps its opener: the asterisk of "/*" does not close, so "/*/" stays
// open. A literal's closer is the quote that opened it.
inline constexpr BcConstruct kBcConstructs[] = {
    {LC_LINE_COMMENT, "//", "\n", BcBackslashes::plain, BcRole::comment,
     "bcLocatePos(): invalid cursor position in a single-line comment."},
    {LC_BLOCK_COMMENT, "/*", "*/", BcBackslashes::plain, BcRole::comment,
     "bcLocatePos(): invalid cursor position in a multi-line comment."},
    {LC_DOUBLE_QUOTED, "\"", "\"", BcBackslashes::escape, BcRole::literal,
     "bcLocatePos(): invalid cursor position in a quoted string."},
    {LC_SINGLE_QUOTED, "'", "'", BcBackslashes::escape, BcRole::literal,
     "bcLocatePos(): invalid cursor position in a quoted string."},
};

// The states: plain code and one per construct.
inline constexpr size_t kBcStates = std::size(kBcConstructs) + 1;

constexpr size_t bcMarkLength(const char (&mark)[3])
{
    return mark[0] == '\0' ? 0 : mark[1] == '\0' ? 1 : 2;
}

constexpr unsigned char bcLastOf(const char (&mark)[3])
{
    return static_cast<unsigned char>(mark[bcMarkLength(mark) - 1]);
}

inline constexpr bool bcConstructsFit = [] {
    for (size_t i = 0; i < std::size(kBcConstructs); ++i) {
        const BcConstruct& construct = kBcConstructs[i];
        if (construct.langCons != static_cast<int32_t>(i + 1) ||
            bcMarkLength(construct.opener) == 0 || bcMarkLength(construct.closer) == 0)
            return false;
        // bcQuoteCloses counts the backslashes before a closer of one character.
        if (construct.backslashes == BcBackslashes::escape && bcMarkLength(construct.closer) != 1)
            return false;
    }
    return kBcStates <= 8;
}();
static_assert(bcConstructsFit,
              "constructs are numbered 1, 2, ... in order, with openers and closers of one or two "
              "characters (a longer closer, or one that depends on the opener, needs a reader of "
              "its own); one that escapes with backslashes closes on one character; a state is a "
              "bit of a byte");

// The construct of a state other than plain code.
constexpr const BcConstruct& bcConstructOf(int32_t langCons)
{
    return kBcConstructs[static_cast<size_t>(langCons) - 1];
}

// What each state asks of the character that would close it, and whether it is a literal;
// plain code closes on nothing (its closer is the NUL, which is never stepped on).
struct BcStateRule {
    unsigned char last;      // the character it closes on
    unsigned char lead;      // of a closer of two characters, the one before; else 0
    ptrdiff_t minFromOpen;   // the closing character's least distance from the opener's first
    bool escapable;          // an odd run of backslashes before it keeps the construct open
    bool literal;
};

inline constexpr std::array<BcStateRule, kBcStates> kBcStateRules = [] {
    std::array<BcStateRule, kBcStates> rules{};
    for (const BcConstruct& construct : kBcConstructs) {
        const size_t length = bcMarkLength(construct.closer);
        rules[static_cast<size_t>(construct.langCons)] = {
            bcLastOf(construct.closer),
            length == 2 ? static_cast<unsigned char>(construct.closer[0]) : uint8_t{0},
            static_cast<ptrdiff_t>(bcMarkLength(construct.opener) + length - 1),
            construct.backslashes == BcBackslashes::escape, construct.role == BcRole::literal};
    }
    return rules;
}();

// True in the states of literals.
constexpr bool bcIsLiteral(int32_t langCons)
{
    return kBcStateRules[static_cast<size_t>(langCons)].literal;
}

// True where a backslash escapes the character after it.
constexpr bool bcBackslashesEscape(int32_t langCons)
{
    return kBcStateRules[static_cast<size_t>(langCons)].escapable;
}

// Which constructs a walk reads: the literal pass runs after the line comment pass, which
// leaves none, and so does not know them ("//" opens nothing there).
enum class BcReading : uint8_t { everyConstruct, noLineComments };

template <BcReading reading, size_t i>
[[gnu::always_inline]] inline bool bcOpensAt(unsigned char c, unsigned char next)
{
    constexpr BcConstruct construct = kBcConstructs[i];
    if constexpr (reading == BcReading::noLineComments && construct.langCons == LC_LINE_COMMENT)
        return false;
    else if constexpr (bcMarkLength(construct.opener) == 1)
        return c == static_cast<unsigned char>(construct.opener[0]);
    else
        return c == static_cast<unsigned char>(construct.opener[0]) &&
               next == static_cast<unsigned char>(construct.opener[1]);
}

template <BcReading reading, size_t... i>
[[gnu::always_inline]] inline int32_t bcOpenedAmong(unsigned char c, unsigned char next,
                                                    std::index_sequence<i...>)
{
    int32_t opened = LC_CODE;
    (void)((bcOpensAt<reading, i>(c, next) && (opened = kBcConstructs[i].langCons, true)) || ...);
    return opened;
}

// The construct that c opens in plain code, given the character after it: the first in
// the table whose opener stands there. Branches, not tables: a walk that foresees the
// construct goes on looking for its end without waiting for the character to be read.
template <BcReading reading = BcReading::everyConstruct>
[[gnu::always_inline]] inline int32_t bcOpenedBy(unsigned char c, unsigned char next)
{
    return bcOpenedAmong<reading>(c, next, std::make_index_sequence<std::size(kBcConstructs)>{});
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

// True when the last character of the state's closer, `fromOpen` characters after the
// opener's first and with `before` right before it, closes the construct: the rest of
// the closer stands before it, after the opener. Backslashes aside.
inline bool bcCloserEndsAt(int32_t langCons, unsigned char before, ptrdiff_t fromOpen)
{
    const BcStateRule& rule = kBcStateRules[static_cast<size_t>(langCons)];
    return (rule.lead == 0) | ((before == rule.lead) & (fromOpen >= rule.minFromOpen));
}

// True when c, under the cursor and after consStart, closes the open construct. Once c
// is the closing character, the kind is not branched on: it is as hard to foresee as the
// construct that opened.
inline bool bcCloses(const BcState& state, unsigned char c)
{
    if (c != kBcStateRules[static_cast<size_t>(state.langCons)].last)
        return false;
    const char* const at = state.cursor;
    const auto before = static_cast<unsigned char>(at[-1]);
    if (bcBackslashesEscape(state.langCons) & (before == '\\')) [[unlikely]]
        return bcQuoteCloses(state.consStart, at);
    return bcCloserEndsAt(state.langCons, before, at - state.consStart);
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
template <BcReading reading = BcReading::everyConstruct>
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
    const int32_t opened = bcOpenedBy<reading>(c, static_cast<unsigned char>(at[1]));
    if (opened != LC_CODE) {
        state.consStart = at;
        state.langCons = opened;
    }
}

// Per character, a bit per state: bit s is set when the character calls for a step in
// state s.
using BcStateBits = std::array<uint8_t, 256>;

// The states each character may change: plain code at the first character of an opener,
// a construct at the last of its closer. Any other character leaves the state as it is,
// provided the cursor stands after consStart and the construct did not close on the
// character before; a walk keeps both. The NUL wakes every state: it ends a walk.
inline constexpr BcStateBits kBcStatesWokenBy = [] {
    BcStateBits woken{};
    for (const BcConstruct& construct : kBcConstructs) {
        woken[static_cast<unsigned char>(construct.opener[0])] |= 1u << LC_CODE;
        woken[bcLastOf(construct.closer)] |= static_cast<uint8_t>(1u << construct.langCons);
    }
    woken['\0'] = static_cast<uint8_t>((1u << kBcStates) - 1);
    return woken;
}();

constexpr bool bcWakes(unsigned char c, int32_t langCons)
{
    return (kBcStatesWokenBy[c] >> langCons & 1) != 0;
}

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

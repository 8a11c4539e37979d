// The first walk's reading of the text: each block of 64 characters is classified once,
// with bit operations, into the characters that change each state of the cursor, so that
// the walk finds the next one with one count of trailing zeros. Every mask is derived
// from the table of constructs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "block_reader.h"
#include "buffer_cursor.h"

inline constexpr size_t kBcConstructCount = std::size(kBcConstructs);

// The characters that escape with backslashes, as this walk reads them: only a literal's
// closer of one character, and an opener without a backslash, so that the run of
// backslashes before a closing quote never reaches past the quote that opened
// (bcQuoteCloses stops there), and a run is judged without knowing where it began.
inline constexpr bool bcBitsFitTable = [] {
    for (const BcConstruct& construct : kBcConstructs) {
        for (const char c : construct.opener)
            if (construct.backslashes == BcBackslashes::escape && c == '\\')
                return false;
        if (construct.closer[0] == '\\' || construct.closer[1] == '\\' ||
            construct.opener[0] == '\\')
            return false;
    }
    return true;
}();
static_assert(bcBitsFitTable,
              "a construct that escapes with backslashes opens on no backslash, and no opener or "
              "closer begins with one: the escaped characters are found from runs alone");

// The bytes a block is classified by, each once: the NUL, the backslash, then every
// character of the openers and closers.
struct BcClassBytes {
    std::array<unsigned char, 2 + 4 * kBcConstructCount> bytes;
    size_t count;
};

inline constexpr BcClassBytes kBcClassBytes = [] {
    BcClassBytes classes{};
    const auto add = [&classes](char c) {
        const auto byte = static_cast<unsigned char>(c);
        for (size_t i = 0; i < classes.count; ++i)
            if (classes.bytes[i] == byte)
                return;
        classes.bytes[classes.count++] = byte;
    };
    add('\0');
    add('\\');
    for (const BcConstruct& construct : kBcConstructs)
        for (const char* mark : {construct.opener, construct.closer})
            for (size_t i = 0; i < 2 && mark[i] != '\0'; ++i)
                add(mark[i]);
    return classes;
}();

constexpr size_t bcClassIndex(unsigned char byte)
{
    for (size_t i = 0; i < kBcClassBytes.count; ++i)
        if (kBcClassBytes.bytes[i] == byte)
            return i;
    return kBcClassBytes.count;
}

// The characters after an odd run of backslashes: the escaped ones. carry is 1 when the
// block before ended in such a run, and is left so for the next block.
//
// A run that starts on an even bit escapes the characters of odd place after its start,
// one that starts on an odd bit those of even place. Adding each odd start to the
// backslashes carries the runs that start odd out past their end, leaving the runs that
// start even, and a carry bit at the end of each odd-started one, which flips the parity
// read there. For the row «a\\\"b\\"» (bits 0 to 8), the run of bits 1 to 3 starts odd:
// the add clears it and sets bit 4, the quote; the run of bits 6 and 7 starts even and
// stays. Of the characters after a backslash (bits 2 to 4, 7 and 8), those of even place
// after the odd run (2 and 4) and of odd place after the even run (7) are escaped: the
// quote of bit 4 does not close, that of bit 8 does.
constexpr uint64_t bcEscapedChars(uint64_t backslashes, uint64_t& carry)
{
    constexpr uint64_t kEvenBits = 0x5555'5555'5555'5555;
    // A backslash escaped by the block before starts no run.
    backslashes &= ~carry;
    const uint64_t afterBackslash = backslashes << 1 | carry;
    const uint64_t oddStarts = backslashes & ~kEvenBits & ~afterBackslash;
    const uint64_t evenStarted = oddStarts + backslashes;
    carry = evenStarted < oddStarts ? 1 : 0;
    return (kEvenBits ^ evenStarted << 1) & afterBackslash;
}

// A block as the walk reads it.
struct BcBlockBits {
    std::array<uint64_t, kBcConstructCount> opens;   // in code: where each construct opens
    std::array<uint64_t, kBcConstructCount> closes;  // in each construct: where it closes
    uint64_t opensAny;
    uint64_t end;  // where the text ends: the NUL, or the buffer's end
};

// What a block's classification needs of the blocks around it.
struct BcBlockEdges {
    unsigned char before;  // the character before the block, or 0
    unsigned char after;   // the character after it, or 0 past the buffer's end
    uint64_t escapeCarry;  // bcEscapedChars' carry
};

template <typename AnyBlock, unsigned char byte>
[[gnu::always_inline]] inline uint64_t bcMaskOfByte(const AnyBlock& block)
{
    constexpr size_t index = bcClassIndex(byte);
    static_assert(index < kBcClassBytes.count, "every byte of the table is classified");
    return block.masks[index];
}

// Where the mark of the table stands: each bit the place of its last character for a
// closer (with the character before it, `before` standing before the block), of its
// first for an opener (with the one after it, `after` standing after the block).
template <typename AnyBlock, size_t k, bool closer>
[[gnu::always_inline]] inline uint64_t bcMarkAt(const AnyBlock& block, const BcBlockEdges& edges)
{
    constexpr BcConstruct construct = kBcConstructs[k];
    constexpr auto first = static_cast<unsigned char>(closer ? construct.closer[0] : construct.opener[0]);
    constexpr auto second = static_cast<unsigned char>(closer ? construct.closer[1] : construct.opener[1]);
    const uint64_t firsts = bcMaskOfByte<AnyBlock, first>(block);
    if constexpr (second == 0) {
        return firsts;
    } else {
        const uint64_t seconds = bcMaskOfByte<AnyBlock, second>(block);
        if constexpr (closer)
            return seconds & (firsts << 1 | uint64_t{edges.before == first});
        else
            return firsts & (seconds >> 1 | uint64_t{edges.after == second} << 63);
    }
}

template <typename AnyBlock, size_t... k>
[[gnu::always_inline]] inline void bcClassifyConstructs(const AnyBlock& block,
                                                        const BcBlockEdges& edges,
                                                        uint64_t escaped, BcBlockBits& bits,
                                                        std::index_sequence<k...>)
{
    uint64_t taken = 0;
    // The first construct in the table whose opener stands at a character opens there.
    const auto open = [&taken](uint64_t opens) {
        const uint64_t first = opens & ~taken;
        taken |= opens;
        return first;
    };
    ((bits.opens[k] = open(bcMarkAt<AnyBlock, k, false>(block, edges))),
     ...);
    ((bits.closes[k] = bcMarkAt<AnyBlock, k, true>(block, edges) &
                       (kBcConstructs[k].backslashes == BcBackslashes::escape ? ~escaped
                                                                             : ~uint64_t{0})),
     ...);
    bits.opensAny = taken;
}

// Classifies a block of `chars` characters of the text (64 but at the buffer's end),
// moving the edges' carry on.
template <typename AnyBlock>
[[gnu::always_inline]] inline BcBlockBits bcClassifyBlock(const AnyBlock& block, size_t chars,
                                                          BcBlockEdges& edges)
{
    BcBlockBits bits;
    const uint64_t escaped =
        bcEscapedChars(bcMaskOfByte<AnyBlock, '\\'>(block), edges.escapeCarry);
    bcClassifyConstructs(block, edges, escaped, bits,
                         std::make_index_sequence<kBcConstructCount>{});
    bits.end = bcMaskOfByte<AnyBlock, '\0'>(block) | ~firstChars(chars);
    return bits;
}

// How far after the opener's first character a construct may close: not on its opener,
// and a closer of two characters not on the opener's last ("/*/" stays open).
inline constexpr std::array<size_t, kBcStates> kBcCloseFrom = [] {
    std::array<size_t, kBcStates> from{};
    for (const BcConstruct& construct : kBcConstructs) {
        const BcStateRule& rule = kBcStateRules[static_cast<size_t>(construct.langCons)];
        from[static_cast<size_t>(construct.langCons)] =
            rule.lead == 0 ? 1 : static_cast<size_t>(rule.minFromOpen);
    }
    return from;
}();

// The bits from `from` on, for any offset from the block's start: every bit at or
// before 0, none at 64 or after.
inline uint64_t bcBitsFrom(ptrdiff_t from)
{
    return from <= 0 ? ~uint64_t{0} : from >= 64 ? 0 : ~uint64_t{0} << from;
}

// The first walk over the `size` bytes at `buffer`, from state.cursor, which must stand
// at the buffer's start with no construct open: it ends at the first NUL, or at the
// buffer's end, with the state left there. visit(state, c) is called with the state's
// cursor on each character that opens a construct (the construct open), on each that
// closes one (consEnd on it), and on each of Watched in code; the state moves on to plain
// code after a closer at once. It sees the states that bcLocatePos() would give there.
template <ByteRange... Watched>
struct BcBitWalk {
    template <size_t... i>
    static auto blockType(std::index_sequence<i...>)
        -> Block<ByteRange{kBcClassBytes.bytes[i], kBcClassBytes.bytes[i]}..., Watched...>;

    using Indices = std::make_index_sequence<kBcClassBytes.count>;
    using BlockOf = decltype(blockType(Indices{}));

    template <typename Chars, size_t... i>
    [[gnu::always_inline]] static BlockOf readAt(const char* buffer, size_t start, size_t size,
                                                 std::index_sequence<i...>)
    {
        return readBlockAt<Chars, ByteRange{kBcClassBytes.bytes[i], kBcClassBytes.bytes[i]}...,
                           Watched...>(buffer, start, size);
    }

    template <typename Visit>
    struct Body {
        BcState& walked;
        char* buffer;
        size_t size;
        Visit& visit;

        template <typename Chars>
        [[gnu::always_inline]] void run()
        {
            // A copy whose address no call can hold, so that it stays in registers.
            BcState state = walked;
            walk<Chars>(state);
            walked = state;
        }

        // What the search for a construct's closer in a block found.
        enum class Closing : uint8_t { closed, goesOn, textEnds };

        // Closes the open construct at the first of `due` (its closers and the text's end,
        // from where it may close), moving `ahead` past it.
        [[gnu::always_inline]] Closing closeAt(BcState& state, uint64_t due, uint64_t end,
                                                size_t start, uint64_t& ahead)
        {
            if (due == 0)
                return Closing::goesOn;
            const size_t bit = lowestBitIndex(due);
            ahead = ~uint64_t{0} << bit << 1;
            state.cursor = buffer + start + bit;
            if ((end >> bit & 1) != 0)
                return Closing::textEnds;
            state.consEnd = state.cursor;
            visit(std::as_const(state), static_cast<unsigned char>(*state.cursor));
            bcLeaveConstruct(state);
            return Closing::closed;
        }

        // Walks the blocks. A construct that opens is looked for its closer at once, in the
        // same block: most close there, and code and construct need not take turns.
        template <typename Chars>
        [[gnu::always_inline]] void walk(BcState& state)
        {
            BcBlockEdges edges{0, 0, 0};
            // The first character at which the open construct may close.
            size_t closeFrom = 0;
            for (size_t start = 0;; start += kBlockChars) {
                const BlockOf block = readAt<Chars>(buffer, start, size, Indices{});
                const size_t chars = std::min(kBlockChars, size - start);
                edges.after = start + kBlockChars < size
                                  ? static_cast<unsigned char>(buffer[start + kBlockChars])
                                  : 0;
                const BcBlockBits bits = bcClassifyBlock(block, chars, edges);
                // A block short of 64 characters ends the walk: its padding is the end.
                edges.before =
                    chars == kBlockChars ? static_cast<unsigned char>(buffer[start + chars - 1]) : 0;
                const uint64_t inCode =
                    bits.opensAny | (block.template of<Watched>() | ... | 0) | bits.end;
                std::array<uint64_t, kBcStates> closers;
                closers[LC_CODE] = 0;
                for (size_t k = 0; k < kBcConstructCount; ++k)
                    closers[k + 1] = bits.closes[k];
                const auto closersFrom = [&](int32_t langCons) {
                    return (closers[static_cast<size_t>(langCons)] &
                            bcBitsFrom(static_cast<ptrdiff_t>(closeFrom - start))) |
                           bits.end;
                };
                uint64_t ahead = ~uint64_t{0};
                if (state.langCons != LC_CODE) {
                    const Closing closing =
                        closeAt(state, closersFrom(state.langCons), bits.end, start, ahead);
                    if (closing == Closing::textEnds)
                        return;
                    if (closing == Closing::goesOn)
                        continue;
                }
                for (;;) {
                    const uint64_t due = inCode & ahead;
                    if (due == 0)
                        break;
                    const size_t bit = lowestBitIndex(due);
                    ahead = ~uint64_t{0} << bit << 1;
                    state.cursor = buffer + start + bit;
                    if ((bits.end >> bit & 1) != 0)
                        return;
                    const auto c = static_cast<unsigned char>(*state.cursor);
                    if ((bits.opensAny >> bit & 1) == 0) {
                        visit(std::as_const(state), c);
                        continue;
                    }
                    const Opening opening = openingAt(bits, bit);
                    state.langCons = opening.langCons;
                    state.consStart = state.cursor;
                    closeFrom = start + bit + opening.closeFrom;
                    visit(std::as_const(state), c);
                    const size_t from = bit + opening.closeFrom;
                    const uint64_t gate = from < kBlockChars ? ~uint64_t{0} << from : 0;
                    const Closing closing = closeAt(
                        state, ((opening.closers & gate) | bits.end) & ahead, bits.end, start, ahead);
                    if (closing == Closing::textEnds)
                        return;
                    if (closing == Closing::goesOn)
                        break;
                }
            }
        }

        // What opens at a bit of the block: the construct, how far after the bit it may
        // close, and its closers in the block.
        struct Opening {
            int32_t langCons;
            size_t closeFrom;
            uint64_t closers;
        };

        // One of the opens masks holds the bit. Picked without a branch or a load that
        // waits for the construct: which one opens is as hard to foresee as the text.
        [[gnu::always_inline]] static Opening openingAt(const BcBlockBits& bits, size_t bit)
        {
            Opening opening{0, 0, 0};
            for (size_t k = 0; k < kBcConstructCount; ++k) {
                const uint64_t here = bits.opens[k] >> bit & 1;
                opening.langCons += static_cast<int32_t>(here) * kBcConstructs[k].langCons;
                opening.closeFrom += here * kBcCloseFrom[k + 1];
                opening.closers |= bits.closes[k] & (0 - here);
            }
            return opening;
        }
    };

    template <typename Visit>
    static void over(BcState& state, char* buffer, size_t size, Visit&& visit)
    {
        Body<Visit> body{state, buffer, size, visit};
        withBlocks(body);
    }
};

// The first walk over the record: rewinds, walks the whole buffer, and stores the state
// where the walk ended.
template <ByteRange... Watched, typename Visit>
inline void bcWalkBits(Visit&& visit)
{
    bcRewind();
    BcState state = bcLoadState();
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    BcBitWalk<Watched...>::over(state, srcContext.buffer, size, visit);
    bcStoreState(state);
}

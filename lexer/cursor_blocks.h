// Walks over the text 64 characters at a time, stepping a cursor's state on every
// character that may open or close a construct in the state at hand, and on the
// characters that the walk's own rules watch.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "block_reader.h"
#include "buffer_cursor.h"

inline constexpr size_t kBcStates = 5;

// One mask per construct state.
using BcStateMasks = std::array<uint64_t, kBcStates>;

// The characters that wake the cursor: the first entries of every walk's blocks.
inline constexpr ByteRange kBcWakers[] = {byteIs('\0'), byteIs('/'), byteIs('"'), byteIs('\''),
                                          byteIs('\n')};

inline constexpr bool bcWakersComplete = [] {
    for (size_t c = 0; c < 256; ++c) {
        bool listed = false;
        for (const ByteRange waker : kBcWakers)
            listed = listed || waker.lo == c;
        if (kBcWakes[c] != 0 && !listed)
            return false;
    }
    return true;
}();
static_assert(bcWakersComplete, "every character in kBcWakes needs its entry in a block");

// A walk's block: the wakers, then the characters the walk watches.
template <ByteRange... Watched>
using BcBlock = Block<kBcWakers[0], kBcWakers[1], kBcWakers[2], kBcWakers[3], kBcWakers[4],
                      Watched...>;

// The cursor's wakes in each state, from kBcWakes and the wakers' masks.
template <typename AnyBlock>
inline BcStateMasks bcCursorWakes(const AnyBlock& block)
{
    BcStateMasks wakes{};
    for (size_t i = 0; i < std::size(kBcWakers); ++i)
        for (size_t state = 0; state < kBcStates; ++state)
            if ((kBcWakes[kBcWakers[i].lo] >> state & 1) != 0)
                wakes[state] |= block.masks[i];
    return wakes;
}

// The walk at c, a character that wakes the cursor or the walk in state `kind`: steps on
// it unless only the walk watches it, and visits it; false at the end of the text. Each
// state has its own copy, in which the step knows the state it starts from. When c
// closes a construct, the state moves on to the next character at once: its step would
// leave the construct and then classify it as plain code, which the walk does when it
// wakes there.
template <int32_t kind, bool knowsLineComments, typename Visit>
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
    bcStep<knowsLineComments>(state, buffer);
    visit(std::as_const(state), c);
    if (state.consEnd != nullptr)
        bcLeaveConstruct(state);
    return true;
}

// The walk over the `size` bytes at `buffer`, from state.cursor, which must stand at
// the buffer's start with no construct open: it ends at the first NUL, or at the
// buffer's end, with the state left there. watch(block) gives, per state, the
// characters the walk looks at besides the cursor's; visit(state, c) is called with the
// state's cursor on each character that is stepped on or watched. Characters that wake
// neither are passed over: they cannot change the state.
template <bool knowsLineComments, ByteRange... Watched>
struct BcWalk {
    template <typename Watch, typename Visit>
    struct Body {
        BcState& state;
        char* buffer;
        size_t size;
        Watch& watch;
        Visit& visit;

        template <bool wide>
        [[gnu::always_inline]] void run()
        {
            // A block ends the walk when it holds the NUL, so each one starts inside the buffer.
            for (size_t start = 0;; start += kBlockChars) {
                const auto block = readBlockAt<wide, kBcWakers[0], kBcWakers[1], kBcWakers[2],
                                               kBcWakers[3], kBcWakers[4], Watched...>(buffer,
                                                                                       start, size);
                BcStateMasks wakes = bcCursorWakes(block);
                const BcStateMasks watched = watch(block);
                const size_t blockChars = std::min(kBlockChars, size - start);
                // A copy's padding is no text.
                const uint64_t inBuffer = firstChars(blockChars);
                for (size_t i = 0; i < kBcStates; ++i)
                    wakes[i] = (wakes[i] | watched[i]) & inBuffer;
                char* const blockStart = buffer + start;
                if (!walkBlock(wakes, blockStart))
                    return;
                if (blockChars != kBlockChars) [[unlikely]] {
                    // No NUL in the buffer: the walk stops at its end.
                    state.cursor = buffer + size;
                    return;
                }
                state.cursor = std::max(state.cursor, blockStart + kBlockChars);
            }
        }

        // Wakes on each character of the block that wakes the state at hand; false at the
        // end of the text.
        [[gnu::always_inline]] bool walkBlock(const BcStateMasks& wakes, char* blockStart)
        {
            for (;;) {
                // A step may leave the cursor past the block.
                const auto offset = static_cast<size_t>(state.cursor - blockStart);
                const uint64_t ahead =
                    offset < kBlockChars ? wakes[static_cast<size_t>(state.langCons)] >> offset : 0;
                if (ahead == 0)
                    return true;
                state.cursor += __builtin_ctzll(ahead);
                const auto c = static_cast<unsigned char>(*state.cursor);
                bool goesOn = false;
                switch (state.langCons) {
                case LC_CODE:
                    goesOn = bcWakeIn<LC_CODE, knowsLineComments>(state, buffer, c, visit);
                    break;
                case LC_LINE_COMMENT:
                    goesOn = bcWakeIn<LC_LINE_COMMENT, knowsLineComments>(state, buffer, c, visit);
                    break;
                case LC_BLOCK_COMMENT:
                    goesOn = bcWakeIn<LC_BLOCK_COMMENT, knowsLineComments>(state, buffer, c, visit);
                    break;
                case LC_DOUBLE_QUOTED:
                    goesOn = bcWakeIn<LC_DOUBLE_QUOTED, knowsLineComments>(state, buffer, c, visit);
                    break;
                default:
                    goesOn = bcWakeIn<LC_SINGLE_QUOTED, knowsLineComments>(state, buffer, c, visit);
                    break;
                }
                if (!goesOn)
                    return false;
                ++state.cursor;
            }
        }
    };

    template <typename Watch, typename Visit>
    static void over(BcState& state, char* buffer, size_t size, Watch&& watch, Visit&& visit)
    {
        Body<Watch, Visit> body{state, buffer, size, watch, visit};
        withBlocks(body);
    }
};

// A pass of the checks in the driving order, over the record: rewinds, walks the whole
// buffer, and stores the state where the walk ended (it does not rewind; visit stores the
// state itself when it needs the record's cursor).
template <ByteRange... Watched, typename Watch, typename Visit>
inline void bcWalkBlocks(Watch&& watch, Visit&& visit)
{
    bcRewind();
    BcState state = bcLoadState();
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    BcWalk<true, Watched...>::over(state, srcContext.buffer, size, watch, visit);
    bcStoreState(state);
}

// No characters watched besides the cursor's.
template <typename AnyBlock>
inline BcStateMasks bcWatchNothing(const AnyBlock&)
{
    return {};
}

// Calls visit(block, start, inText) on each block of the `size` bytes at `buffer`, up to
// the one that holds the first NUL where the text ends there; inText marks the block's
// characters of the text. The block's first entry is the NUL.
template <bool endsAtNul, ByteRange... Entries>
struct BcEachBlock {
    template <typename Visit>
    struct Body {
        const char* buffer;
        size_t size;
        Visit& visit;

        template <bool wide>
        [[gnu::always_inline]] void run()
        {
            for (size_t start = 0;; start += kBlockChars) {
                const auto block = readBlockAt<wide, byteIs('\0'), Entries...>(buffer, start, size);
                const size_t blockChars = std::min(kBlockChars, size - start);
                uint64_t inText = firstChars(blockChars);
                const uint64_t nuls = endsAtNul ? block.masks[0] & inText : 0;
                if (nuls != 0)
                    inText &= (nuls & -nuls) - 1;
                visit(block, start, inText);
                if (nuls != 0 || start + kBlockChars >= size)
                    return;
            }
        }
    };

    template <typename Visit>
    static void over(const char* buffer, size_t size, Visit&& visit)
    {
        Body<Visit> body{buffer, size, visit};
        withBlocks(body);
    }
};

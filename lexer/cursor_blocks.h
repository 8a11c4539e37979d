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

// One mask per construct state.
using BcStateMasks = std::array<uint64_t, kBcStates>;

// The mask in plain code, and none in the constructs.
inline BcStateMasks bcInCodeOnly(uint64_t mask)
{
    BcStateMasks masks{};
    masks[LC_CODE] = mask;
    return masks;
}

// The characters that wake the cursor in some state, the NUL first: the first entries of
// every walk's blocks.
inline constexpr size_t kBcWakingCount = [] {
    size_t count = 0;
    for (size_t c = 0; c < 256; ++c)
        count += kBcStatesWokenBy[c] != 0;
    return count;
}();

inline constexpr std::array<ByteRange, kBcWakingCount> kBcWakingChars = [] {
    std::array<ByteRange, kBcWakingCount> chars{};
    size_t count = 0;
    for (size_t c = 0; c < 256; ++c)
        if (kBcStatesWokenBy[c] != 0)
            chars[count++] = byteIs(static_cast<char>(c));
    return chars;
}();
static_assert(kBcWakingChars[0].lo == '\0', "a walk's block begins with the NUL");

template <typename Indices>
struct BcWakingEntries;

template <size_t... i>
struct BcWakingEntries<std::index_sequence<i...>> {
    template <ByteRange... Watched>
    using Block = ::Block<kBcWakingChars[i]..., Watched...>;

    template <typename Chars, ByteRange... Watched>
    [[gnu::always_inline]] static Block<Watched...> readAt(const char* buffer, size_t start,
                                                          size_t size)
    {
        return readBlockAt<Chars, kBcWakingChars[i]..., Watched...>(buffer, start, size);
    }

    // The cursor's wakes in each state, each waking character's mask taken by its byte.
    template <typename AnyBlock>
    [[gnu::always_inline]] static BcStateMasks wakesOf(const AnyBlock& block)
    {
        BcStateMasks wakes{};
        const auto add = [&wakes](unsigned char c, uint64_t mask) {
            for (size_t state = 0; state < kBcStates; ++state)
                if (bcWakes(c, static_cast<int32_t>(state)))
                    wakes[state] |= mask;
        };
        (add(kBcWakingChars[i].lo, block.template of<kBcWakingChars[i]>()), ...);
        return wakes;
    }
};

using BcWaking = BcWakingEntries<std::make_index_sequence<kBcWakingCount>>;

// A walk's block: the waking characters, then the characters the walk watches.
template <ByteRange... Watched>
using BcBlock = BcWaking::Block<Watched...>;

// The walk at c, a character that wakes the cursor or the walk in state `kind`: steps on
// it unless only the walk watches it, and visits it; false at the end of the text. Each
// state has its own copy, in which the step knows the state it starts from. When c
// closes a construct, the state moves on to the next character at once: its step would
// leave the construct and then classify it as plain code, which the walk does when it
// wakes there.
template <int32_t kind, BcReading reading, typename Visit>
[[gnu::always_inline]] inline bool bcWakeIn(BcState& state, const char* buffer, unsigned char c,
                                            Visit& visit)
{
    if (state.langCons != kind)
        __builtin_unreachable();
    if (!bcWakes(c, kind)) {
        visit(std::as_const(state), c);
        return true;
    }
    if (c == '\0')
        return false;
    bcStep<reading>(state, buffer);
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
template <BcReading reading, ByteRange... Watched>
struct BcWalk {
    template <typename Watch, typename Visit>
    struct Body {
        BcState& state;
        char* buffer;
        size_t size;
        Watch& watch;
        Visit& visit;

        template <typename Chars>
        [[gnu::always_inline]] void run()
        {
            // A block ends the walk when it holds the NUL, so each one starts inside the buffer.
            for (size_t start = 0;; start += kBlockChars) {
                const auto block = BcWaking::readAt<Chars, Watched...>(buffer, start, size);
                BcStateMasks wakes = BcWaking::wakesOf(block);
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
                state.cursor += lowestBitIndex(ahead);
                const auto c = static_cast<unsigned char>(*state.cursor);
                if (!wakeInState(c, std::make_index_sequence<kBcStates>{}))
                    return false;
                ++state.cursor;
            }
        }

        // bcWakeIn in the state at hand, each state a copy of its own.
        template <size_t... kinds>
        [[gnu::always_inline]] bool wakeInState(unsigned char c, std::index_sequence<kinds...>)
        {
            bool goesOn = false;
            (void)((state.langCons == static_cast<int32_t>(kinds) &&
                    (goesOn = bcWakeIn<static_cast<int32_t>(kinds), reading>(state, buffer, c,
                                                                             visit),
                     true)) ||
                   ...);
            return goesOn;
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
    BcWalk<BcReading::everyConstruct, Watched...>::over(state, srcContext.buffer, size, watch,
                                                        visit);
    bcStoreState(state);
}

// No characters watched besides the cursor's.
template <typename AnyBlock>
inline BcStateMasks bcWatchNothing(const AnyBlock&)
{
    return {};
}

// Where the text of a buffer ends: at its first NUL, or at the buffer's end (a file's own
// bytes, in which a NUL is a character like any other).
enum class BcTextEnd : uint8_t { firstNul, bufferEnd };

// Calls visit(block, start, inText) on each block of the `size` bytes at `buffer`, up to
// the one where the text ends; inText marks the block's characters of the text. The
// block's first entry is the NUL.
template <BcTextEnd textEnd, ByteRange... Entries>
struct BcEachBlock {
    template <typename Visit>
    struct Body {
        const char* buffer;
        size_t size;
        Visit& visit;

        template <typename Chars>
        [[gnu::always_inline]] void run()
        {
            for (size_t start = 0;; start += kBlockChars) {
                const auto block =
                    readBlockAt<Chars, byteIs('\0'), Entries...>(buffer, start, size);
                const size_t blockChars = std::min(kBlockChars, size - start);
                uint64_t inText = firstChars(blockChars);
                const uint64_t nuls = textEnd == BcTextEnd::firstNul ? block.masks[0] & inText : 0;
                inText &= bitsBelowLowest(nuls);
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

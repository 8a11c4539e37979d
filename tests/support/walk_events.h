// What the first walk sees of a text, in order, beside what the cursor gives when it is
// driven on every character: the constructs that open and close, the backslashes and
// hashes in code, and the state the walk ends in. For the unit tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "buffer_cursor.h"
#include "construct_bits.h"
#include "construct_spans.h"
#include "src_context.h"

struct WalkEvent {
    enum Kind : uint8_t { opens, closes, watched } kind;
    int32_t langCons;  // the construct that opens or closes; LC_CODE for a watched character
    ptrdiff_t at;
    bool operator==(const WalkEvent&) const = default;
};

struct WalkSeen {
    std::vector<WalkEvent> events;
    // The state at the end: offsets from the buffer, -1 for none.
    ptrdiff_t cursor;
    int32_t langCons;
    ptrdiff_t consStart;
    ptrdiff_t consEnd;
    bool operator==(const WalkSeen&) const = default;
};

inline ptrdiff_t offsetInBuffer(const char* at, const char* buffer)
{
    return at == nullptr ? -1 : at - buffer;
}

inline void endWalkSeen(WalkSeen& seen, const BcState& state, const char* buffer)
{
    seen.cursor = offsetInBuffer(state.cursor, buffer);
    seen.langCons = state.langCons;
    seen.consStart = offsetInBuffer(state.consStart, buffer);
    seen.consEnd = offsetInBuffer(state.consEnd, buffer);
}

// The characters the first walk watches in code.
inline bool watchedByWalk(unsigned char c)
{
    return c == '\\' || c == kBcLoggedWatch.lo;
}

// The record's buffer walked by bcLocatePos() on every character up to the first NUL or
// the buffer's end. The walk leaves a construct on the character after its closer, and
// so ends as the cursor would stand on the NUL once stepped there (the NUL opens and
// closes nothing; a step would read the byte after it, past a tight buffer).
inline WalkSeen walkSeenByCursor()
{
    WalkSeen seen{};
    bcRewind();
    const char* const buffer = srcContext.buffer;
    const char* const end = buffer + (srcContext.bufferSize > 0 ? srcContext.bufferSize : 0);
    for (; srcContext.cursor != end && *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePos();
        const auto c = static_cast<unsigned char>(*srcContext.cursor);
        const ptrdiff_t at = srcContext.cursor - buffer;
        if (srcContext.consStart == srcContext.cursor)
            seen.events.push_back({WalkEvent::opens, srcContext.langCons, at});
        else if (srcContext.consEnd == srcContext.cursor)
            seen.events.push_back({WalkEvent::closes, srcContext.langCons, at});
        else if (srcContext.langCons == LC_CODE && watchedByWalk(c))
            seen.events.push_back({WalkEvent::watched, LC_CODE, at});
    }
    BcState state = bcLoadState();
    if (state.consEnd != nullptr)
        bcLeaveConstruct(state);
    endWalkSeen(seen, state, buffer);
    bcRewind();
    return seen;
}

// The vector types a walk may read its blocks with.
enum class WalkChars : uint8_t { plain, base, wide };

// The record's buffer walked by the first walk, reading its blocks as `chars` says;
// false when this processor lacks them.
inline bool walkSeenByBits(WalkChars chars, WalkSeen& seen)
{
    seen = WalkSeen{};
    char* const buffer = srcContext.buffer;
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    BcState state{buffer, LC_CODE, nullptr, nullptr};
    auto visit = [&seen, buffer](const BcState& at, unsigned char) {
        const ptrdiff_t offset = at.cursor - buffer;
        if (at.consEnd == at.cursor)
            seen.events.push_back({WalkEvent::closes, at.langCons, offset});
        else if (at.consStart == at.cursor)
            seen.events.push_back({WalkEvent::opens, at.langCons, offset});
        else
            seen.events.push_back({WalkEvent::watched, at.langCons, offset});
    };
    using Walk = BcBitWalk<byteIs('\\'), kBcLoggedWatch>;
    Walk::Body<decltype(visit)> body{state, buffer, size, visit};
    switch (chars) {
    case WalkChars::plain:
        body.run<PlainChars>();
        break;
    case WalkChars::base:
        body.run<BaseChars>();
        break;
    case WalkChars::wide:
#if defined(QUILLET_AVX2)
        if (!cpuHasAvx2())
            return false;
        runWithWideBlocks(body);
        break;
#else
        return false;
#endif
    }
    endWalkSeen(seen, state, buffer);
    return true;
}

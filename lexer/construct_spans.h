// The constructs the cursor found in the text: recorded by the first walk over it, read
// by the checks after it and by the line comment pass, which then need no walk of their
// own. The log belongs to the version of the text it was made of: once the text changes
// it is no longer the text's log, and its spans stay readable until the next walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "block_reader.h"
#include "buffer_cursor.h"
#include "large_block.h"

struct BcSpan {
    int32_t kind;
    int32_t start;  // offset of the opening character
    int32_t end;    // offset of the closing character, or -1: the text ends inside
};

// A span as the log holds it, in 8 bytes: its kind less one in the two low bits, its start
// in the 31 bits above them, and its end plus one (0 while it is open) in the top 31. An
// offset lies below the buffer's capacity, an int32_t, so that both fit.
struct BcPackedSpan {
    uint64_t bits;
};

static_assert(kBcStates - 1 <= 4, "a logged construct's kind less one fits two bits");

inline constexpr int kBcSpanStartShift = 2;
inline constexpr int kBcSpanEndShift = 33;
inline constexpr uint64_t kBcSpanOffsetMask = (uint64_t{1} << 31) - 1;

constexpr BcPackedSpan bcPackSpan(const BcSpan& span)
{
    return {static_cast<uint64_t>(span.kind - 1) |
            static_cast<uint64_t>(static_cast<uint32_t>(span.start)) << kBcSpanStartShift |
            static_cast<uint64_t>(static_cast<uint32_t>(span.end + 1)) << kBcSpanEndShift};
}

constexpr BcSpan bcUnpackSpan(BcPackedSpan packed)
{
    return {static_cast<int32_t>(packed.bits & 3) + 1,
            static_cast<int32_t>(packed.bits >> kBcSpanStartShift & kBcSpanOffsetMask),
            static_cast<int32_t>(packed.bits >> kBcSpanEndShift) - 1};
}

// The log's spans: a pointer to packed spans that reads them as BcSpan values, and an
// iterator over them.
class BcSpanPointer {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = BcSpan;
    using difference_type = ptrdiff_t;
    using reference = BcSpan;
    using pointer = void;

    BcSpanPointer() = default;
    explicit BcSpanPointer(BcPackedSpan* at) : at_(at) {}

    BcSpan operator[](size_t i) const { return bcUnpackSpan(at_[i]); }
    BcSpan operator*() const { return bcUnpackSpan(*at_); }
    BcSpanPointer operator+(size_t n) const { return BcSpanPointer(at_ + n); }
    BcSpanPointer& operator++()
    {
        ++at_;
        return *this;
    }
    BcSpanPointer operator++(int)
    {
        const BcSpanPointer before = *this;
        ++at_;
        return before;
    }
    bool operator==(const BcSpanPointer&) const = default;

    // The kind of span i, unpacked alone.
    int32_t kindAt(size_t i) const { return static_cast<int32_t>(at_[i].bits & 3) + 1; }
    void set(size_t i, const BcSpan& span) const { at_[i] = bcPackSpan(span); }
    // Closes span i, still open, at `end`.
    void close(size_t i, int32_t end) const
    {
        at_[i].bits |= static_cast<uint64_t>(static_cast<uint32_t>(end + 1)) << kBcSpanEndShift;
    }
    BcPackedSpan* packed() const { return at_; }

private:
    BcPackedSpan* at_ = nullptr;
};

// The spans of one walk, in text order, and the places of the include words ('#'
// directly followed by "include", in code) that the walk met; the room's state of the file
// in hand, emptied and its blocks freed by resetSrcContext.
struct BcSpanLog {
    BcSpanPointer spans;
    size_t count;
    size_t capacity;
    int32_t* includes;
    size_t includeCount;
    size_t includeCapacity;
    size_t lineComments;  // spans of line comments
    uint64_t version;     // of the text the walk went over to its end
    bool complete;
    BcReading reading;    // the constructs the walk read
    int32_t walkEnd;  // offset of the cursor where the walk stopped
    // The blocks the arrays lie in, grown as a walk needs.
    LargeBlock spanBlock;
    LargeBlock includeBlock;
};

inline BcSpanLog bcSpanLog{};

void bcGrowSpanLog();
void bcGrowIncludeLog();

// '#' followed by "include", or by any longer word that begins with it: the start of an
// include line.
inline bool bcIsIncludeWord(const char* hash)
{
    return hash[0] == '#' && std::strncmp(hash + 1, "include", 7) == 0;
}

// Empties the log for a walk over the text as it is now, reading every construct.
void bcStartSpanLog();

// Logs the construct that the step the cursor just took opened or closed, for a walk
// that visits every step.
[[gnu::always_inline]] inline void bcLogStep(const BcState& state, const char* buffer)
{
    if (state.consEnd != nullptr) {
        bcSpanLog.spans.close(bcSpanLog.count - 1, static_cast<int32_t>(state.consEnd - buffer));
    } else if (state.consStart == state.cursor) {
        if (bcSpanLog.count == bcSpanLog.capacity) [[unlikely]]
            bcGrowSpanLog();
        bcSpanLog.spans.set(bcSpanLog.count++,
                            {state.langCons, static_cast<int32_t>(state.consStart - buffer), -1});
        bcSpanLog.lineComments += state.langCons == LC_LINE_COMMENT;
    }
}

// The character a logging walk watches besides the cursor's, in code.
inline constexpr ByteRange kBcLoggedWatch = byteIs('#');

// Logs what a walk that watches kBcLoggedWatch in code meets: the constructs its steps
// open and close, and the include words.
[[gnu::always_inline]] inline void bcLogVisit(const BcState& state, unsigned char c,
                                              const char* buffer)
{
    if (c == '#' && state.langCons == LC_CODE) {
        if (bcIsIncludeWord(state.cursor)) {
            if (bcSpanLog.includeCount == bcSpanLog.includeCapacity) [[unlikely]]
                bcGrowIncludeLog();
            bcSpanLog.includes[bcSpanLog.includeCount++] =
                static_cast<int32_t>(state.cursor - buffer);
        }
        return;
    }
    bcLogStep(state, buffer);
}

// Marks the log complete, the walk having ended at `walkEnd`.
void bcCompleteSpanLog(const char* walkEnd);

// Marks the log, complete for the text before its last change and brought up to date
// with that change, as the log of the text as it is now.
void bcCarrySpanLogOver();

// Picks the spans of the kind among the `batch` spans from `base` on, without a branch on
// their kind, which follows no pattern: their places from `base` go to `picked`, in order.
// Returns how many.
inline size_t bcPickSpansOf(const BcSpanLog& log, int32_t kind, size_t base, size_t batch,
                            uint32_t* picked)
{
    const BcPackedSpan* const spans = log.spans.packed() + base;
    const auto packedKind = static_cast<uint64_t>(kind - 1);
    size_t count = 0;
    for (size_t i = 0; i < batch; ++i) {
        picked[count] = static_cast<uint32_t>(i);
        count += static_cast<size_t>((spans[i].bits & 3) == packedKind);
    }
    return count;
}

inline constexpr size_t kBcSpanBatch = 256;

// Calls judge(span), or judge(span, index), on each logged construct of the kind, in text
// order, a batch at a time.
template <typename Judge>
void bcEachSpanOf(const BcSpanLog& log, int32_t kind, Judge&& judge)
{
    uint32_t picked[kBcSpanBatch];
    for (size_t base = 0; base < log.count; base += kBcSpanBatch) {
        const size_t batch = log.count - base < kBcSpanBatch ? log.count - base : kBcSpanBatch;
        const size_t count = bcPickSpansOf(log, kind, base, batch, picked);
        for (size_t i = 0; i < count; ++i) {
            const size_t index = base + picked[i];
            if constexpr (std::is_invocable_v<Judge&, const BcSpan&, size_t>)
                judge(log.spans[index], index);
            else
                judge(log.spans[index]);
        }
    }
}

// Calls judge(span) on each logged construct of the kind, last first.
template <typename Judge>
void bcEachSpanOfFromTheEnd(const BcSpanLog& log, int32_t kind, Judge&& judge)
{
    uint32_t picked[kBcSpanBatch];
    for (size_t top = log.count; top > 0;) {
        const size_t base = top > kBcSpanBatch ? top - kBcSpanBatch : 0;
        for (size_t count = bcPickSpansOf(log, kind, base, top - base, picked); count > 0;)
            judge(log.spans[base + picked[--count]]);
        top = base;
    }
}

// Keeps the first `kept` spans of the log, which its user may have rewritten, and gives back
// the memory of the rest: the log is no log of any text from now on.
void bcGiveUpSpanLog(size_t kept);

// The log, when it is complete for the text as it is now and read every construct; else
// null.
const BcSpanLog* bcLogOfText();

// The constructs of the text: the log of the walk before, or of a walk of its own, which
// leaves the record's cursor alone.
const BcSpanLog& bcConstructSpans();

// The constructs of the text, line comments unread: the log of the walk before when the
// text has no line comments, else of a walk of its own, whose log is then no log of the
// text for the others.
const BcSpanLog& bcSpansWithoutLineComments();

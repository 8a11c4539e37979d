// The constructs the cursor found in the text: recorded by the first walk over it, read
// by the checks after it and by the line comment pass, which then need no walk of their
// own. The log belongs to the version of the text it was made of: once the text changes
// it is no longer the text's log, and its spans stay readable until the next walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_reader.h"
#include "buffer_cursor.h"

struct BcSpan {
    int32_t kind;
    int32_t start;  // offset of the opening character
    int32_t end;    // offset of the closing character, or -1: the text ends inside
};

// The spans of one walk, in text order, and the places of the include words ('#'
// directly followed by "include", in code) that the walk met.
struct BcSpanLog {
    BcSpan* spans;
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
        bcSpanLog.spans[bcSpanLog.count - 1].end = static_cast<int32_t>(state.consEnd - buffer);
    } else if (state.consStart == state.cursor) {
        if (bcSpanLog.count == bcSpanLog.capacity) [[unlikely]]
            bcGrowSpanLog();
        bcSpanLog.spans[bcSpanLog.count++] = {state.langCons,
                                              static_cast<int32_t>(state.consStart - buffer), -1};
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

// Calls judge(span) on each logged construct of the kind, in text order. The spans are
// picked a batch at a time without a branch on their kind, which follows no pattern.
template <typename Judge>
void bcEachSpanOf(const BcSpanLog& log, int32_t kind, Judge&& judge)
{
    constexpr size_t kBatch = 256;
    uint32_t picked[kBatch];
    for (size_t base = 0; base < log.count; base += kBatch) {
        const size_t batch = log.count - base < kBatch ? log.count - base : kBatch;
        size_t count = 0;
        for (size_t i = 0; i < batch; ++i) {
            picked[count] = static_cast<uint32_t>(i);
            count += static_cast<size_t>(log.spans[base + i].kind == kind);
        }
        for (size_t i = 0; i < count; ++i)
            judge(log.spans[base + picked[i]]);
    }
}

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

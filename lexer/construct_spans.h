// The constructs the cursor found in the text: recorded by the first walk over
// it, read by the checks after it, which then need no walk of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer_cursor.h"

struct BcSpan {
    int32_t kind;
    int32_t start;  // offset of the opening character
    int32_t end;    // offset of the closing character, or -1: the text ends inside
};

// The spans of one walk, in text order. Complete once the walk reached the end
// of the text in `buffer`; forgotten whenever the text may change.
struct BcSpanLog {
    BcSpan* spans;
    size_t count;
    size_t capacity;
    const char* buffer;
    bool complete;
    int32_t walkEnd;  // offset of the cursor where the walk stopped
};

inline BcSpanLog bcSpanLog{};

void bcGrowSpanLog();

// Logs the construct that the step the cursor just took opened or closed, for
// a walk that visits every step.
[[gnu::always_inline]] inline void bcLogStep(const BcState& state, const char* buffer)
{
    if (state.consEnd != nullptr) {
        bcSpanLog.spans[bcSpanLog.count - 1].end = static_cast<int32_t>(state.consEnd - buffer);
    } else if (state.consStart == state.cursor) {
        if (bcSpanLog.count == bcSpanLog.capacity) [[unlikely]]
            bcGrowSpanLog();
        bcSpanLog.spans[bcSpanLog.count++] = {state.langCons,
                                              static_cast<int32_t>(state.consStart - buffer), -1};
    }
}

// Calls judge(span) on each logged construct of the kind, in text order. The
// spans are picked a batch at a time without a branch on their kind, which
// follows no pattern.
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

// The log, when it is complete for the text in the buffer; else null.
inline const BcSpanLog* bcLogOfText()
{
    return bcSpanLog.complete && bcSpanLog.buffer == srcContext.buffer ? &bcSpanLog : nullptr;
}

// Marks the log complete for the text, the walk's last state stored.
void bcCompleteSpanLog();

// The constructs of the text: the log of the walk before, or of a walk of its own.
const BcSpanLog& bcConstructSpans();

// Stores the state the cursor has on `at`, inside `span`.
void bcStoreStateIn(const BcSpan& span, char* at);

// Stores the state the cursor has on `at`, in plain code.
void bcStoreCodeState(char* at);

// Stores the state the cursor had where the logged walk stopped.
void bcStoreWalkEnd(const BcSpanLog& log);

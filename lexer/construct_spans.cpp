// The log of the constructs the cursor found.
#include "construct_spans.h"

#include <cstdlib>

#include "cursor_blocks.h"

void bcGrowSpanLog()
{
    const size_t capacity = bcSpanLog.capacity == 0 ? 1024 : bcSpanLog.capacity * 2;
    // realloc, not a vector: a large block is moved by remapping, never held twice.
    auto* const grown =
        static_cast<BcSpan*>(std::realloc(bcSpanLog.spans, capacity * sizeof(BcSpan)));
    if (grown == nullptr)
        abortApp("checkEscapedChars(): can't allocate dynamic memory for the constructs found.");
    bcSpanLog.spans = grown;
    bcSpanLog.capacity = capacity;
}

void bcForgetSpans()
{
    bcSpanLog.count = 0;
    bcSpanLog.buffer = nullptr;
    bcSpanLog.complete = false;
    bcSpanLog.walkEnd = 0;
}

void bcCompleteSpanLog()
{
    bcSpanLog.buffer = srcContext.buffer;
    bcSpanLog.walkEnd = static_cast<int32_t>(srcContext.cursor - srcContext.buffer);
    bcSpanLog.complete = true;
}

const BcSpanLog& bcConstructSpans()
{
    if (bcLogOfText() != nullptr)
        return bcSpanLog;
    bcForgetSpans();
    const char* const buffer = srcContext.buffer;
    bcWalkBlocks(bcWatchNothing,
                 [buffer](const BcState& state, unsigned char) { bcLogStep(state, buffer); });
    bcCompleteSpanLog();
    bcRewind();
    return bcSpanLog;
}

void bcStoreStateIn(const BcSpan& span, char* at)
{
    char* const buffer = srcContext.buffer;
    bcStoreState({at, span.kind, buffer + span.start, at - buffer == span.end ? at : nullptr});
}

void bcStoreCodeState(char* at)
{
    bcStoreState({at, LC_CODE, nullptr, nullptr});
}

void bcStoreWalkEnd(const BcSpanLog& log)
{
    char* const end = srcContext.buffer + log.walkEnd;
    // The walk leaves a construct as soon as it closes.
    if (log.count != 0 && log.spans[log.count - 1].end < 0)
        bcStoreStateIn(log.spans[log.count - 1], end);
    else
        bcStoreCodeState(end);
}

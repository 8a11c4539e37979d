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

void bcGrowIncludeLog()
{
    const size_t capacity = bcSpanLog.includeCapacity == 0 ? 64 : bcSpanLog.includeCapacity * 2;
    auto* const grown =
        static_cast<int32_t*>(std::realloc(bcSpanLog.includes, capacity * sizeof(int32_t)));
    if (grown == nullptr)
        abortApp("checkEscapedChars(): can't allocate dynamic memory for the constructs found.");
    bcSpanLog.includes = grown;
    bcSpanLog.includeCapacity = capacity;
}

void bcStartSpanLog()
{
    bcSpanLog.count = 0;
    bcSpanLog.includeCount = 0;
    bcSpanLog.lineComments = 0;
    bcSpanLog.complete = false;
    bcSpanLog.version = textVersion();
    bcSpanLog.walkEnd = 0;
}

void bcCompleteSpanLog(const char* walkEnd)
{
    bcSpanLog.walkEnd = static_cast<int32_t>(walkEnd - srcContext.buffer);
    bcSpanLog.complete = bcSpanLog.version == textVersion();
}

void bcCarrySpanLogOver()
{
    bcSpanLog.version = textVersion();
}

const BcSpanLog* bcLogOfText()
{
    return bcSpanLog.complete && bcSpanLog.version == textVersion() ? &bcSpanLog : nullptr;
}

const BcSpanLog& bcConstructSpans()
{
    if (bcLogOfText() != nullptr)
        return bcSpanLog;
    bcStartSpanLog();
    char* const buffer = srcContext.buffer;
    BcState state{buffer, LC_CODE, nullptr, nullptr};
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    BcWalk<true, kBcLoggedWatch>::over(
        state, buffer, size,
        [](const auto& block) {
            return BcStateMasks{block.template of<kBcLoggedWatch>(), 0, 0, 0, 0};
        },
        [buffer](const BcState& at, unsigned char c) { bcLogVisit(at, c, buffer); });
    bcCompleteSpanLog(state.cursor);
    return bcSpanLog;
}

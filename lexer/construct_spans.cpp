// The log of the constructs the cursor found.
#include "construct_spans.h"

#include "cursor_blocks.h"
#include "file_state.h"
#include "large_block.h"

namespace {

const FileStateEntry spanLogEntry{[] {
    freeLargeBlock(bcSpanLog.spanBlock);
    freeLargeBlock(bcSpanLog.includeBlock);
    // The blocks are freed first, because this assignment wipes the records that say where they
    // lie.
    bcSpanLog = BcSpanLog{};
}};

// Doubles an array of the log. A large block grows by remapping its pages, not by copying
// them, so that each page is touched once.
template <typename Item>
Item* growLogArray(size_t& capacity, size_t first, LargeBlock& block)
{
    // With first = 1024, the capacity goes 0, 1024, 2048, 4096; the 8-byte spans then take 8192
    // bytes at the first allocation.
    const size_t grown = capacity == 0 ? first : capacity * 2;
    const size_t bytes = grown * sizeof(Item);
    const bool done = block.data == nullptr ? allocLargeBlock(block, bytes, NewBytes::any)
                                            : growLargeBlock(block, bytes, NewBytes::any);
    if (!done)
        abortApp("checkEscapedChars(): can't allocate dynamic memory for the constructs found.");
    capacity = grown;
    return reinterpret_cast<Item*>(block.data);
}

}  // namespace

void bcGrowSpanLog()
{
    // The array's address is taken anew after each growth, so a pointer into the log from before
    // it may be stale.
    bcSpanLog.spans =
        BcSpanPointer(growLogArray<BcPackedSpan>(bcSpanLog.capacity, 1024, bcSpanLog.spanBlock));
}

void bcGrowIncludeLog()
{
    bcSpanLog.includes =
        growLogArray<int32_t>(bcSpanLog.includeCapacity, 64, bcSpanLog.includeBlock);
}

void bcStartSpanLog()
{
    // Only the counts go back to zero: the blocks and capacities stay, and the next walk writes
    // over the old entries.
    bcSpanLog.count = 0;
    bcSpanLog.includeCount = 0;
    bcSpanLog.lineComments = 0;
    bcSpanLog.complete = false;
    bcSpanLog.reading = BcReading::everyConstruct;
    // Noted before the walk, so that bcCompleteSpanLog can tell whether the text changed
    // meanwhile.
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
    // The complete flag is left alone, so a log that was incomplete stays so.
    bcSpanLog.version = textVersion();
}

void bcGiveUpSpanLog(size_t kept)
{
    bcSpanLog.count = kept;
    // From here bcLogOfText returns null, and the next bcConstructSpans walks the text again.
    bcSpanLog.complete = false;
    releaseLargeBlockTail(bcSpanLog.spanBlock, kept * sizeof(BcPackedSpan));
}

const BcSpanLog* bcLogOfText()
{
    return bcSpanLog.complete && bcSpanLog.version == textVersion() &&
                   bcSpanLog.reading == BcReading::everyConstruct
               ? &bcSpanLog
               : nullptr;
}

namespace {

// Logs the constructs of the whole text, read as `reading` says, leaving the record's
// cursor alone.
template <BcReading reading>
void logConstructs()
{
    bcStartSpanLog();
    char* const buffer = srcContext.buffer;
    BcState state{buffer, LC_CODE, nullptr, nullptr};
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    BcWalk<reading, kBcLoggedWatch>::over(
        state, buffer, size,
        [](const auto& block) { return bcInCodeOnly(block.template of<kBcLoggedWatch>()); },
        [buffer](const BcState& at, unsigned char c) { bcLogVisit(at, c, buffer); });
    bcCompleteSpanLog(state.cursor);
    // Set after bcStartSpanLog, which puts everyConstruct here. A log marked noLineComments is
    // turned down by bcLogOfText.
    bcSpanLog.reading = reading;
}

}  // namespace

const BcSpanLog& bcConstructSpans()
{
    if (bcLogOfText() == nullptr)
        logConstructs<BcReading::everyConstruct>();
    // Both functions return the one shared log, so a later walk replaces what an earlier caller
    // still refers to.
    return bcSpanLog;
}

const BcSpanLog& bcSpansWithoutLineComments()
{
    const BcSpanLog* const log = bcLogOfText();
    // A log made here without line comments is not reused: the next call finds null and walks
    // again.
    if (log == nullptr || log->lineComments != 0)
        logConstructs<BcReading::noLineComments>();
    return bcSpanLog;
}

// The record's instance, its text's buffer and version, and the reset of every room's state
// of the file in hand.
#include "src_context.h"

#include <cstddef>
#include <cstdlib>

#include "file_state.h"
#include "large_block.h"

SrcContext srcContext{};

namespace {

// The record's text beside the record: the block its buffer lies in, while the buffer is
// there, and the version of the text. The version only grows, from file to file too, so that
// a finding of an earlier file is as stale as one of an earlier version.
struct RecordText {
    LargeBlock block;
    uint64_t version;
};

RecordText recordText{};

// The resets of the rooms' states. Constant-initialised, so that an entry registered while
// any file of the program is initialised finds it ready; a fixed array, so that it is never
// destroyed while a reset may still be run.
struct FileStates {
    static constexpr size_t kMaxCount = 8;
    FileStateReset resets[kMaxCount];
    size_t count;
};

constinit FileStates fileStates{};

// Frees the record's buffer by the call that matches its allocation: a buffer put in
// the record by other means came from the heap.
void freeTextBuffer()
{
    if (srcContext.buffer == recordText.block.data)
        freeLargeBlock(recordText.block);
    else
        std::free(srcContext.buffer);
    recordText.block = {};
}

}  // namespace

FileStateEntry::FileStateEntry(FileStateReset reset)
{
    // More rooms than slots is a mistake of the build, met before main.
    if (fileStates.count == FileStates::kMaxCount)
        std::abort();
    fileStates.resets[fileStates.count++] = reset;
}

uint64_t textVersion()
{
    return recordText.version;
}

char* changeText()
{
    ++recordText.version;
    return srcContext.buffer;
}

void resetSrcContext()
{
    changeText();
    freeTextBuffer();
    srcContext = SrcContext{};
    for (size_t i = 0; i < fileStates.count; ++i)
        fileStates.resets[i]();
}

void allocTextBuffer(int32_t srcSize, int32_t capacity, Format failMessage)
{
    changeText();
    srcContext.srcSize = srcSize;
    LargeBlock& block = recordText.block;
    if (capacity <= 0 || !allocLargeBlock(block, static_cast<size_t>(capacity)))
        abortApp(failMessage, capacity);
    srcContext.buffer = block.data;
    srcContext.bufferSize = capacity;
    // The cursor at the start, no construct open, as a rewind leaves it.
    srcContext.cursor = srcContext.buffer;
    srcContext.langCons = LC_CODE;
    srcContext.consStart = nullptr;
    srcContext.consEnd = nullptr;
}

void growBuffer(int64_t neededSize, Format failMessage)
{
    if (neededSize <= srcContext.bufferSize)
        return;
    changeText();
    char* const base = srcContext.buffer;
    auto offsetOf = [base](const char* pointer) { return pointer == nullptr ? -1 : pointer - base; };
    const ptrdiff_t cursorAt = offsetOf(srcContext.cursor);
    const ptrdiff_t startAt = offsetOf(srcContext.consStart);
    const ptrdiff_t endAt = offsetOf(srcContext.consEnd);

    // A buffer put in the record by other means came from the heap; the record's capacity
    // is its size.
    LargeBlock& block = recordText.block;
    if (base != block.data)
        block = {base, 0, false};
    block.bytes = static_cast<size_t>(srcContext.bufferSize);
    if (neededSize > INT32_MAX || !growLargeBlock(block, static_cast<size_t>(neededSize)))
        abortApp(failMessage);
    char* const grown = block.data;
    auto pointerAt = [grown](ptrdiff_t offset) { return offset < 0 ? nullptr : grown + offset; };
    srcContext.buffer = grown;
    srcContext.bufferSize = static_cast<int32_t>(neededSize);
    srcContext.cursor = pointerAt(cursorAt);
    srcContext.consStart = pointerAt(startAt);
    srcContext.consEnd = pointerAt(endAt);
}

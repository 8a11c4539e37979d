// Large blocks: mapped as huge pages, or from the heap.
#include "large_block.h"

#include <cstdlib>
#include <cstring>

#include "memory_calls.h"

namespace {

bool isMappedSize(size_t bytes)
{
#ifdef QUILLET_HEAP_BLOCKS
    static_cast<void>(bytes);
    return false;
#else
    return bytes >= kMappedBlockBytes;
#endif
}

// Gives the block's content a new block of `bytes`, copied; false when refused.
bool moveLargeBlock(LargeBlock& block, size_t bytes, NewBytes fill)
{
    LargeBlock grown{};
    // The old block is freed only once the new one holds its content, so a refusal leaves it
    // whole.
    if (!allocLargeBlock(grown, bytes, fill))
        return false;
    if (block.bytes != 0)
        std::memcpy(grown.data, block.data, block.bytes);
    freeLargeBlock(block);
    block = grown;
    return true;
}

}  // namespace

bool allocLargeBlock(LargeBlock& block, size_t bytes, NewBytes fill)
{
    char* data = isMappedSize(bytes) ? mapHugeBlock(bytes) : nullptr;
    const bool mapped = data != nullptr;
    // A mapped block already reads as zeros, so the fill matters only on the heap.
    if (!mapped && fill == NewBytes::zeros)
        data = static_cast<char*>(std::calloc(bytes, 1));
    else if (!mapped)
        data = static_cast<char*>(std::malloc(bytes));
    if (data == nullptr)
        return false;
    block = {data, bytes, mapped};
    return true;
}

bool growLargeBlock(LargeBlock& block, size_t bytes, NewBytes fill)
{
    if (bytes <= block.bytes)
        return true;
    if (block.mapped) {
        if (char* const grown = remapHugeBlock(block.data, block.bytes, bytes)) {
            block = {grown, bytes, true};
            return true;
        }
        // If mapping is refused here too, the content ends up in a heap block.
        return moveLargeBlock(block, bytes, fill);
    }
    // Growing from 3 MiB to 5 MiB crosses the threshold: realloc can't turn heap memory into a
    // mapping, so the content is copied.
    if (isMappedSize(bytes))
        return moveLargeBlock(block, bytes, fill);
    char* const grown = static_cast<char*>(std::realloc(block.data, bytes));
    if (grown == nullptr)
        return false;
    // realloc leaves added bytes unset: growing from 100 to 300 clears 200 bytes from offset 100.
    if (fill == NewBytes::zeros)
        std::memset(grown + block.bytes, 0, bytes - block.bytes);
    block = {grown, bytes, false};
    return true;
}

void releaseLargeBlockTail(LargeBlock& block, size_t kept)
{
    // The recorded size stays, since unmapping and remapping need the full length.
    if (block.mapped && kept < block.bytes)
        releaseHugeBlockPages(block.data, kept, block.bytes);
}

void freeLargeBlock(LargeBlock& block)
{
    if (block.mapped)
        unmapHugeBlock(block.data, block.bytes);
    else
        std::free(block.data);
    // An emptied block can be freed again or grown: free and realloc both accept its null pointer.
    block = {};
}

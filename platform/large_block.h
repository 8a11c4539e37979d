// Blocks of memory that may grow large: the text buffer and the logs of the
// passes. From kMappedBlockBytes on, a block is mapped from the system as huge pages where
// the platform offers them, so that its pages are touched and zeroed a few at a time, not
// one fault per small page; smaller blocks, those the system refuses to map, and every
// block of a build under the sanitizers come from the heap, where an overrun is caught.
#pragma once

#include <cstddef>

// The end-to-end cases run under Valgrind, which sees only heap blocks as they are, stay
// below this size.
inline constexpr size_t kMappedBlockBytes = size_t{4} << 20;

struct LargeBlock {
    char* data;
    size_t bytes;
    bool mapped;
};

// What a block's new bytes hold: zeros, or whatever is cheapest (zeros too when mapped), for
// a block whose user reads only what it wrote.
enum class NewBytes { zeros, any };

// Makes `block` a block of `bytes` (more than 0); false when refused.
bool allocLargeBlock(LargeBlock& block, size_t bytes, NewBytes fill = NewBytes::zeros);

// Grows `block` to `bytes`, its content kept; false when refused, the block left as it was.
bool growLargeBlock(LargeBlock& block, size_t bytes, NewBytes fill = NewBytes::zeros);

// Gives back the memory of the block beyond its first `kept` bytes, where the platform lets
// a mapped block do so: what lies there reads as any bytes from now on.
void releaseLargeBlockTail(LargeBlock& block, size_t kept);

// Frees the block, which may be empty, and empties it.
void freeLargeBlock(LargeBlock& block);

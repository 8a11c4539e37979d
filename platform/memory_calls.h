// The platform's calls for large blocks of memory, one small function each.
#pragma once

#include <cstddef>

// A zero-filled block of at least `bytes`, mapped from the system on huge page boundaries
// and advised to be backed by huge pages; nullptr where the platform offers no such mapping
// or refuses it.
char* mapHugeBlock(size_t bytes);

// Grows a block of mapHugeBlock from oldBytes to newBytes, its content kept in place or
// moved without a copy, the rest zero-filled; nullptr when refused, the block left as it was.
char* remapHugeBlock(char* block, size_t oldBytes, size_t newBytes);

// Gives the pages of a block of mapHugeBlock of `bytes` that lie wholly beyond its first
// `kept` bytes back to the system; they read as zeros when touched again.
void releaseHugeBlockPages(char* block, size_t kept, size_t bytes);

// Gives a block of mapHugeBlock of `bytes` back to the system.
void unmapHugeBlock(char* block, size_t bytes);

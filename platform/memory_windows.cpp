// The platform's calls for large blocks of memory, for Windows. Its large pages need a
// privilege that a user's process lacks, so it offers no mapping here: the heap serves.
#include "memory_calls.h"

char* mapHugeBlock(size_t /*bytes*/)
{
    return nullptr;
}

char* remapHugeBlock(char* /*block*/, size_t /*oldBytes*/, size_t /*newBytes*/)
{
    return nullptr;
}

void releaseHugeBlockPages(char* /*block*/, size_t /*kept*/, size_t /*bytes*/) {}

void unmapHugeBlock(char* /*block*/, size_t /*bytes*/) {}

// The platform's calls for large blocks of memory, for POSIX systems. Linux maps anonymous
// memory advised as transparent huge pages; the others offer no such mapping here.
#include <sys/mman.h>

#include <cstdint>

#include "errno_kept.h"
#include "memory_calls.h"

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_MAYMOVE)

namespace {

// The size of a huge page on x86-64 and on Arm with 4 KB pages.
constexpr size_t kHugePage = size_t{2} << 20;

size_t hugePagesFor(size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Advice only: where it is refused, the block stays on small pages.
void adviseHugePages(char* block, size_t length)
{
    madvise(block, length, MADV_HUGEPAGE);
}

}  // namespace

char* mapHugeBlock(size_t bytes)
{
    const ErrnoKept kept;
    const size_t length = hugePagesFor(bytes);
    if (bytes == 0 || length < bytes || length > SIZE_MAX - kHugePage)
        return nullptr;
    // One huge page more than needed, so that a boundary lies within; the rest is unmapped.
    const size_t mapped = length + kHugePage;
    void* const area =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(area);
    const auto skipped = static_cast<size_t>(-reinterpret_cast<uintptr_t>(start) & (kHugePage - 1));
    char* const block = start + skipped;
    if (skipped != 0)
        munmap(start, skipped);
    munmap(block + length, mapped - skipped - length);
    adviseHugePages(block, length);
    return block;
}

char* remapHugeBlock(char* block, size_t oldBytes, size_t newBytes)
{
    // A refused remap in place is no failure: the pages move instead.
    const ErrnoKept keptAcrossRemap;
    const size_t oldLength = hugePagesFor(oldBytes);
    const size_t newLength = hugePagesFor(newBytes);
    if (newLength < newBytes)
        return nullptr;
    if (newLength <= oldLength)
        return block;
    if (mremap(block, oldLength, newLength, 0) != MAP_FAILED) {
        adviseHugePages(block, newLength);
        return block;
    }
    // No room to grow in place: the pages move onto the start of a new aligned block, which
    // keeps them whole.
    char* const grown = mapHugeBlock(newBytes);
    if (grown == nullptr)
        return nullptr;
    if (mremap(block, oldLength, oldLength, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
        munmap(grown, newLength);
        return nullptr;
    }
    return grown;
}

void releaseHugeBlockPages(char* block, size_t kept, size_t bytes)
{
    const ErrnoKept keptErrno;
    const size_t from = hugePagesFor(kept);
    const size_t to = hugePagesFor(bytes);
    // Advice only: where it is refused, the pages stay.
    if (from < to)
        madvise(block + from, to - from, MADV_DONTNEED);
}

void unmapHugeBlock(char* block, size_t bytes)
{
    const ErrnoKept kept;
    munmap(block, hugePagesFor(bytes));
}

#else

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

#endif

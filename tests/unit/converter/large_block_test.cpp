#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "large_block.h"

namespace {

constexpr size_t kMB = size_t{1} << 20;

// Whether a block of `bytes` is mapped from the system in this build.
bool mappedHere(size_t bytes)
{
#if defined(__linux__) && !defined(QUILLET_HEAP_BLOCKS)
    return bytes >= kMappedBlockBytes;
#else
    static_cast<void>(bytes);
    return false;
#endif
}

// Fills the block with a pattern that tells its bytes apart.
void fill(LargeBlock& block)
{
    for (size_t i = 0; i < block.bytes; ++i)
        block.data[i] = static_cast<char>('a' + i % 23);
}

// The first byte that differs from the pattern up to `kept` and from zero after it, or npos.
size_t firstStray(const LargeBlock& block, size_t kept)
{
    for (size_t i = 0; i < block.bytes; ++i) {
        const char expected = i < kept ? static_cast<char>('a' + i % 23) : '\0';
        if (block.data[i] != expected)
            return i;
    }
    return std::string::npos;
}

}  // namespace

TEST(LargeBlock, GrowsKeepingItsContentAndZeroFillingTheRest)
{
    const struct {
        size_t first;
        size_t grown;
    } rows[] = {
        {4096, 8192},                                // on the heap
        {kMappedBlockBytes - 1, kMappedBlockBytes},  // from the heap to a mapping
        {5 * kMB, 5 * kMB + 1},                      // within its last huge page
        {5 * kMB, 40 * kMB},                         // mapped, by huge pages
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + " to " + std::to_string(row.grown));
        LargeBlock block{};
        ASSERT_TRUE(allocLargeBlock(block, row.first));
        EXPECT_EQ(block.mapped, mappedHere(row.first));
        EXPECT_EQ(firstStray(block, 0), std::string::npos);
        fill(block);
        // Another block mapped meanwhile may stand where the first would grow.
        LargeBlock neighbour{};
        ASSERT_TRUE(allocLargeBlock(neighbour, row.first));
        // A remap refused in place is no failure: it leaves no error number behind.
        errno = 0;
        ASSERT_TRUE(growLargeBlock(block, row.grown));
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(block.bytes, row.grown);
        EXPECT_EQ(block.mapped, mappedHere(row.grown));
        EXPECT_EQ(firstStray(block, row.first), std::string::npos);
        freeLargeBlock(neighbour);
        freeLargeBlock(block);
        EXPECT_EQ(block.data, nullptr);
    }
}

TEST(LargeBlock, GrowingToLessKeepsTheBlock)
{
    LargeBlock block{};
    ASSERT_TRUE(allocLargeBlock(block, 6 * kMB));
    char* const before = block.data;
    ASSERT_TRUE(growLargeBlock(block, kMB));
    EXPECT_EQ(block.data, before);
    EXPECT_EQ(block.bytes, 6 * kMB);
    freeLargeBlock(block);
}

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "buffer_cursor.h"
#include "cursor_blocks.h"
#include "random_texts.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// The text that leaves each state open just before the character under test.
const struct {
    int32_t state;
    const char* opener;
} kOpenStates[] = {
    {LC_CODE, "x"},
    {LC_LINE_COMMENT, "// "},
    {LC_BLOCK_COMMENT, "/* "},
    {LC_DOUBLE_QUOTED, "x \""},
    {LC_SINGLE_QUOTED, "x '"},
};

const char kNeighbours[] = {'a', '*', '/', '\\', '"', '\'', '\n', ' '};

}  // namespace

// The passes skip, unclassified, every character whose wake bit is clear in the state
// at hand: the classifier itself must leave that state as it is on such a character,
// whatever stands around it.
TEST(BcWakes, UnwokenCharactersNeverChangeTheState)
{
    for (const auto& open : kOpenStates) {
        for (int c = 1; c < 256; ++c) {
            if ((kBcWakes[static_cast<size_t>(c)] >> open.state & 1) != 0)
                continue;
            for (const char before : kNeighbours) {
                for (const char after : kNeighbours) {
                    const std::string text = std::string(open.opener) + before +
                                             static_cast<char>(c) + after;
                    loadText(text);
                    const size_t at = text.size() - 2;
                    for (size_t i = 0; i < at; ++i, ++srcContext.cursor)
                        bcLocatePos();
                    if (srcContext.langCons != open.state || srcContext.consEnd != nullptr)
                        continue;  // the character before closed or opened a construct
                    const char* const start = srcContext.consStart;
                    bcLocatePos();
                    EXPECT_EQ(srcContext.langCons, open.state) << "char " << c << " in " << text;
                    EXPECT_EQ(srcContext.consStart, start) << "char " << c << " in " << text;
                    EXPECT_EQ(srcContext.consEnd, nullptr) << "char " << c << " in " << text;
                }
            }
        }
    }
    unloadText();
}

// Processors without AVX2 read blocks with SSE2: both readers must give the same masks.
TEST(BcBlocks, NarrowAndWideReadersAgree)
{
#if defined(QUILLET_AVX2)
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    const char alphabet[] = {'\0', '/', '"', '\'', '\n', '\\', ' ', '\t', 'a', '*', '\x80', '\xff'};
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    for (int round = 0; round < 2000; ++round) {
        char block[kBcBlockChars];
        for (char& c : block)
            c = alphabet[pick(random)];
        const BcBlock narrow = bcReadBlock(block);
        const BcBlock wide = bcReadBlockWide(block);
        const uint64_t narrowMasks[] = {narrow.nul,      narrow.slash,     narrow.doubleQuote,
                                        narrow.singleQuote, narrow.lineFeed, narrow.backslash,
                                        narrow.space,    narrow.tab};
        const uint64_t wideMasks[] = {wide.nul,         wide.slash,    wide.doubleQuote,
                                      wide.singleQuote, wide.lineFeed, wide.backslash,
                                      wide.space,       wide.tab};
        for (size_t i = 0; i < std::size(narrowMasks); ++i)
            ASSERT_EQ(narrowMasks[i], wideMasks[i]) << "mask " << i << " in round " << round;
        uint64_t nuls = 0;
        for (size_t i = 0; i < kBcBlockChars; ++i)
            nuls |= static_cast<uint64_t>(block[i] == '\0') << i;
        ASSERT_EQ(narrow.nul, nuls) << "round " << round;
    }
#else
    GTEST_SKIP() << "one reader only";
#endif
}

// The checks' walks step the cursor only where it may wake. On any text they must see the
// state the cursor has when it is driven on every character, and must step on every
// character that opens or closes a construct: with AVX2 where this processor has it, and
// with SSE2 as on processors without.
TEST(BcBlocks, WalkSeesTheCursorsStateWhereverItSteps)
{
    struct Seen {
        int32_t langCons;
        ptrdiff_t consStart;
        ptrdiff_t consEnd;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](const BcState& state) {
        const auto offset = [](const char* at) {
            return at == nullptr ? -1 : at - srcContext.buffer;
        };
        return Seen{state.langCons, offset(state.consStart), offset(state.consEnd)};
    };
    forRandomTexts(11, [&](const std::string& text) {
        loadText(text);
        std::vector<Seen> everywhere;
        bcWalkEach([&](const BcState& state, unsigned char) { everywhere.push_back(seen(state)); });
        for (const bool narrow : {false, true}) {
            SCOPED_TRACE(narrow ? "SSE2" : "as dispatched");
            std::vector<bool> stepped(text.size() + 1, false);
            auto visit = [&](const BcState& state, unsigned char) {
                const auto at = static_cast<size_t>(state.cursor - srcContext.buffer);
                ASSERT_LT(at, text.size());
                EXPECT_EQ(seen(state), everywhere[at]) << "at " << at;
                stepped[at] = true;
            };
            if (narrow)
                bcWalkBlocksAs<false>(bcWatchNothing, visit);
            else
                bcWalkBlocks(bcWatchNothing, visit);
            for (size_t at = 0; at < text.size(); ++at) {
                const Seen& state = everywhere[at];
                const auto here = static_cast<ptrdiff_t>(at);
                if (state.consStart == here || state.consEnd == here) {
                    EXPECT_TRUE(stepped[at]) << "opens or closes at " << at;
                }
            }
        }
        unloadText();
    });
}

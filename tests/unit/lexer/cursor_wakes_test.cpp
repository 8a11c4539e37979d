#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "buffer_cursor.h"
#include "cursor_blocks.h"
#include "random_texts.h"
#include "pipeline.h"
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

// Every reader of blocks gives the masks of the plain one, byte ranges included: SSE2 and
// AVX2 compare signed bytes, which the bytes at the edges of a range and those with the
// high bit set would show.
TEST(BcBlocks, EveryReaderGivesThePlainMasks)
{
    const char alphabet[] = {'\0', '/', '"', '\'', '\n', '\\', ' ', '\t', 'a', '*', '~',
                             '\x1f', '\x7f', '\x80', '\x81', '\xfe', '\xff'};
    constexpr ByteRange kPrintable{' ', '~'};
    constexpr ByteRange kHigh{0x80, 0xff};
    constexpr ByteRange kLow{0x00, 0x1f};
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    for (int round = 0; round < 2000; ++round) {
        char block[kBlockChars];
        for (char& c : block)
            c = alphabet[pick(random)];
        const auto plain = readBlockPlain<byteIs('\0'), byteIs('/'), byteIs('\\'), kPrintable,
                                          kHigh, kLow>(block);
        const auto narrow =
            readBlock<false, byteIs('\0'), byteIs('/'), byteIs('\\'), kPrintable, kHigh, kLow>(
                block);
        for (size_t i = 0; i < plain.kEntries; ++i)
            ASSERT_EQ(narrow.masks[i], plain.masks[i]) << "entry " << i << " in round " << round;
#if defined(QUILLET_AVX2)
        if (cpuHasAvx2()) {
            const auto wide = readBlock<true, byteIs('\0'), byteIs('/'), byteIs('\\'), kPrintable,
                                        kHigh, kLow>(block);
            for (size_t i = 0; i < plain.kEntries; ++i)
                ASSERT_EQ(wide.masks[i], plain.masks[i]) << "entry " << i << " in round " << round;
        }
#endif
        uint64_t slashes = 0;
        for (size_t i = 0; i < kBlockChars; ++i)
            slashes |= static_cast<uint64_t>(block[i] == '/') << i;
        ASSERT_EQ(plain.of<byteIs('/')>(), slashes) << "round " << round;
    }
}

// The checks' walks step the cursor only where it may wake. On any text they must see the
// state the cursor has when it is driven on every character, and must step on every
// character that opens or closes a construct: with AVX2 where this processor has it, and
// without it, as on processors that lack it.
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
            SCOPED_TRACE(narrow ? "without AVX2" : "as dispatched");
            std::vector<bool> stepped(text.size() + 1, false);
            auto visit = [&](const BcState& state, unsigned char) {
                const auto at = static_cast<size_t>(state.cursor - srcContext.buffer);
                ASSERT_LT(at, text.size());
                EXPECT_EQ(seen(state), everywhere[at]) << "at " << at;
                stepped[at] = true;
            };
            if (narrow) {
                bcRewind();
                BcState state = bcLoadState();
                const auto watch = bcWatchNothing<BcBlock<>>;
                BcWalk<true>::Body<decltype(watch), decltype(visit)> body{
                    state, srcContext.buffer, static_cast<size_t>(srcContext.bufferSize), watch,
                    visit};
                body.run<false>();
            } else {
                bcWalkBlocks(bcWatchNothing<BcBlock<>>, visit);
            }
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

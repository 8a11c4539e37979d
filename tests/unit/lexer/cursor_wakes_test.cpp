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
    std::vector<bool> covered(kBcStates, false);
    for (const auto& open : kOpenStates)
        covered[static_cast<size_t>(open.state)] = true;
    for (size_t state = 0; state < kBcStates; ++state)
        EXPECT_TRUE(covered[state]) << "state " << state << " needs its row in kOpenStates";
    for (const auto& open : kOpenStates) {
        for (int c = 1; c < 256; ++c) {
            if (bcWakes(static_cast<unsigned char>(c), open.state))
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

// The masks of a block by their definition, a byte loop: bit i of an entry's mask is set
// when character i lies in the entry's range.
template <ByteRange... Entries>
std::vector<uint64_t> masksByBytes(const char* block)
{
    const ByteRange entries[] = {Entries...};
    std::vector<uint64_t> masks;
    for (const ByteRange entry : entries) {
        uint64_t mask = 0;
        for (size_t i = 0; i < kBlockChars; ++i) {
            const auto c = static_cast<unsigned char>(block[i]);
            if (entry.lo <= c && c <= entry.hi)
                mask += uint64_t{1} << i;
        }
        masks.push_back(mask);
    }
    return masks;
}

// Single bytes, ranges that touch 0 or 255 or both, and ranges inside, whose edges the
// signed compares of x86 and the unsigned ones of NEON would show.
#define QUILLET_TEST_ENTRIES                                                                    \
    byteIs('\0'), byteIs('/'), byteIs('\\'), byteIs('\xff'), byteIs('\x80'), ByteRange{' ', '~'}, \
        ByteRange{0x80, 0xff}, ByteRange{0x00, 0x1f}, ByteRange{0x00, 0xff}, ByteRange{0x7f, 0x80}

// Random blocks over the edges of the entries, then blocks that hold every byte.
template <typename Check>
void forEdgeBlocks(Check check)
{
    const char alphabet[] = {'\0', '\x01', '/', '"', '\'', '\n', '\\', ' ', '!', '\t', 'a', '*',
                             '}', '~', '\x1f', '\x7f', '\x80', '\x81', '\xfe', '\xff'};
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    char block[kBlockChars];
    for (int round = 0; round < 2000; ++round) {
        for (char& c : block)
            c = alphabet[pick(random)];
        check(block, round);
    }
    for (int first = 0; first < 256; first += static_cast<int>(kBlockChars)) {
        for (size_t i = 0; i < kBlockChars; ++i)
            block[i] = static_cast<char>(first + static_cast<int>(i));
        check(block, 2000 + first);
    }
}

template <typename Chars>
void expectMasksByBytes(const char* name)
{
    SCOPED_TRACE(name);
    forEdgeBlocks([](const char* block, int round) {
        const auto read = readBlock<Chars, QUILLET_TEST_ENTRIES>(block);
        const std::vector<uint64_t> expected = masksByBytes<QUILLET_TEST_ENTRIES>(block);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(read.masks[i], expected[i]) << "entry " << i << " in round " << round;
    });
}

// Every reader of blocks this build has gives the masks of the definition.
TEST(BcBlocks, EveryReaderGivesTheMasksOfEachByte)
{
    expectMasksByBytes<PlainChars>("plain");
    expectMasksByBytes<BaseChars>("the base of this processor");
#if defined(QUILLET_AVX2)
    if (cpuHasAvx2())
        expectMasksByBytes<Avx2Chars>("AVX2");
#endif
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
                BcWalk<BcReading::everyConstruct>::Body<decltype(watch), decltype(visit)> body{
                    state, srcContext.buffer, static_cast<size_t>(srcContext.bufferSize), watch,
                    visit};
                body.run<BaseChars>();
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

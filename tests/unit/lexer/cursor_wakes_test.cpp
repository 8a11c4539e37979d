#include <gtest/gtest.h>

#include <string>

#include "buffer_cursor.h"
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

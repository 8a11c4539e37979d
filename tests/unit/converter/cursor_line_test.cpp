#include <gtest/gtest.h>

#include "src_context.h"
#include "test_support.h"

TEST(BcGetLine, CountsLineFeedsBeforeTheCursor)
{
    loadText("ab\ncd\nef");
    const struct {
        int offset;
        int line;
    } rows[] = {{0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {8, 3}};
    for (const auto& row : rows) {
        srcContext.cursor = srcContext.buffer + row.offset;
        EXPECT_EQ(bcGetLine(), row.line) << "offset " << row.offset;
    }
    unloadText();
}

TEST(BcGetLine, UnplacedCursorIsLineOne)
{
    loadText("a\nb\n");
    srcContext.cursor = nullptr;
    EXPECT_EQ(bcGetLine(), 1);
    unloadText();
}

/*
 * Checks how bcGetLine() turns the cursor into a line number and how bcRewind() resets the walk.
 * Both work on the shared srcContext, so each case loads a text, places the cursor by hand and
 * unloads the text at its end.
 */
#include <gtest/gtest.h>

#include "pipeline.h"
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

TEST(BcGetLine, StopsAtTheEndOfTheText)
{
    loadText("a\nb");
    srcContext.buffer[4] = '\n';  // beyond the text's NUL
    // The cursor lies past both line feeds, but counting stops at the NUL at offset 3, so only the
    // one at offset 1 counts.
    srcContext.cursor = srcContext.buffer + 5;
    EXPECT_EQ(bcGetLine(), 2);
    unloadText();
}

TEST(BcRewind, LeavesNoConstructBehind)
{
    // As after a pass whose line comment closed on the text's last character.
    loadText("x; // c\n");
    srcContext.cursor = srcContext.buffer + 7;
    srcContext.langCons = LC_LINE_COMMENT;
    srcContext.consStart = srcContext.buffer + 3;
    srcContext.consEnd = srcContext.buffer + 7;
    bcRewind();
    EXPECT_EQ(srcContext.cursor, srcContext.buffer);
    EXPECT_EQ(srcContext.langCons, LC_CODE);
    EXPECT_EQ(srcContext.consStart, nullptr);
    EXPECT_EQ(srcContext.consEnd, nullptr);
    EXPECT_EQ(bufferText(), "x; // c\n");
    unloadText();
}

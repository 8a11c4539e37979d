#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "buffer_cursor.h"
#include "construct_spans.h"
#include "messages.h"
#include "pipeline.h"
#include "random_texts.h"
#include "src_context.h"
#include "test_support.h"

namespace {

struct Span {
    int32_t kind;
    int32_t start;
    int32_t end;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& span)
{
    return out << "{" << span.kind << ", " << span.start << ", " << span.end << "}";
}

// The constructs the cursor finds when it is driven on every character.
std::vector<Span> spansStepByStep()
{
    std::vector<Span> spans;
    bcWalkEach([&](const BcState& state, unsigned char) {
        const auto offset = static_cast<int32_t>(state.cursor - srcContext.buffer);
        if (state.consStart == state.cursor)
            spans.push_back({state.langCons, offset, -1});
        if (state.consEnd == state.cursor)
            spans.back().end = offset;
    });
    return spans;
}

std::vector<Span> logged(const BcSpanLog& log)
{
    std::vector<Span> spans;
    for (size_t i = 0; i < log.count; ++i)
        spans.push_back({log.spans[i].kind, log.spans[i].start, log.spans[i].end});
    return spans;
}

}  // namespace

// The checks after the first walk judge its log: on any text it must hold every construct
// the cursor finds, where it opens and closes, whether the first check or a check of its
// own walked the text.
TEST(BcSpans, LogHoldsEveryConstructTheCursorFinds)
{
    forRandomTexts(13, [](const std::string& text) {
        loadText(text);
        const std::vector<Span> expected = spansStepByStep();
        const auto end = static_cast<int32_t>(srcContext.cursor - srcContext.buffer);
        if (!runCapturing(checkEscapedChars).aborted) {
            EXPECT_EQ(logged(bcConstructSpans()), expected);
        }
        unloadText();
        loadText(text);
        const BcSpanLog& log = bcConstructSpans();
        EXPECT_EQ(logged(log), expected);
        EXPECT_EQ(log.walkEnd, end);
        unloadText();
    });
}

// A new text, even in the memory of the one before, is walked anew.
TEST(BcSpans, ChecksNeverJudgeTheConstructsOfAnEarlierText)
{
    const struct {
        const char* first;
        const char* second;
        void (*check)();
        std::string message;
    } rows[] = {
        {"x = 'a';\n", "x = 'ab';\n", checkSingleQuotes,
         pinned::kTwoCharsSingle},
        {"f(\"ab\");\n", "f(\"\");\n", checkDoubleQuotes,
         pinned::kEmptyDouble},
        {"s(\"a  b\");\n", "s(/*a  b*/);\n", checkExcessSpaces,
         pinned::kTwoSpaces},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        loadText(row.first);
        ASSERT_FALSE(runCapturing(checkEscapedChars).aborted);
        unloadText();
        loadText(row.second);
        const AbortReport report = runCapturing(row.check);
        EXPECT_TRUE(report.aborted);
        EXPECT_EQ(report.out, fileReport(1, "t.cpp", 1, row.message));
        unloadText();
    }
}

// A span keeps its kind and both offsets in 8 bytes, up to the largest offset a buffer holds,
// and an open span closed later reads as one logged closed.
TEST(BcSpans, PackedSpansKeepEveryKindAndOffset)
{
    const int32_t last = INT32_MAX - 1;
    const BcSpan rows[] = {
        {LC_LINE_COMMENT, 0, -1},         {LC_BLOCK_COMMENT, 0, 1},
        {LC_DOUBLE_QUOTED, last - 1, last}, {LC_SINGLE_QUOTED, last, -1},
        {LC_SINGLE_QUOTED, 1 << 30, (1 << 30) + 3}, {LC_DOUBLE_QUOTED, 5, last},
    };
    for (const BcSpan& row : rows) {
        SCOPED_TRACE(testing::PrintToString(Span{row.kind, row.start, row.end}));
        const BcSpan read = bcUnpackSpan(bcPackSpan(row));
        EXPECT_EQ((Span{read.kind, read.start, read.end}), (Span{row.kind, row.start, row.end}));
        BcPackedSpan packed{};
        const BcSpanPointer spans(&packed);
        spans.set(0, {row.kind, row.start, -1});
        if (row.end >= 0)
            spans.close(0, row.end);
        EXPECT_EQ((Span{spans[0].kind, spans[0].start, spans[0].end}),
                  (Span{row.kind, row.start, row.end}));
        EXPECT_EQ(spans.kindAt(0), row.kind);
    }
}

// The literal pass cuts the log down to the literals it wraps: where it wraps none, the text
// stays as it was, and a check after it walks the text again instead of judging that cut.
TEST(BcSpans, ChecksNeverJudgeTheLogTheLiteralPassCut)
{
    const struct {
        const char* text;
        void (*check)();
        std::string message;
    } rows[] = {
        {"#include \"\"\n", checkDoubleQuotes, pinned::kEmptyDouble},
        {"#include 'ab' /* c */\n", checkSingleQuotes, pinned::kTwoCharsSingle},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        loadText(row.text);
        ASSERT_TRUE(logConstructs());
        wrapQuotedStrings();
        EXPECT_EQ(bufferText(), row.text);
        const AbortReport report = runCapturing(row.check);
        EXPECT_TRUE(report.aborted);
        EXPECT_EQ(report.out, fileReport(1, "t.cpp", 1, row.message));
        unloadText();
    }
}

// The log is the lexer's state of the file in hand: resetSrcContext empties it and frees the
// blocks it grew into, and the next file's walk logs that file alone from fresh blocks.
TEST(BcSpans, ResetSrcContextEmptiesTheLogAndFreesItsBlocks)
{
    std::string text;
    for (int i = 0; i < 1100; ++i)
        text += "#include <a>\n/* c */ 'x';\n";
    loadText(text);
    ASSERT_EQ(bcConstructSpans().count, 2200u);
    ASSERT_EQ(bcSpanLog.includeCount, 1100u);
    resetSrcContext();
    EXPECT_EQ(bcLogOfText(), nullptr);
    EXPECT_EQ(bcSpanLog.count, 0u);
    EXPECT_EQ(bcSpanLog.includeCount, 0u);
    EXPECT_EQ(bcSpanLog.capacity, 0u);
    EXPECT_EQ(bcSpanLog.includeCapacity, 0u);
    EXPECT_EQ(bcSpanLog.spans.packed(), nullptr);
    EXPECT_EQ(bcSpanLog.includes, nullptr);
    EXPECT_EQ(bcSpanLog.spanBlock.data, nullptr);
    EXPECT_EQ(bcSpanLog.includeBlock.data, nullptr);
    loadText("#include <b> // x\n");
    EXPECT_EQ(logged(bcConstructSpans()), (std::vector<Span>{{LC_LINE_COMMENT, 13, 17}}));
    EXPECT_EQ(std::vector<int32_t>(bcSpanLog.includes, bcSpanLog.includes + bcSpanLog.includeCount),
              std::vector<int32_t>{0});
    unloadText();
}

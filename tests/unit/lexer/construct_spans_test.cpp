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

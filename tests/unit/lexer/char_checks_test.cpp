/*
 * Drives the character checks of the pipeline over texts they must refuse and texts they must
 * accept. Refused rows go through the whole run of checks and state the offset, line and message
 * of the first report; accepted texts go through each check separately. Both tables are then
 * judged again at shifted positions. The last test collects the backslash problems instead of
 * stopping at the first, and compares their places.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_rows.h"
#include "messages.h"
#include "pipeline.h"
#include "problems.h"
#include "src_context.h"
#include "test_support.h"

using namespace std::literals;

namespace {

const std::string& kInvalidChar = pinned::kInvalidChar;
const std::string& kBackslash = pinned::kBackslash;
const std::string& kTrailingBlank = pinned::kTrailingBlank;
const std::string& kTwoSpaces = pinned::kTwoSpaces;

// Where a text breaks several rules, the expected message shows which check comes first, whatever
// the order in the text. In "a  b\\\n\x01;" the control character at 6 is reported, not the two
// spaces at 1 or the backslash at 4; in "x;  \n" the two spaces at 2 win over the blank before the
// newline at 3.
const Refusal kRefusals[] = {
    {"carriage return", "x;\r\n", 2, 1, kInvalidChar},
    {"form feed", "a;\n\fb;\n", 3, 2, kInvalidChar},
    {"vertical tab", "a;\vb", 2, 1, kInvalidChar},
    {"control character 1", "a;\n\x01", 3, 2, kInvalidChar},
    {"delete inside a comment", "/* \x7f */", 3, 1, kInvalidChar},
    {"high byte inside a comment", "// \x80\n", 3, 1, kInvalidChar},
    {"high byte inside a literal", "x = \"\xe9\";", 5, 1, kInvalidChar},
    {"byte 255 inside a literal", "c = '\xff';", 5, 1, kInvalidChar},
    {"NUL inside the file", "a;\n\0b;\n"sv, 3, 2, kInvalidChar},
    {"NUL as the last byte", "a;\nb;\n\0"sv, 6, 3, kInvalidChar},
    {"NUL as the first byte", "\0x;"sv, 0, 1, kInvalidChar},
    {"character set before earlier blanks and backslash", "a  b\\\n\x01;", 6, 2, kInvalidChar},
    {"line continuation", "#define A \\\n\t1\n", 10, 1, kBackslash},
    {"backslash after a closing quote", "x = \"a\"\\n;", 7, 1, kBackslash},
    {"backslash after a line comment", "// a\n\\b", 5, 2, kBackslash},
    {"backslash before earlier spaces", "x  = 1;\n\\", 8, 2, kBackslash},
    {"space before a newline", "x; \n", 3, 1, kTrailingBlank},
    {"tab before a newline", "x;\t\n", 3, 1, kTrailingBlank},
    {"trailing blank on line 2", "x;\ny; \nz;\n", 6, 2, kTrailingBlank},
    {"trailing blank in a line comment", "// a \n", 5, 1, kTrailingBlank},
    {"trailing blank in a block comment", "/* a\t\n */", 5, 1, kTrailingBlank},
    {"line of one space", " \n", 1, 1, kTrailingBlank},
    {"blank after a closing quote", "x = \"a\" \n", 8, 1, kTrailingBlank},
    {"two spaces in code", "x  = 1;", 1, 1, kTwoSpaces},
    {"indented by two spaces", "  x;", 0, 1, kTwoSpaces},
    {"two spaces in a block comment", "/* a  b */", 4, 1, kTwoSpaces},
    {"two spaces at the end of the text", "x;  ", 2, 1, kTwoSpaces},
    {"two spaces before a newline", "x;  \n", 2, 1, kTwoSpaces},
    {"spaces before a later empty literal", "x = \"\";\ny  = 1;\n", 9, 2, kTwoSpaces},
};

// These mark the limits of the rules: a single blank at the end of the text passes when no newline
// follows, tabs may stand beside each other or beside a space, and a literal may hold double
// spaces or a blank before its newline, which a comment may not. Backslashes pass inside any
// construct, even one left open.
const std::string_view kAccepted[] = {
    "",
    "\n",
    "x;\n\ny;\n",
    "x; ",
    "\tx;\n\t\ty;\n",
    "x\t\ty;\nx \ty;\nx\t y;\n",
    "x = ~y;\n",
    "x = \"a  b\";\n",
    "x = \"a \nb\";\n",
    "/* a \\ b */\n",
    "// \\n\n",
    "x = '\\n';\n",
    "x;\n/* a \\",
};

}  // namespace

TEST(CharChecks, RefuseEachRuleAtTheOffendingCharacter)
{
    for (const Refusal& row : kRefusals)
        expectRefusal(row);
}

TEST(CharChecks, AcceptedTextsPassEveryCheckAndLeaveTheCursorRewound)
{
    for (const std::string_view text : kAccepted) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        loadText(text);
        // One check at a time, so that a failure names the check that caused it. Each must put the
        // cursor and the construct state back to the start, because the next runs on the same
        // loaded text.
        for (size_t i = 0; i < kChecksEnd; ++i) {
            SCOPED_TRACE(kPipeline[i].name);
            const AbortReport report = runCapturing(kPipeline[i].run);
            EXPECT_FALSE(report.aborted) << report.out;
            EXPECT_EQ(srcContext.cursor, srcContext.buffer);
            EXPECT_EQ(srcContext.langCons, LC_CODE);
            EXPECT_EQ(srcContext.consStart, nullptr);
            EXPECT_EQ(srcContext.consEnd, nullptr);
        }
        // The checks only read: the buffer must still hold the text as loaded.
        EXPECT_EQ(bufferText(), text);
        unloadText();
    }
}

TEST(CharChecks, VerdictsHoldWhereverTheTextFallsInTheBlocks)
{
    // Each text is judged 65 times, with 0 to 64 letters on the line before it, and compared with
    // its own verdict at shift 0, not with the row's offset or message.
    expectSameVerdictsAtEveryShift(kRefusals, kAccepted);
}

// Collecting, the check reports the first backslash in code of each line, after the first
// walk or without it, and none that a construct holds, closed or open to the text's end.
TEST(CharChecks, ReportEveryLineOfABackslashInCodeAndNoneInAConstruct)
{
    using Places = std::vector<std::pair<int32_t, int32_t>>;
    const struct {
        std::string_view text;
        Places places;
    } rows[] = {
        {"a \\ b \\\n\"\\n\" \\\n", {{1, 3}, {2, 6}}},
        {"x \\\n/* \\ */ y \\\n// \\\n", {{1, 3}, {2, 11}}},
        {"#define A \\\n/* a \\ b", {{1, 11}}},
        {"'\\'' \\\n\"a\\", {{1, 6}}},
        {"/* \\ */ \"\\\\\" '\\\\' // \\\n", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
        // The text is loaded anew for both passes, so that neither sees state left by the other.
        for (const bool walkedFirst : {false, true}) {
            loadText(row.text);
            Places places;
            {
                // The problems are taken while the record still lives, and the inner block ends it
                // before the text is unloaded.
                const ProblemRecord record;
                if (walkedFirst)
                    walkConstructs();
                checkEscapedChars();
                for (const Problem& problem : takeProblems()) {
                    EXPECT_EQ(problemMessage(problem.message), kBackslash);
                    places.emplace_back(problem.line, problem.column);
                }
            }
            EXPECT_EQ(places, row.places) << (walkedFirst ? "after the first walk" : "alone");
            unloadText();
        }
    }
}

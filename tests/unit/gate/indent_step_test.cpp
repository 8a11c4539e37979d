// The indentation step a text's own leading blanks give.
#include <gtest/gtest.h>

#include <string>

#include "construct_spans.h"
#include "indent_step.h"
#include "mend.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// `levels` lines nested one level deeper each, then back out, `rounds` times: every step in
// is an increase of `step` columns, written with `unit` once per level.
std::string nested(const std::string& unit, int levels, int rounds)
{
    std::string text;
    for (int round = 0; round < rounds; ++round)
        for (int level = 0; level <= levels; ++level) {
            for (int i = 0; i < level; ++i)
                text += unit;
            text += "x;\n";
        }
    return text;
}

int stepOf(const std::string& text)
{
    loadText(text);
    const BcSpanLog& log = bcConstructSpans();
    const int step = indentationStepOf(srcContext.buffer, text.size(), log);
    unloadText();
    return step;
}

struct StepCase {
    const char* what;
    std::string text;
    int step;
};

TEST(IndentStep, IsTheMostFrequentIncrease)
{
    const StepCase cases[] = {
        {"two spaces", nested("  ", 3, 4), 2},
        {"three spaces", nested("   ", 3, 4), 3},
        {"four spaces", nested("    ", 3, 4), 4},
        {"tabs count to the next multiple of 8", nested("\t", 3, 4), 8},
        {"a tab after two spaces is one level of 8", nested("  \t", 2, 6), 8},
        {"fewer than 10 increases", nested("    ", 3, 3), 8},
        {"blank lines between are passed over", [] {
             std::string t = nested("  ", 3, 4);
             std::string spaced;
             for (const char c : t) {
                 spaced += c;
                 if (c == '\n')
                     spaced += "   \n\n";
             }
             return spaced;
         }(), 2},
        {"no step covers half of the increases", nested("  ", 1, 6) + nested("   ", 1, 6) +
                                                     nested("    ", 1, 6), 8},
        {"a tie goes to the smaller", nested("    ", 1, 6) + nested("  ", 1, 6), 2},
        {"tabs and a space that aligns, as a mend leaves them, step by 8",
         nested("\t", 3, 4) + nested("\t ", 3, 4) + nested(" ", 2, 10), 8},
        {"the first 10 000 lines tell the step", nested("    ", 1, 5000) + nested("  ", 1, 8000), 4},
        {"increases of one column or of more than eight are no step",
         nested(" ", 3, 6) + nested("          ", 1, 10) + nested("    ", 3, 4), 4},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(stepOf(c.text), c.step) << c.what;
}

// Lines that begin inside a block comment or a literal across lines are no lines of code:
// their leading blanks say nothing of the nesting.
TEST(IndentStep, PassesOverLinesInsideCommentsAndLiterals)
{
    std::string comment = "/*\n";
    std::string literal = "s = \"a\n";
    for (int i = 0; i < 12; ++i) {
        comment += "   * three\n      six\n";
        literal += "   three\n      six\n";
    }
    comment += "*/\n";
    literal += "\";\n";
    const std::string code = nested("    ", 3, 4);
    EXPECT_EQ(stepOf(comment + code), 4);
    EXPECT_EQ(stepOf(literal + code), 4);
    // Without them, the same lines are code, and their step wins.
    EXPECT_EQ(stepOf(comment.substr(3) + code), 3);
}

// The text as --fix without --tab-width mends it: with its own step.
std::string mendedByItsOwnStep(const std::string& text)
{
    loadText(text);
    bool changed = false;
    std::string whyNot;
    std::string left;
    EXPECT_TRUE(mendText(0, changed, whyNot, left)) << whyNot;
    const std::string mended = bufferText();
    unloadText();
    return mended;
}

// Each level becomes one tab: spaces by the step, and a tab, 8 columns, by as many levels as
// it holds, a remainder as one space.
TEST(IndentStep, MendsOneTabALevel)
{
    EXPECT_EQ(mendedByItsOwnStep(nested("    ", 3, 4)), nested("\t", 3, 4));
    EXPECT_EQ(mendedByItsOwnStep(nested("  ", 3, 4) + "\tx;\n   y;\n"),
              nested("\t", 3, 4) + "\t\t\t\tx;\n\t y;\n");
    // A text stepping by 8 keeps its tabs.
    EXPECT_EQ(mendedByItsOwnStep(nested("\t", 3, 4)), nested("\t", 3, 4));
}

}  // namespace

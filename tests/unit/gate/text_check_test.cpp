/*
 * Runs checkText and mendTextAsEdits over tables of small texts, and compares the problems and
 * edits field by field with the expected ones. Each table feeds a parameterized test, whose case
 * names caseName makes from the rows' descriptions. Both of these tests also require the shared
 * srcContext to hold no buffer after the call. Plain tests cover messages, causes, the reason for
 * a text left unmended, and the edit between two unlike texts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "src_context.h"
#include "text_check.h"
#include "text_edits.h"

namespace {

using namespace std::string_view_literals;

// googletest takes only letters, digits and underscores in these names and wants them unique
// within a suite, so two descriptions in one table must not differ in punctuation alone. The cast
// is needed because isalnum is undefined for a negative char.
std::string caseName(const char* what)
{
    std::string name;
    for (const char* p = what; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
    return name;
}

struct Found {
    RuleId rule;
    int32_t offset;
    int32_t line;
    int32_t column;
};

struct CheckCase {
    const char* what;
    // A view, so that a row written with the sv suffix keeps what follows a NUL; a plain literal
    // would end there.
    std::string_view text;
    const char* name;
    std::vector<Found> found;
};

// Offsets are those of the text as given, lines and columns those --check prints: a CR ends no
// line, and past a NUL every place is on the last line.
const CheckCase kCheckCases[] = {
    {"a clean text", "int a;\n", "a.c", {}},
    {"two rules on two lines",
     "int  b;\nx; \n",
     "a.c",
     {{RuleId::doubleSpace, 3, 1, 4}, {RuleId::trailingBlank, 11, 2, 4}}},
    {"a carriage return and a NUL",
     "int  b; \r\nx\0y  z\n"sv,
     nullptr,
     {{RuleId::doubleSpace, 3, 1, 4},
      {RuleId::invalidCharacter, 8, 1, 9},
      {RuleId::invalidCharacter, 11, 2, 2}}},
    {"a literal's rule", "f(\"\");\n", "a.c", {{RuleId::emptyDoubleQuoted, 3, 1, 4}}},
    {"a line comment's refusal", "x; // a */ b\n", "a.c", {{RuleId::commentEndsEarly, 3, 1, 4}}},
    {"an empty text", "", "a.c", {{RuleId::emptyFile, 0, 1, 1}}},
    {"a name with no dot", "int a;\n", "Makefile", {{RuleId::unreadableFile, 0, 1, 1}}},
    {"no name: the content alone", "int a;\n", nullptr, {}},
};

class CheckText : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckText, FindsWhatTheCheckReports)
{
    const CheckCase& c = GetParam();
    const std::vector<FoundProblem> problems = checkText(c.text, c.name, {});
    // Asserted rather than expected, because the loop indexes both lists with one count.
    ASSERT_EQ(problems.size(), c.found.size());
    for (size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].rule, c.found[i].rule) << i;
        EXPECT_EQ(problems[i].offset, c.found[i].offset) << i;
        EXPECT_EQ(problems[i].line, c.found[i].line) << i;
        EXPECT_EQ(problems[i].column, c.found[i].column) << i;
    }
    // Nothing of the text stays in the record.
    EXPECT_EQ(srcContext.buffer, nullptr);
    EXPECT_EQ(srcContext.srcPath, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckText, testing::ValuesIn(kCheckCases),
                         [](const auto& test) { return caseName(test.param.what); });

// The fixture's name can be used again here, since the instantiated suite is called
// Cases/CheckText.
TEST(CheckText, GivesTheMessageAndTheCauseOfARefusal)
{
    const std::vector<FoundProblem> spaces = checkText("int  b;\n", "a.c", {});
    ASSERT_EQ(spaces.size(), 1u);
    EXPECT_EQ(spaces[0].message, pinned::kTwoSpaces);
    EXPECT_EQ(spaces[0].cause, nullptr);
    const std::vector<FoundProblem> empty = checkText("", "a.c", {});
    ASSERT_EQ(empty.size(), 1u);
    // Compares the characters, not the pointers.
    EXPECT_STREQ(empty[0].cause, kEmptyTextCause);
    const std::vector<FoundProblem> nameless = checkText("int a;\n", "Makefile", {});
    ASSERT_EQ(nameless.size(), 1u);
    EXPECT_EQ(nameless[0].message, "readSrcFile(): there is no dot in source file's path.");
}

struct MendCase {
    const char* what;
    std::string_view text;
    std::string_view mended;
    // In ascending order, with offsets into the text as given: in the "blanks" row the edit at 4
    // removes a character, yet the next still says 7, not 6.
    std::vector<TextEdit> edits;
};

const MendCase kMendCases[] = {
    {"nothing to mend", "int a;\n", "int a;\n", {}},
    {"blanks", "int  b; \n", "int b;\n", {{4, 1, ""}, {7, 1, ""}}},
    {"line ends and marks",
     "\xEF\xBB\xBF  int  b; \r\n\tx;\x1a",
     " int b;\n\tx;",
     {{0, 3, ""}, {4, 1, ""}, {9, 1, ""}, {12, 2, ""}, {18, 1, ""}}},
    {"leading blanks as tabs", "f()\n{\n        x;\n}\n", "f()\n{\n\tx;\n}\n", {{6, 8, "\t"}}},
    {"a NUL: not mended", "int  a;\0\n"sv, "int  a;\0\n"sv, {}},
};

class MendAsEdits : public testing::TestWithParam<MendCase> {};

TEST_P(MendAsEdits, GivesTheMendAndItsSmallestEdits)
{
    const MendCase& c = GetParam();
    const TextMends mends = mendTextAsEdits(c.text, "a.c", {});
    EXPECT_EQ(mends.mended, c.mended);
    ASSERT_EQ(mends.edits.size(), c.edits.size());
    for (size_t i = 0; i < c.edits.size(); ++i) {
        EXPECT_EQ(mends.edits[i].offset, c.edits[i].offset) << i;
        EXPECT_EQ(mends.edits[i].length, c.edits[i].length) << i;
        EXPECT_EQ(mends.edits[i].replacement, c.edits[i].replacement) << i;
    }
    // Ties the two results together: a wrong expected edit in the table can't pass if it doesn't
    // rebuild the mended text.
    EXPECT_EQ(applyEdits(c.text, mends.edits), mends.mended);
    EXPECT_EQ(srcContext.buffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MendAsEdits, testing::ValuesIn(kMendCases),
                         [](const auto& test) { return caseName(test.param.what); });

TEST(MendAsEdits, SaysWhyATextWasNotMended)
{
    const TextMends mends = mendTextAsEdits("int  a;\0\n"sv, "a.c", {});
    // The table shows this text coming back unchanged and without edits, just like one with
    // nothing to mend, so the reason has to tell the two apart.
    EXPECT_FALSE(mends.whyNot.empty());
}

TEST(EditsBetween, TakesTextsNotSoRelatedAsOneEdit)
{
    // Only the letter at offset 4 differs, yet the one edit spans all 7 characters.
    const std::vector<TextEdit> edits = editsBetween("int a;\n", "int b;\n");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].offset, 0);
    EXPECT_EQ(edits[0].length, 7);
    EXPECT_EQ(edits[0].replacement, "int b;\n");
}

}  // namespace

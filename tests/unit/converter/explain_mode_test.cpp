#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_notes.h"
#include "explain_mode.h"
#include "messages.h"
#include "rules.h"

namespace {

std::string codeOf(size_t rule)
{
    return rule == kNoRule ? "(none)" : kRules[rule].code;
}

}  // namespace

// Each kind of text gets its notes, and a text of none, a NUL here and there included, none.
TEST(ContentNotes, NameTheKindOfText)
{
    using pinned::kByteOrderMarkNote;
    using pinned::kCrLfNote;
    using pinned::kLoneCrNote;
    using pinned::kUtf16Note;
    const struct {
        std::string text;
        std::vector<std::string> notes;
    } rows[] = {
        {"x;\n", {}},
        {"int a;\r\nint b;\r\n", {kCrLfNote}},
        {"a\rb\n", {kLoneCrNote}},
        {"x;\r", {kLoneCrNote}},
        {"a\r\nb\rc\n", {kCrLfNote, kLoneCrNote}},
        {"\xef\xbb\xbfx;\r\n", {kCrLfNote, kByteOrderMarkNote}},
        {"x\xef\xbb\xbf;\n", {}},
        {std::string("\xff\xfex\0;\0\r\0\n\0", 10), {kUtf16Note}},
        {std::string("\xfe\xff\0x\0;", 6), {kUtf16Note}},
        {std::string("x\0;\0\n\0", 6), {kUtf16Note}},
        {std::string("\0x\0;\0\n", 6), {kUtf16Note}},
        // One NUL in ASCII text, and NULs on both sides, are no UTF-16.
        {std::string("x;\0\n", 4), {}},
        {std::string("a\0\0\0b\0", 6), {}},
        // Three in four of every other byte NUL, a character outside Latin-1 the fourth.
        {std::string("a\0b\0c\0\x10\x20", 8), {kUtf16Note}},
        {std::string("a\0b\0c\x20\x10\x20", 8), {}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> notes;
        for (const char* note : contentNotes(row.text))
            notes.emplace_back(note);
        EXPECT_EQ(notes, row.notes) << testing::PrintToString(row.text);
    }
}

// An example shows every byte it holds: invisible ones, and a blank that ends a line, escaped.
TEST(ShownExample, EscapesWhatCannotBeSeen)
{
    const struct {
        const char* text;
        const char* shown;
    } rows[] = {
        {"int a;\n", "    int a;\n"},
        {"int a; \n", "    int a;\\x20\n"},
        {"\ta\tb\t\n", "    \ta\tb\\x09\n"},
        {"x;\r\n", "    x;\\x0d\n"},
        {"s = \"caf\xc3\xa9\";\n", "    s = \"caf\\xc3\\xa9\";\n"},
        {"a\nb\n", "    a\n    b\n"},
        {"a", "    a\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shownExample(row.text), row.shown) << row.text;
}

// A rule is named by its code or its name in any case; a word near one gets it as a hint.
TEST(NearestRule, NamesTheRuleMeant)
{
    const struct {
        const char* word;
        const char* named;
        const char* nearest;
    } rows[] = {
        {"Q103", "Q103", "Q103"},
        {"q103", "Q103", "Q103"},
        {"TRAILING-BLANK", "Q103", "Q103"},
        {"trailng-blank", "(none)", "Q103"},
        {"double-spaces", "(none)", "Q104"},
        {"Q1033", "(none)", "Q103"},
        {"Q103 ", "(none)", "Q103"},
        {"unreadable", "(none)", "Q001"},
        {"frobnicate", "(none)", "(none)"},
        {"", "(none)", "(none)"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(codeOf(ruleNamed(row.word)), row.named) << row.word;
        EXPECT_EQ(codeOf(nearestRule(row.word)), row.nearest) << row.word;
    }
}

// What --explain prints fits a terminal of 80 columns, and says whether --fix mends the rule.
TEST(RuleExplanation, FitsTheScreenAndSaysWhetherFixMends)
{
    for (const Rule& rule : kRules) {
        const std::string text = ruleExplanation(rule);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            size_t columns = 0;
            for (size_t i = start; i < end; ++i)
                columns = text[i] == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
            EXPECT_LE(columns, 78u) << rule.code << ": " << text.substr(start, end - start);
        }
        EXPECT_EQ(text.rfind(std::string(rule.code) + " " + rule.name + ": ", 0), 0u) << text;
        const std::string mends = "\nquillet --fix mends this.\n";
        EXPECT_EQ(text.ends_with(mends), rule.mended) << text;
    }
}

/*
 * Holds the rules for quoted literals against two tables: texts that must be refused, each with
 * the place and message of the refusal, and texts that must pass. The first test gives each
 * refusal row to expectRefusal, the second runs runChecks on each accepted text, and the third
 * hands both tables to one shift check. The accepted texts go through the shared srcContext, so
 * each is loaded, checked, inspected and unloaded before the next one is loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "check_rows.h"
#include "messages.h"
#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

namespace {

const std::string& kDoubleEmpty = pinned::kEmptyDouble;
const std::string& kDoublePosition = pinned::kDoubleFirst;
const std::string& kDoubleBefore = pinned::kBeforeDouble;
const std::string& kDoubleAfter = pinned::kAfterDouble;
const std::string& kDoubleUnclosed = pinned::kUnclosedDouble;

// Puts the character code of the refused escape into the pinned message, so a row names the
// character after the backslash: 114 for r, 92 for a second backslash, 10 for a line feed.
std::string doubleBadEscape(int code)
{
    return pinned::filled(pinned::kBadDoubleEscape, code);
}

const std::string& kSingleEmpty = pinned::kEmptySingle;
const std::string& kSingleNonPrintable = pinned::kNonPrintableSingle;
const std::string& kSingleTooMany = pinned::kTooLongSingle;
const std::string& kSingleTwoInvalid = pinned::kTwoCharsSingle;
// Unlike its double-quoted counterpart, this message takes no character code, so both bad
// single-quoted escapes below expect the same text.
const std::string& kSingleBadEscape = pinned::kBadSingleEscape;
const std::string& kSinglePosition = pinned::kSingleFirst;
const std::string& kSingleBefore = pinned::kBeforeSingle;
const std::string& kSingleAfter = pinned::kAfterSingle;
const std::string& kSingleUnclosed = pinned::kUnclosedSingle;

// The two numbers are the offset from the start of the whole text, counted from 0, and the line,
// counted from 1. An empty literal and a bad character after a literal are reported at the closing
// quote, a bad double-quoted escape at its backslash, and the other faults at the opening quote.
// In x = "" the quotes stand at 4 and 5, so the row expects 5. Where a text breaks two rules, the
// row fixes which one is reported: '' at the text start is refused as empty, not for its position.
const Refusal kRefusals[] = {
    {"empty double-quoted", "x = \"\";\n", 5, 1, kDoubleEmpty},
    {"empty before position", "\"\";", 1, 1, kDoubleEmpty},
    {"escaped r", "x = \"a\\rb\";", 6, 1, doubleBadEscape(114)},
    {"two backslashes", "f(\"\\\\\");", 3, 1, doubleBadEscape(92)},
    {"escaped 0 on the literal's second line", "f(\"a\nb\\0\");", 6, 2, doubleBadEscape(48)},
    {"escaped single quote", "f(\"\\'\");", 3, 1, doubleBadEscape(39)},
    {"escaped newline", "f(\"a\\\nb\");", 4, 1, doubleBadEscape(10)},
    {"escape before position", "\"\\r\";", 1, 1, doubleBadEscape(114)},
    {"escaped r past a block of the literal",
     "x = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\\r\";", 75, 1, doubleBadEscape(114)},
    {"double-quoted at the text start", "\"a\";", 0, 1, kDoublePosition},
    {"double-quoted after an equals sign", "x =\"a\";", 3, 1, kDoubleBefore},
    {"double-quoted at a line start", "f(\n\"a\");", 3, 2, kDoubleBefore},
    {"double-quoted after a comma", "f(a,\"b\");", 4, 1, kDoubleBefore},
    {"double-quoted before a plus", "x = \"a\"+b;", 6, 1, kDoubleAfter},
    {"double-quoted before a colon", "case \"a\":", 7, 1, kDoubleAfter},
    {"double-quoted before a tab", "x = \"a\"\t;", 6, 1, kDoubleAfter},
    {"double-quoted closing the text", "x = \"a\"", 6, 1, kDoubleAfter},
    {"two double-quoted in a row", "f(\"a\"\"b\");", 4, 1, kDoubleAfter},
    {"after rule at the closing quote's line", "f(\"a\nb\"c);", 6, 2, kDoubleAfter},
    {"double-quoted never closed", "x;\nf(\"abc);\n", 5, 2, kDoubleUnclosed},
    {"double-quoted fault after a single-quoted one", "c = 'ab';\nf(\"\");", 13, 2, kDoubleEmpty},
    {"empty single-quoted", "c = '';", 5, 1, kSingleEmpty},
    {"empty single-quoted before position", "'';", 1, 1, kSingleEmpty},
    {"single-quoted tab", "c = '\t';", 4, 1, kSingleNonPrintable},
    {"single-quoted newline", "c = '\n';", 4, 1, kSingleNonPrintable},
    {"three characters", "c = 'abc';", 4, 1, kSingleTooMany},
    {"letter, newline, letter", "c = 'a\nb';", 4, 1, kSingleTooMany},
    {"two plain characters", "c = 'ab';", 4, 1, kSingleTwoInvalid},
    {"two spaces are not blanks inside the quotes", "c = '  ';", 4, 1, kSingleTwoInvalid},
    {"letter and newline", "c = 'a\n';", 4, 1, kSingleTwoInvalid},
    {"escaped double quote", "c = '\\\"';", 4, 1, kSingleBadEscape},
    {"escaped a", "c = '\\a';", 4, 1, kSingleBadEscape},
    {"single-quoted at the text start", "'a';", 0, 1, kSinglePosition},
    {"length before position", "'ab';", 0, 1, kSingleTwoInvalid},
    {"single-quoted after an equals sign", "c ='a';", 3, 1, kSingleBefore},
    {"single-quoted at a line start", "f(\n'a');", 3, 2, kSingleBefore},
    {"single-quoted before a newline", "c = 'a'\n", 6, 1, kSingleAfter},
    {"single-quoted closing the text", "c = 'a'", 6, 1, kSingleAfter},
    {"single-quoted before a tab", "c = 'a'\t;", 6, 1, kSingleAfter},
    {"lone backslash never closes", "c = '\\';", 4, 1, kSingleUnclosed},
    {"single-quoted never closed", "x;\nc = 'a;\n", 7, 2, kSingleUnclosed},
};

// The two kinds differ, so a row for one does not cover the other. A colon may follow 'a' but not
// "a", a newline may follow "a" but not 'a', and a newline may stand inside double quotes only.
// The escape \r passes in single quotes and is refused in double ones. Quotes inside comments are
// not checked.
const std::string_view kAccepted[] = {
    "f(\"a\", 'b');\n",
    "x = \"a\\\"b\\n\\t\";\n",
    "c = '\\'';\nd = '\\0';\ne = '\\\\';\nf = '\\n';\ng = '\\r';\nh = '\\t';\n",
    "switch (c) {\ncase 'a':\n\tbreak;\n}\n",
    "x = {\"a\"};\n",
    "f(\"a\" \"b\");\n",
    "x = \"a\nb\";\n",
    "c = ' ';\nd = '\"';\n",
    "x = \"it's\";\n",
    "/* \"\" '' */\n// \"\n",
    "x = \"a\"\n",
    "\tf(\"a\");\n",
    "x = (\"a//b\");\n",
    // Each character accepted before a literal and after it, for both kinds.
    "x =\t\"a\";\n",
    "f(\"a\", \"b\");\n",
    "x = {\"a\"};\n",
    "x = \"a\" ;\n",
    "x = \"a\"\n;\n",
    "c =\t'a';\n",
    "f('a', 'b');\n",
    "x = {'a'};\n",
    "if (c == 'a' && d)\n",
    "switch (c) {\ncase 'a':\n}\n",
};

}  // namespace

TEST(QuoteChecks, RefuseEachRuleAtItsCharacter)
{
    for (const Refusal& row : kRefusals)
        expectRefusal(row);
}

TEST(QuoteChecks, AcceptedLiteralsPassEveryCheck)
{
    // Passing also means leaving no trace: the cursor is back at the buffer's start, consStart is
    // null and the text is unchanged. These are read before unloadText, while the text is still
    // loaded.
    for (const std::string_view text : kAccepted) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        loadText(text);
        const AbortReport report = runCapturing(runChecks);
        EXPECT_FALSE(report.aborted) << report.out;
        EXPECT_EQ(srcContext.cursor, srcContext.buffer);
        EXPECT_EQ(srcContext.consStart, nullptr);
        EXPECT_EQ(bufferText(), text);
        unloadText();
    }
}

TEST(QuoteChecks, VerdictsHoldWhereverTheTextFallsInTheBlocks)
{
    // Takes both tables whole, so a row added to either is tried at the shifts too.
    expectSameVerdictsAtEveryShift(kRefusals, kAccepted);
}

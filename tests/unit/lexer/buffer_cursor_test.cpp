/*
 * Drives bcLocatePos() over short texts and checks how it classifies each character as code,
 * comment or quoted literal. loadText() fills the global srcContext, bcRewind() resets the cursor
 * and construct state, and walkText() calls bcLocatePos() once per character, recording the
 * results as two strings. These are compared with a hand-written table and, on random texts, with
 * mapByTheRules(), a second classifier working from the text alone. Other tests cover what a walk
 * leaves in srcContext and the aborts on misuse. Construct state carries over from call to call,
 * so a new pass has to start with a rewind.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pipeline.h"
#include "random_texts.h"
#include "src_context.h"
#include "test_support.h"

namespace {

struct Walk {
    std::string map;   // the construct number of every character
    std::string ends;  // '|' under each character on which consEnd is set, '.' elsewhere

    // Lets a second walk over the same text be compared with the first.
    bool operator==(const Walk&) const = default;
};

// Walks the loaded text in the driving order and checks the invariants after
// every call. It does not rewind at the end, so the last state stays visible.
Walk walkText()
{
    Walk walk;
    // Where the current construct began by this walk's own reckoning, to hold consStart against.
    const char* runStart = nullptr;
    bcRewind();
    for (; *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePos();
        const char number = static_cast<char>('0' + srcContext.langCons);
        // A change of number is not enough to see an opener: in "a""b" all six characters are 3,
        // and only the '|' under the third shows that the fourth starts a new literal.
        const bool opens = number != '0' &&
                           (walk.map.empty() || walk.map.back() != number || walk.ends.back() == '|');
        if (opens)
            runStart = srcContext.cursor;
        walk.map += number;
        walk.ends += srcContext.consEnd == nullptr ? '.' : '|';

        const size_t at = walk.map.size() - 1;
        EXPECT_EQ(srcContext.langCons == LC_CODE, srcContext.consStart == nullptr) << "at " << at;
        // consEnd may point only at the character just classified, so a closing mark left from an
        // earlier call must be gone by now.
        if (srcContext.consEnd != nullptr) {
            EXPECT_EQ(srcContext.consEnd, srcContext.cursor) << "at " << at;
        }
        if (srcContext.langCons != LC_CODE) {
            EXPECT_EQ(srcContext.consStart, runStart) << "consStart at " << at;
        }
    }
    return walk;
}

struct MapCase {
    const char* name;
    std::string_view text;
    const char* map;
    const char* ends;
};

// A closing character still carries its construct's number, so code resumes one character later. A
// line comment includes its newline: "// a", a newline and "b" give five 1s, then 0.
const MapCase kMapCases[] = {
    {"plain code", "x = 1;", "000000", "......"},
    {"line comment closes at its newline", "// a\nb", "111110", "....|."},
    {"slash slash star is a line comment", "//*", "111", "..."},
    {"two comment lines are two comments", "//a\n//b\n", "11111111", "...|...|"},
    {"slash star slash does not close", "/*/ x */", "22222222", ".......|"},
    {"shortest block comment", "/**/", "2222", "...|"},
    {"slashes inside a block comment", "/*//*/", "222222", ".....|"},
    {"stars before the closing slash", "/* **/", "222222", ".....|"},
    {"quote after one backslash is escaped", "\"a\\\"b\"", "333333", ".....|"},
    {"quote after two backslashes closes", "\"a\\\\\"b", "333330", "....|."},
    {"quote after three backslashes is escaped", "\"a\\\\\\\"b\"", "33333333", ".......|"},
    {"single quote after one backslash", "'\\''", "4444", "...|"},
    {"single quote after two backslashes", "'\\\\'x", "44440", "...|."},
    {"single quote after three backslashes", "'\\\\\\''", "444444", ".....|"},
    {"lone backslash escapes the closing quote", "\"\\\"", "333", "..."},
    {"literal right after a literal", "\"a\"\"b\"", "333333", "..|..|"},
    {"literal across lines", "\"a\nb\" x", "3333300", "....|.."},
    {"other quote inside a literal", "\"it's\" '\"'", "3333330444", ".....|...|"},
    {"comment openers inside a literal", "\"// /*\"", "3333333", "......|"},
    {"quotes inside a block comment", "/* \"a' */ b", "22222222200", "........|.."},
    {"quote inside a line comment", "// \"a", "11111", "....."},
    {"single-quoted literal on the first character", "'a'", "444", "..|"},
    {"line comment right after a literal", "\"a\"//b", "333111", "..|..."},
    {"literal right after a line comment", "//a\n'b'", "1111444", "...|..|"},
    {"literal right after a block comment", "/**/\"a\"", "2222333", "...|..|"},
    {"slash as the last character", "x /", "000", "..."},
    {"slash before a newline", "/\n/", "000", "..."},
    {"star slash in code", "a */ b", "000000", "......"},
    {"line comment open at the end", "x // a", "001111", "......"},
    {"block comment open at the end", "/* a", "2222", "...."},
    {"double-quoted literal open at the end", "x \"ab", "00333", "....."},
    {"single-quoted literal open at the end", "'a", "44", ".."},
    {"empty text", "", "", ""},
};

// The construct number of every character by the rules of the language, written from
// them and from nothing of the cursor's: "//" to its line feed, "/*" to the first "*/"
// whose asterisk is not the opener's, a quote to the next of its kind after an even run
// of backslashes; each opener tested in plain code in that order.
std::string mapByTheRules(const std::string& text)
{
    std::string map;
    char state = '0';
    // Index of the opener. It is also set on plain code, but read only inside a construct.
    size_t open = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (state == '0') {
            // The last character has no successor; the NUL matches neither / nor *, so a final
            // slash stays code.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (c == '/' && next == '/')
                state = '1';
            else if (c == '/' && next == '*')
                state = '2';
            else if (c == '"')
                state = '3';
            else if (c == '\'')
                state = '4';
            open = i;
            map += state;
            // The opener must not reach the closing tests: a quote equals text[open] and would
            // close itself at once.
            continue;
        }
        // Recorded before the state changes, so that the closer counts as part of its construct.
        map += state;
        bool closes = false;
        if (state == '1') {
            closes = c == '\n';
        } else if (state == '2') {
            closes = c == '/' && text[i - 1] == '*' && i >= open + 3;
        } else if (c == text[open]) {
            // Counts back from the quote and stops at the opener, so the index never falls below
            // open. In "a\\" the run is two and the last quote closes; after a single backslash it
            // would be escaped.
            size_t backslashes = 0;
            while (i - 1 - backslashes > open && text[i - 1 - backslashes] == '\\')
                ++backslashes;
            closes = backslashes % 2 == 0;
        }
        if (closes)
            state = '0';
    }
    return map;
}

}  // namespace

TEST(BcLocatePos, ClassifiesEveryCharacter)
{
    for (const MapCase& row : kMapCases) {
        SCOPED_TRACE(row.name);
        loadText(row.text);
        const Walk walk = walkText();
        EXPECT_EQ(walk.map, row.map);
        EXPECT_EQ(walk.ends, row.ends);
        unloadText();
    }
}

// Running out of text inside a construct is no error for bcLocatePos(): consEnd just stays null.
TEST(BcLocatePos, OpenConstructKeepsItsStateAtTheEnd)
{
    loadText("x /* a");
    walkText();
    EXPECT_EQ(srcContext.langCons, LC_BLOCK_COMMENT);
    EXPECT_EQ(srcContext.consStart, srcContext.buffer + 2);
    EXPECT_EQ(srcContext.consEnd, nullptr);
    unloadText();
}

TEST(BcLocatePos, ConstructClosingOnTheLastCharacterLeavesNothingForTheNextPass)
{
    for (const std::string_view text : {"x; // a\n", "x = \"a\"", "/**/"}) {
        SCOPED_TRACE(text);
        loadText(text);
        const Walk first = walkText();
        // A closed construct is dropped by the call for the next character. Here there is none, so
        // it stays in srcContext until bcRewind() clears it.
        EXPECT_NE(srcContext.langCons, LC_CODE);
        EXPECT_EQ(srcContext.consEnd, srcContext.buffer + text.size() - 1);

        bcRewind();
        EXPECT_EQ(srcContext.langCons, LC_CODE);
        EXPECT_EQ(srcContext.consStart, nullptr);
        EXPECT_EQ(srcContext.consEnd, nullptr);
        EXPECT_EQ(walkText(), first);
        unloadText();
    }
}

TEST(BcLocatePos, NeverMovesTheCursor)
{
    loadText("a /* b */ \"c\" // d\n'e'");
    bcRewind();
    // The loop steps its own pointer and sets the cursor from it, so a cursor moved by the call
    // shows as a difference.
    for (char* at = srcContext.buffer; *at != '\0'; ++at) {
        srcContext.cursor = at;
        bcLocatePos();
        EXPECT_EQ(srcContext.cursor, at);
    }
    unloadText();
}

TEST(BcLocatePos, SecondCallOnAnOpenerFails)
{
    const struct {
        std::string_view text;
        // Offset of the construct's first character, where the call is repeated.
        int opener;
        int line;
        const char* message;
    } rows[] = {
        {"x;\n\"a\";", 3, 2, "bcLocatePos(): invalid cursor position in a quoted string."},
        {"x;\n'a';", 3, 2, "bcLocatePos(): invalid cursor position in a quoted string."},
        {"// a", 0, 1, "bcLocatePos(): invalid cursor position in a single-line comment."},
        {"x;\n\n/* a */", 4, 3, "bcLocatePos(): invalid cursor position in a multi-line comment."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        loadText(row.text);
        const AbortReport report = runCapturing([&] {
            bcRewind();
            // Classifies everything before the opener once, in order.
            for (; srcContext.cursor < srcContext.buffer + row.opener; ++srcContext.cursor)
                bcLocatePos();
            bcLocatePos();
            // The call above opened the construct here, so consStart equals the cursor; a further
            // call inside a construct needs the cursor past its start.
            bcLocatePos();
        });
        EXPECT_TRUE(report.aborted);
        EXPECT_EQ(report.out, fileReport(1, "t.cpp", row.line, row.message));
        EXPECT_EQ(report.err, "");
        unloadText();
    }
}

TEST(BcLocatePos, RestartWithoutRewindInsideAConstructFails)
{
    loadText("x;\n/* a");
    const AbortReport report = runCapturing([] {
        walkText();
        // The walk ended inside the comment that starts at offset 3, and offset 0 lies before it.
        // The report gives the cursor's line, hence 1 and not 2.
        srcContext.cursor = srcContext.buffer;
        bcLocatePos();
    });
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.out, fileReport(1, "t.cpp", 1,
                                     "bcLocatePos(): invalid cursor position in a multi-line comment."));
    unloadText();
}

// The cursor on random texts, dense in every opener and closer of its table, classifies
// as the rules do: a construct added to the table, or an entry of it gone wrong, shows
// here until this model learns it.
TEST(BcLocatePos, ClassifiesRandomTextsAsTheRulesDo)
{
    forRandomTexts(5, [](const std::string& text) {
        loadText(text);
        // Only the numbers are compared, as the model yields no ends; walkText() still checks the
        // pointers on each text.
        EXPECT_EQ(walkText().map, mapByTheRules(text));
        unloadText();
    });
}

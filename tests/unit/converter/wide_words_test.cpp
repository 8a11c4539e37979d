/*
 * Holds the wide-character helpers to tables of input and expected result: command lines split
 * into words, UTF-16 and UTF-8 converted both ways, names matched against wildcards, and paths
 * checked for reserved device names. The tests share no state and can run in any order. Rows are
 * compared with EXPECT, so a wrong one is reported with its own text and the rest still run. Wide
 * text is printed through toUtf8, so those messages depend on that conversion working.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wide_words.h"

namespace {

struct SplitRow {
    std::u16string line;  // the whole command line, program name first
    std::vector<std::u16string> words;
    // One flag per word, true where a * or ? stands outside quotes in the last part of the path:
    // *\x.c gives false, "dir"\*.c gives true.
    std::vector<bool> wildcards;
};

}  // namespace

TEST(WideWords, SplitsAsTheCRuntime)
{
    // Backslashes are special only before a quote: each pair there gives one, and an odd one makes
    // the quote literal, so a\\\"b gives a\"b while a\\b\c is kept whole.
    const SplitRow rows[] = {
        {u"quillet a.c b.c", {u"a.c", u"b.c"}, {false, false}},
        {u"quillet", {}, {}},
        {u"quillet  \t a.c\t\tb.c  ", {u"a.c", u"b.c"}, {false, false}},
        {u"\"C:\\Program Files\\quillet.exe\" a.c", {u"a.c"}, {false}},
        {u"\"C:\\a b\\q.exe\"x.c", {u"x.c"}, {false}},
        {u"C:\\bin\\quillet.exe \"my file.c\"", {u"my file.c"}, {false}},
        {u"q \"\" a.c \"\"", {u"", u"a.c", u""}, {false, false, false}},
        {u"q a\"\"b", {u"ab"}, {false}},
        {u"q \"a\"\"b\" c", {u"a\"b", u"c"}, {false, false}},
        {u"q \"a\"\"\"", {u"a\""}, {false}},
        {u"q a\\\\b\\c", {u"a\\\\b\\c"}, {false}},
        {u"q a\\\"b", {u"a\"b"}, {false}},
        {u"q a\\\\\"b c\"", {u"a\\b c"}, {false}},
        {u"q a\\\\\\\"b", {u"a\\\"b"}, {false}},
        {u"q \"a b\\\\\" c", {u"a b\\", u"c"}, {false, false}},
        {u"q dir\\ x", {u"dir\\", u"x"}, {false, false}},
        {u"q \"tab\there\"", {u"tab\there"}, {false}},
        {u"q \"open to the end", {u"open to the end"}, {false}},
        {u"q *.c src\\*.cpp \"*.c\" \"src\\*\".c", {u"*.c", u"src\\*.cpp", u"*.c", u"src\\*.c"},
         {true, true, false, false}},
        {u"q a?.c *\\x.c src/*.h \"dir\"\\*.c", {u"a?.c", u"*\\x.c", u"src/*.h", u"dir\\*.c"},
         {true, false, true, true}},
        {u"q /? --check", {u"/?", u"--check"}, {true, false}},
    };
    for (const SplitRow& row : rows) {
        const std::vector<SplitWord> words = splitCommandLine(row.line);
        std::vector<std::u16string> texts;
        std::vector<bool> wildcards;
        for (const SplitWord& word : words) {
            texts.push_back(word.text);
            wildcards.push_back(word.wildcard);
        }
        EXPECT_EQ(texts, row.words) << toUtf8(row.line);
        EXPECT_EQ(wildcards, row.wildcards) << toUtf8(row.line);
    }
}

TEST(WideWords, ConvertsBetweenUtf16AndUtf8)
{
    const std::u16string wide = u"a\u00e9\u65e5\U0001F600z";
    const std::string narrow = "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80z";
    EXPECT_EQ(toUtf8(wide), narrow);
    EXPECT_EQ(toUtf16(narrow), wide);
    // This counts units, not characters: U+1F600 takes a surrogate pair, so the five characters
    // make six units.
    EXPECT_EQ(utf16Units(narrow), wide.size());
    EXPECT_EQ(utf16Units("plain.c"), 7u);
    // An unpaired surrogate, and bytes that begin no valid sequence, each become U+FFFD.
    EXPECT_EQ(toUtf8(std::u16string(1, u'\xd800') + u"x"), "\xef\xbf\xbdx");
    EXPECT_EQ(toUtf16("\xff\xc0\x80\xed\xa0\x80."), u"\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd.");
    // A sequence cut short is replaced byte by byte, so two bytes of an unfinished three give two
    // marks.
    EXPECT_EQ(toUtf16("\xe6\x97"), u"\ufffd\ufffd");
}

TEST(WideWords, MatchesWildcardsOnWholeNames)
{
    struct Row {
        std::u16string pattern;
        std::u16string name;
        bool matches;
    };
    const Row rows[] = {
        {u"*.C", u"A.C", true},         {u"*.C", u"A.CPP", false},
        {u"*.CPP", u"MOD.CPPM", false}, {u"*.CPP", u"MOD~1.CPP", true},
        {u"A?.C", u"AB.C", true},       {u"A?.C", u"A.C", false},
        {u"*", u"", true},              {u"*A*B*", u"XAXXBX", true},
        {u"*A*B", u"XAXXBX", false},    {u"**.C", u".C", true},
        {u"?", u"", false},             {u"X", u"X", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(matchesWildcard(row.pattern, row.name), row.matches)
            << toUtf8(row.pattern) << " against " << toUtf8(row.name);
}

TEST(WideWords, NamesReservedDevices)
{
    // What decides is the last part of the path up to its first dot, in either case and without a
    // blank before that dot. The bytes after C2 are the superscript digits 1 to 3, which count as
    // plain digits do.
    for (const char* path : {"con.cpp", "CON", "aux.c", "Nul.x.c", "prn", "com1.c", "LPT9.h",
                             "src\\con.cpp", "src/aux.c", "C:nul.c", "con .c", "dir.d\\com5",
                             "COM\xC2\xB9.c", "com\xC2\xB2", "LPT\xC2\xB3.h", "lpt\xC2\xB9"})
        EXPECT_TRUE(namesReservedDevice(path)) << path;
    // The stem must match as a whole: com10 and a bare lpt are ordinary names, and so is a file in
    // a directory called con.
    for (const char* path : {"console.c", "icon.c", "com0.c", "com10.c", "lpt.c", "con\\x.c",
                             "auxi.c", "a.con", "", "comx.c", "nul_lc_map.txt",
                             "com\xC2\xB4.c", "com\xC2\xB9\xC2\xB9.c", "con\xC2\xB9.c", "com\xC2.c"})
        EXPECT_FALSE(namesReservedDevice(path)) << path;
}

/*
 * Checks the text of a baseline file, the names it gives to source paths, and the matching of
 * problems against recorded ones. Entries are written with baselineText, compared byte for byte
 * and read back through readBaseline in small chunks, so that a field or an escape may be cut
 * anywhere. The path rows carry their working directory and a Windows flag as data, so they do not
 * depend on the machine running them. Recorded problems are added first, closed with addingDone,
 * and then used up by queries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "baseline_file.h"
#include "baseline_paths.h"
#include "recorded_problems.h"

namespace {

// An entry whose fields the test owns.
struct Owned {
    int count;
    std::string code;
    std::string path;
    std::string text;

    bool operator==(const Owned&) const = default;
};

// Keeps order and duplicates, so that sorting and merging are left to baselineText.
std::vector<BaselineEntry> viewsOf(const std::vector<Owned>& entries)
{
    std::vector<BaselineEntry> views;
    for (const Owned& entry : entries)
        views.push_back({entry.count, entry.code, entry.path, entry.text});
    return views;
}

// Reads the text `chunk` bytes at a time; the entries, or the line at fault and why.
bool readText(const std::string& text, size_t chunk, std::vector<Owned>& entries, size_t& line,
              std::string& why)
{
    // Shared with the reader below, which moves it on with each call.
    size_t at = 0;
    const auto read = [&](char* into, size_t room) {
        // Never more than the caller's room, the chunk or what is left. Ten bytes in chunks of 4,
        // with room enough, come as 4, 4, 2 and then 0, which marks the end.
        const size_t bytes = std::min({room, chunk, text.size() - at});
        std::memcpy(into, text.data() + at, bytes);
        at += bytes;
        return bytes;
    };
    // Callers use one vector for several chunk sizes; without this the second pass would compare
    // the entries of both.
    entries.clear();
    const auto take = [&](const BaselineEntry& entry) {
        // Copied into strings of the test's own, so the list stays valid whatever the reader does
        // with its storage after the call.
        entries.push_back({entry.count, std::string(entry.code), std::string(entry.path),
                           std::string(entry.text)});
    };
    return readBaseline(read, take, line, why);
}

std::string identity(std::string_view name)
{
    return std::string(name);
}

std::string upperCase(std::string_view name)
{
    std::string upper(name);
    // Changes ASCII letters only, whatever the locale. It lets `C:\p` and `C:/P` count as the same
    // directory in the Windows rows.
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return upper;
}

struct FieldRow {
    std::string text;     // a LINE-TEXT
    std::string written;  // as the file holds it
};

}  // namespace

TEST(BaselineFile, FieldsAreQuotedOnlyWhereTheyMustBeAndReadBackWhole)
{
    // A quote inside a field needs no quoting, but one at its start does, as do control characters
    // and backslashes. Bytes above 0x7f and trailing blanks stay as they are. Control characters
    // without a short escape take three octal digits, so 0x1b is `\033`. The row with a NUL passes
    // its length, 3, because a plain literal would end after the `a`.
    const FieldRow rows[] = {
        {"x = 1; ", "x = 1; "},
        {"", ""},
        {"say(\"hi\");", "say(\"hi\");"},
        {"\"a\";", "\"\\\"a\\\";\""},
        {"\tint a;", "\"\\tint a;\""},
        {"f(\"\\q\");", "\"f(\\\"\\\\q\\\");\""},
        {"x;\r", "\"x;\\r\""},
        {std::string("a\0b", 3), "\"a\\000b\""},
        {"\x01\x1b\x7f\a\b\v\f", "\"\\001\\033\\177\\a\\b\\v\\f\""},
        {"caf\xc3\xa9 \xff;", "caf\xc3\xa9 \xff;"},
    };
    for (const FieldRow& row : rows) {
        const std::vector<Owned> entries = {{3, "Q103", "dir/a.c", row.text}};
        const std::string text = baselineText(viewsOf(entries));
        EXPECT_EQ(text, "quillet baseline 1\n3\tQ103\tdir/a.c\t" + row.written + "\n");
        std::vector<Owned> read;
        size_t line = 0;
        std::string why;
        // Chunks of one byte put a boundary inside every escape and between all fields; the last
        // size hands over the whole text at once.
        for (const size_t chunk : {size_t{1}, size_t{5}, text.size()}) {
            ASSERT_TRUE(readText(text, chunk, read, line, why)) << row.written << ": " << why;
            EXPECT_EQ(read, entries) << row.written << " in chunks of " << chunk;
        }
    }
}

TEST(BaselineFile, PathsAndCodesAreQuotedAsTextsAre)
{
    // The tab would part the field in two if written bare, and the backslash would be taken for an
    // escape; the plain text beside them stays unquoted.
    const std::vector<Owned> entries = {{1, "Q\t1", "a\\b.c", "x;"}};
    const std::string text = baselineText(viewsOf(entries));
    EXPECT_EQ(text, "quillet baseline 1\n1\t\"Q\\t1\"\t\"a\\\\b.c\"\tx;\n");
    std::vector<Owned> read;
    size_t line = 0;
    std::string why;
    ASSERT_TRUE(readText(text, 64, read, line, why)) << why;
    EXPECT_EQ(read, entries);
}

TEST(BaselineFile, EntriesAreSortedByPathCodeAndTextAndMergedWhenAlike)
{
    // Path decides first, then code, then text. The two alike entries of count 1 come out as one
    // of count 2. Texts compare as unsigned bytes: 'z' is 0x7a and comes before 0xe9, which as a
    // signed char would be negative and come first.
    const std::vector<Owned> entries = {
        {1, "Q104", "b.c", "y"}, {1, "Q103", "b.c", "y"}, {2, "Q103", "a.c", "z"},
        {1, "Q103", "b.c", "x"}, {1, "Q103", "b.c", "y"}, {1, "Q103", "a.c", "\xe9"},
    };
    EXPECT_EQ(baselineText(viewsOf(entries)),
              "quillet baseline 1\n"
              "2\tQ103\ta.c\tz\n"
              "1\tQ103\ta.c\t\xe9\n"
              "1\tQ103\tb.c\tx\n"
              "2\tQ103\tb.c\ty\n"
              "1\tQ104\tb.c\ty\n");
    // No entries still give the header line.
    EXPECT_EQ(baselineText({}), "quillet baseline 1\n");
}

TEST(BaselineFile, CrLfLineEndsAndAMissingLastLineFeedReadAsLf)
{
    // The first text ends in a blank, which must survive when the line end is removed.
    const std::vector<Owned> expected = {{1, "Q103", "a.c", "x "}, {2, "Q104", "a.c", "a  b"}};
    for (const std::string text :
         {"quillet baseline 1\r\n1\tQ103\ta.c\tx \r\n2\tQ104\ta.c\ta  b\r\n",
          "quillet baseline 1\n1\tQ103\ta.c\tx \n2\tQ104\ta.c\ta  b"}) {
        std::vector<Owned> read;
        size_t line = 0;
        std::string why;
        // With one byte at a time the CR and its LF always arrive in different chunks.
        for (const size_t chunk : {size_t{1}, size_t{2}, size_t{4096}}) {
            ASSERT_TRUE(readText(text, chunk, read, line, why)) << why;
            EXPECT_EQ(read, expected);
        }
    }
}

struct MalformedRow {
    std::string text;
    size_t line;
    const char* why;
};

TEST(BaselineFile, MalformedFilesNameTheirLine)
{
    const std::string header = "quillet baseline 1\n";
    // Also the answer when something follows a closing quote, as in `"x"y`, since a tab or the
    // line end must come next.
    const char* const fields = "a line holds COUNT, CODE, PATH and LINE-TEXT, parted by tabs";
    // Covers an unknown letter, `\400`, which is 256 and does not fit a byte, `\01` with two
    // digits where three are needed, and a missing closing quote.
    const char* const quoted =
        "a quoted field is not closed, or holds an unknown escape or a control character";
    // The last row using this ends in a CR without an LF: a CR is dropped only as part of a CR LF
    // pair.
    const char* const bare = "a field that holds a control character or a backslash must be quoted";
    // The count rows stand just outside the range: 0, a leading zero, a sign, and 2147483648, one
    // more than the largest 32-bit int.
    const MalformedRow rows[] = {
        {"", 1, "the first line is not 'quillet baseline 1'"},
        {"quillet baseline 2\n", 1, "the first line is not 'quillet baseline 1'"},
        {"quillet baseline 1 \n", 1, "the first line is not 'quillet baseline 1'"},
        {header + "1\tQ103\ta.c\tx\n\n", 3, fields},
        {header + "1\tQ103\ta.c\n", 2, fields},
        {header + "1\tQ103\ta.c\tx\ty\n", 2, fields},
        {header + "0\tQ103\ta.c\tx\n", 2, "the count is not a number from 1 to 2147483647"},
        {header + "01\tQ103\ta.c\tx\n", 2, "the count is not a number from 1 to 2147483647"},
        {header + "2147483648\tQ103\ta.c\tx\n", 2, "the count is not a number from 1 to 2147483647"},
        {header + "-1\tQ103\ta.c\tx\n", 2, "the count is not a number from 1 to 2147483647"},
        {header + "1\tQ103\t\tx\n", 2, "the path is empty"},
        {header + "1\tQ103\ta.c\t\"x\\q\"\n", 2, quoted},
        {header + "1\tQ103\ta.c\t\"x\\400\"\n", 2, quoted},
        {header + "1\tQ103\ta.c\t\"x\\01\"\n", 2, quoted},
        {header + "1\tQ103\ta.c\t\"x\n", 2, quoted},
        {header + "1\tQ103\ta.c\t\"x\"y\n", 2, fields},
        {header + "1\tQ103\ta.c\tx\\y\n", 2, bare},
        {header + "1\tQ103\ta.c\tx\ry\n", 2, bare},
        {header + "1\tQ103\ta.c\tx;\r", 2, bare},
    };
    for (const MalformedRow& row : rows) {
        std::vector<Owned> read;
        size_t line = 0;
        std::string why;
        EXPECT_FALSE(readText(row.text, 3, read, line, why)) << row.text;
        EXPECT_EQ(line, row.line) << row.text;
        EXPECT_EQ(why, row.why) << row.text;
    }
}

struct PathRow {
    const char* cwd;
    const char* baseline;  // the baseline file, as given
    const char* source;    // a source, as given
    // Selects drive letters, backslashes as separators and names compared without regard to case.
    bool windows;
    const char* named;     // the source as the baseline names it
};

TEST(BaselinePaths, SourcesAreNamedFromTheBaselinesDirectory)
{
    // With `/p` and `ci/base` the directory is `/p/ci`, so `/p/src/a.c` becomes `../src/a.c`. A
    // `..` above the root is dropped. Without the Windows flag a backslash is an ordinary
    // character, so `B\base` is one file name in `/p`. A source on another drive or on a share has
    // no relative name and is given whole, with forward slashes.
    const PathRow rows[] = {
        {"/p", "base", "a.c", false, "a.c"},
        {"/p", "base", "./src/./a.c", false, "src/a.c"},
        {"/p/src", "../base", "a.c", false, "src/a.c"},
        {"/p/src", "/p/base", "/p/src/a.c", false, "src/a.c"},
        {"/p", "ci/base", "src/a.c", false, "../src/a.c"},
        {"/p", "ci/deep/base", "src/x/../a.c", false, "../../src/a.c"},
        {"/p", "/base", "//p///a.c", false, "p/a.c"},
        {"/", "base", "../../a.c", false, "a.c"},
        {"/p", "base", "SRC/a.c", false, "SRC/a.c"},
        {"/p", "B\\base", "B\\a.c", false, "B\\a.c"},
        {"C:\\p", "base", "src\\a.c", true, "src/a.c"},
        {"C:\\p\\src", "..\\base", "a.c", true, "src/a.c"},
        {"C:\\p\\src", "C:/P/base", "a.c", true, "src/a.c"},
        {"C:\\p", "base", "\\p\\src\\a.c", true, "src/a.c"},
        {"C:\\p", "base", "D:\\q\\a.c", true, "D:/q/a.c"},
        {"C:\\p", "base", "\\\\host\\share\\a.c", true, "//host/share/a.c"},
    };
    for (const PathRow& row : rows) {
        PathParts dir = absoluteParts(row.baseline, row.cwd, row.windows);
        // An assertion rather than an expectation, because pop_back() on an empty list is
        // undefined.
        ASSERT_FALSE(dir.parts.empty()) << row.baseline;
        // The last part is the baseline file's own name; what remains is its directory.
        dir.parts.pop_back();
        const PathParts file = absoluteParts(row.source, row.cwd, row.windows);
        // The folding serves the comparison alone: the names come out in their own case, as
        // `src/a.c` shows.
        EXPECT_EQ(relativePath(dir, file, row.windows ? upperCase : identity), row.named)
            << row.cwd << " " << row.baseline << " " << row.source;
    }
}

TEST(RecordedProblems, EachRecordedProblemMatchesOneProblemOfItsFileRuleAndText)
{
    RecordedProblems recorded;
    recorded.add({0, 2, "x;", 2});
    recorded.add({0, 3, "y;", 1});
    recorded.add({1, 2, "x;", 1});
    // The same key as the first one, so its count grows from 2 to 3. File 0 then holds 3 and 1,
    // the 4 expected below.
    recorded.add({0, 2, "x;", 1});
    recorded.addingDone();
    EXPECT_EQ(recorded.left(0), 4);
    EXPECT_EQ(recorded.left(1), 1);
    // "x;" under rule 2 of file 0 is asked for four times and recorded three times, so the fourth
    // gets 0. The others that fail differ in the rule, in a trailing blank or in the file.
    const std::vector<RecordedKey> asked = {
        {0, 2, "x;", 1}, {0, 3, "x;", 1}, {0, 2, "x; ", 1}, {0, 2, "x;", 1},
        {2, 2, "x;", 1}, {0, 2, "x;", 1}, {0, 2, "x;", 1}, {0, 3, "y;", 1},
    };
    std::vector<char> matched;
    // Gives one answer per key in the order asked, so among equal keys the earlier ones match.
    recorded.useUp(asked, matched);
    EXPECT_EQ(matched, (std::vector<char>{1, 0, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(recorded.left(0), 0);
    // File 1 was never asked about, so its count is untouched.
    EXPECT_EQ(recorded.left(1), 1);
    EXPECT_EQ(recorded.left(2), 0);
}

TEST(RecordedProblems, ManyKeysGrowTheTableAndKeepTheirCounts)
{
    // Filled completely before the first add and not changed later, so references to its strings
    // stay valid throughout the test.
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 40), ' '));
    RecordedProblems recorded;
    for (const std::string& text : texts)
        recorded.add({0, 1, text, 1});
    recorded.addingDone();
    std::vector<RecordedKey> asked;
    for (const std::string& text : texts)
        asked.push_back({0, 1, text, 1});
    std::vector<char> matched;
    recorded.useUp(asked, matched);
    EXPECT_EQ(std::count(matched.begin(), matched.end(), 1), 20000);
    // The first round used up every count, so the same keys now find nothing. The 0 also shows
    // that the answers of the first round do not linger in `matched`.
    recorded.useUp(asked, matched);
    EXPECT_EQ(std::count(matched.begin(), matched.end(), 1), 0);
    EXPECT_EQ(recorded.left(0), 0);
}

#include <gtest/gtest.h>

#include "source_walk.h"

namespace {

struct PatternRow {
    const char* pattern;
    const char* text;
    bool matches;
};

}  // namespace

TEST(ExcludePattern, MatchesTheWholeTextAsTheShellDoes)
{
    const PatternRow rows[] = {
        {"*.c", "d/x.c", true},  // '*' crosses '/'
        {"*.c", "x.cc", false},
        {"a*", "a", true},
        {"?", "", false},
        {"?.c", "ab.c", false},
        // Ranges, and a '-' that ends a bracket stands for itself.
        {"[a-c].c", "b.c", true},
        {"[a-c].c", "c.c", true},
        {"[a-c].c", "d.c", false},
        {"[!a-c].c", "d.c", true},
        {"[^a-c].c", "a.c", false},
        {"[a-]", "-", true},
        {"[a-]", "b", false},
        // A ']' first in a bracket is one of its characters, not its end.
        {"[]a].c", "].c", true},
        {"[]a].c", "a.c", true},
        {"[]a].c", "b.c", false},
        {"[!]].c", "].c", false},
        {"[!]].c", "x.c", true},
        // A bracket that never closes is a '[' of its own.
        {"[ab", "[ab", true},
        {"[ab", "a", false},
        // Trailing stars match nothing as well as anything.
        {"src/**", "src/", true},
        {"src/**", "src/a/b.c", true},
        {"src/**", "src", false},
        {"**/t.c", "a/b/t.c", true},
        // A backslash quotes the next character.
        {"\\*.c", "*.c", true},
        {"\\*.c", "a.c", false},
    };
    for (const PatternRow& row : rows)
        EXPECT_EQ(matchesPattern(row.pattern, row.text), row.matches)
            << row.pattern << " " << row.text;
}

// As Windows compares names: letters match in either case, in characters, quoted characters
// and brackets; nothing else folds.
TEST(ExcludePattern, IgnoresCaseWhereAsked)
{
    const PatternRow rows[] = {
        {"GEN/*.C", "gen/a.c", true},
        {"gen/*.c", "GEN/A.C", true},
        {"[a-c].c", "B.C", true},
        {"[A-C].c", "b.c", true},
        {"[!a-c].c", "B.c", false},
        {"\\G.c", "g.c", true},
        {"?x", "aX", true},
        // Only ASCII letters fold: '@' and '`' stand beside 'A' and 'a', and stay as they are.
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const PatternRow& row : rows) {
        EXPECT_EQ(matchesPattern(row.pattern, row.text, true), row.matches)
            << row.pattern << " " << row.text;
        if (row.matches) {
            EXPECT_FALSE(matchesPattern(row.pattern, row.text, false))
                << "only with ignoreCase: " << row.pattern << " " << row.text;
        }
    }
}

#if !defined(_WIN32)
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// What a walk found, one line each: a source's path, a failure or a note.
std::vector<std::string> walked(const std::string& path)
{
    std::string word = path;
    char* words[] = {word.data()};
    std::vector<std::string> lines;
    for (const FoundSource& found : findSources(words, 1, {{}, false, nullptr}))
        lines.push_back(!found.note.empty()      ? found.note
                        : !found.failure.empty() ? found.path + ": " + found.failure
                                                 : found.path);
    return lines;
}

}  // namespace

TEST(SourceWalk, LinksAreFollowedOnlyToFilesUnderTheDirectoryNamed)
{
    namespace fs = std::filesystem;
    const std::string dir = scratchDir();
    fs::create_directories(dir + "tree/sub");
    fs::create_directories(dir + "outside");
    fs::create_directories(dir + "tree.old");
    for (const char* name : {"tree/a.c", "tree/sub/b.txt", "tree/v1.2.c", "outside/o.c",
                             "tree.old/a.c"})
        writeBytes(dir + name, "x;\n");
    fs::create_symlink("../outside/o.c", dir + "tree/out.c");
    fs::create_symlink("../tree.old/a.c", dir + "tree/old.c");
    fs::create_symlink(dir + "outside/o.c", dir + "tree/sub/abs.h");
    fs::create_symlink("../a.c", dir + "tree/sub/up.c");
    fs::create_symlink("b.txt", dir + "tree/sub/b.c");
    fs::create_symlink("tree", dir + "named");
    const std::string tree = dir + "tree";
    EXPECT_EQ(walked(tree), (std::vector<std::string>{
                                tree + "/a.c",
                                "note: " + tree + "/old.c: a link to a file outside " + tree +
                                    "; left out",
                                "note: " + tree + "/out.c: a link to a file outside " + tree +
                                    "; left out",
                                "note: " + tree + "/sub/abs.h: a link to a file outside " + tree +
                                    "; left out",
                                tree + "/sub/b.c",
                                tree + "/sub/up.c",
                                tree + "/v1.2.c",
                            }));
    // Under a directory named through a link, what is under its target is inside; a link to
    // the directory above the one named leads outside.
    const std::string named = dir + "named";
    EXPECT_EQ(walked(named + "/sub"),
              (std::vector<std::string>{
                  "note: " + named + "/sub/abs.h: a link to a file outside " + named + "/sub; left out",
                  named + "/sub/b.c",
                  "note: " + named + "/sub/up.c: a link to a file outside " + named + "/sub; left out",
              }));
}

TEST(SourceWalk, ADirectoryWithoutSourcesWarnsAndOneThatCantBeSearchedFails)
{
    namespace fs = std::filesystem;
    const std::string dir = scratchDir();
    fs::create_directories(dir + "empty");
    fs::create_directories(dir + "shut/sub");
    writeBytes(dir + "shut/a.c", "x;\n");
    EXPECT_EQ(walked(dir + "empty"),
              (std::vector<std::string>{"warning: " + dir + "empty holds no C or C++ source"}));
    // Listed but not searched: every entry's lookup fails, which no user bars root from.
    fs::permissions(dir + "shut", fs::perms::owner_read | fs::perms::group_read |
                                      fs::perms::others_read);
    const uid_t user = geteuid();
    if (user == 0) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    const std::vector<std::string> found = walked(dir + "shut");
    if (user == 0) {
        ASSERT_EQ(seteuid(0), 0);
    }
    fs::permissions(dir + "shut", fs::perms::owner_all);
    EXPECT_EQ(found, (std::vector<std::string>{
                         dir + "shut: can't open the directory (Permission denied)"}));
}
#endif

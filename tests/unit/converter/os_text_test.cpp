/*
 * Checks how command words with wildcards and path lengths are treated on each platform. On
 * Windows the program expands the patterns itself and counts UTF-16 units, so those cases build a
 * real folder with hidden, system and ordinary entries; elsewhere expansion is left to the shell
 * and lengths are in bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "os_text.h"

#if defined(_WIN32)
#include <windows.h>

namespace {

// A folder of its own with the given files, attributes set; removed at the end.
struct Folder {
    std::filesystem::path path;
    Folder()
    {
        path = std::filesystem::temp_directory_path() /
               ("quillet-wild-" + std::to_string(GetCurrentProcessId()));
        // A folder may remain from an earlier process that had the same id.
        std::filesystem::remove_all(path);
        std::filesystem::create_directory(path);
    }
    ~Folder()
    {
        for (const auto& entry : std::filesystem::directory_iterator(path))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(path);
    }
    void add(const char* name, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
    {
        std::ofstream(path / name) << "x;\n";
        // The temporary stream is closed at the end of the statement above, so the attributes are
        // set on a finished file.
        SetFileAttributesW((path / name).c_str(), attributes);
    }
};

}  // namespace

TEST(Wildcards, MatchFilesAsDirListsThemSortedByNameIgnoringCase)
{
    Folder folder;
    for (const char* name : {"b.c", "A.c", "_u.c", "C2.c", "x.cpp"})
        folder.add(name);
    folder.add("hidden.c", FILE_ATTRIBUTE_HIDDEN);
    folder.add("system.c", FILE_ATTRIBUTE_SYSTEM);
    std::filesystem::create_directory(folder.path / "sub.c");
    const std::string prefix = folder.path.string() + "\\";
    // The underscore comes after the letters, as it does when names are compared in upper case:
    // 'C' is 0x43 and '_' is 0x5F. The hidden file, the system file and the directory sub.c are
    // left out.
    const std::vector<std::string> expected = {prefix + "A.c", prefix + "b.c", prefix + "C2.c",
                                               prefix + "_u.c"};
    EXPECT_EQ(expandWildcard((prefix + "*.c").c_str()), expected);
    // A question mark stands for exactly one character, so C2.c and _u.c fall out.
    EXPECT_EQ(expandWildcard((prefix + "?.C").c_str()),
              (std::vector<std::string>{prefix + "A.c", prefix + "b.c"}));
    EXPECT_TRUE(expandWildcard((prefix + "*.h").c_str()).empty());
}

TEST(Wildcards, OptionWordsAreNeverExpandedAndUnmatchedWordsStay)
{
    std::string help = "/?";
    std::string none = "no-such-*.c";
    EXPECT_EQ(readCommandLine({{help.data(), true}}, kQuilletWord).mode, RunMode::help);
    const CommandLine line = readCommandLine({{none.data(), true}}, kQuilletWord);
    // This compares pointers: an unmatched word is passed on itself, not as a copy.
    EXPECT_EQ(line.paths, (std::vector<char*>{none.data()}));
}

TEST(PathLength, CountsUtf16CodeUnits)
{
    EXPECT_EQ(pathLength("a.c"), 3u);
    // The accented letter takes one unit, the emoji a surrogate pair and ".c" two, which makes 5.
    EXPECT_EQ(pathLength("\xc3\xa9\xf0\x9f\x98\x80.c"), 5u);
}

#else

TEST(Wildcards, AreTheShellsOnPosix)
{
    std::string word = "*.c";
    EXPECT_TRUE(expandWildcard(word.c_str()).empty());
    char* argv[] = {word.data(), word.data()};
    // The first entry is the program name and is dropped, so two entries give one word.
    const std::vector<CommandWord> words = takeCommandWords(2, argv);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, word.data());
    EXPECT_FALSE(words[0].wildcard);
}

TEST(PathLength, CountsBytes)
{
    EXPECT_EQ(pathLength("a.c"), 3u);
    // The same name in UTF-8 takes 2, 4 and 2 bytes.
    EXPECT_EQ(pathLength("\xc3\xa9\xf0\x9f\x98\x80.c"), 8u);
}

#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

struct LineRow {
    std::vector<std::string> words;  // after the program name
    RunMode mode;
    std::vector<std::string> paths;
};

CommandLine readWords(std::vector<std::string>& words, unsigned program)
{
    std::vector<char*> argv{const_cast<char*>("quillet")};
    for (std::string& word : words)
        argv.push_back(word.data());
    return readCommandLine(static_cast<int>(argv.size()), argv.data(), program);
}

}  // namespace

TEST(CommandLine, OptionWordsCountWhereverTheyStandBeforeTheEnd)
{
    const LineRow rows[] = {
        {{"a.cpp"}, RunMode::convert, {"a.cpp"}},
        {{"a.cpp", "--check", "b.cpp"}, RunMode::check, {"a.cpp", "b.cpp"}},
        {{"--diff", "a.cpp", "--check"}, RunMode::diff, {"a.cpp"}},
        {{"--", "--check", "a.cpp"}, RunMode::convert, {"--check", "a.cpp"}},
        {{"--check", "--", "--"}, RunMode::check, {"--"}},
        {{"-", "--checks", "--check.cpp", "--check=1"}, RunMode::convert,
         {"-", "--checks", "--check.cpp", "--check=1"}},
        {{"a.cpp", "--help", "--version"}, RunMode::help, {}},
        {{"a.cpp", "--version", "--help"}, RunMode::version, {}},
    };
    for (const LineRow& row : rows) {
        std::vector<std::string> words = row.words;
        const CommandLine line = readWords(words, kQuilletWord);
        EXPECT_EQ(line.mode, row.mode) << words.front();
        EXPECT_TRUE(line.usageError.empty()) << line.usageError;
        std::vector<std::string> paths(line.paths.begin(), line.paths.end());
        EXPECT_EQ(paths, row.paths) << words.front();
    }
}

TEST(CommandLine, WordsOfQuilletAloneArePathsOfTheMapTool)
{
    std::vector<std::string> words = {"--check", "--diff", "a.cpp"};
    const CommandLine line = readWords(words, kLcmapWord);
    EXPECT_EQ(line.mode, RunMode::convert);
    EXPECT_EQ(line.paths.size(), 3u);
}

TEST(CommandLine, EveryWordHoldsNoDotAndServesAProgram)
{
    for (const OptionWord& row : kOptionWords) {
        EXPECT_EQ(std::string(row.word).find('.'), std::string::npos) << row.word;
        EXPECT_NE(row.programs, 0u) << row.word;
        EXPECT_EQ(std::string(row.label).rfind(row.word, 0), 0u) << row.word;
    }
}

// --explain RULE is a mode of its own: no other mode word, no file, one rule.
TEST(CommandLine, ExplainIsAModeOfItsOwn)
{
    const struct {
        std::vector<std::string> words;
        bool refused;
    } rows[] = {
        {{"--explain", "Q103"}, false},
        {{"--explain", "a.cpp"}, false},
        {{"--", "--explain", "Q103"}, false},
        {{"--check", "--explain", "Q103"}, true},
        {{"--explain", "Q103", "--diff"}, true},
        {{"--fix", "--explain", "Q103"}, true},
        {{"--explain", "Q103", "a.cpp"}, true},
        {{"--explain", "Q103", "--explain", "Q104"}, true},
        {{"--explain", "Q103", "--statistics"}, true},
        {{"--explain"}, true},
    };
    for (const auto& row : rows) {
        std::vector<std::string> words = row.words;
        const CommandLine line = readWords(words, kQuilletWord);
        const bool explains = row.words.front() != "--";
        EXPECT_EQ(!line.usageError.empty(), row.refused) << testing::PrintToString(row.words);
        if (!row.refused && explains) {
            EXPECT_EQ(line.mode, RunMode::explain);
            EXPECT_EQ(std::string(line.explained), row.words[1]);
        }
        if (!explains) {
            EXPECT_EQ(line.mode, RunMode::convert);
        }
    }
}

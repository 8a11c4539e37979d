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

// The words come in by non-const reference because argv points straight into their bytes. The
// pointer array is gone when this returns, but the strings belong to the caller and are still
// there while it looks at the result.
CommandLine readWords(std::vector<std::string>& words, unsigned program)
{
    // Slot 0 is the program name, so the count passed on is one more than the number of words. No
    // null pointer closes the array: the count is its only bound.
    std::vector<char*> argv{const_cast<char*>("quillet")};
    for (std::string& word : words)
        argv.push_back(word.data());
    return readCommandLine(static_cast<int>(argv.size()), argv.data(), program);
}

}  // namespace

TEST(CommandLine, OptionWordsCountWhereverTheyStandBeforeTheEnd)
{
    // The first "--" ends the options, so a second one is a path. A dash word with a dot, such as
    // -x.c, is a path too. --exclude takes the next word whatever it looks like: -x is neither
    // refused nor listed, and only d remains. Of --help and --version the first one decides, and
    // a.cpp before it is dropped from the paths.
    const LineRow rows[] = {
        {{"a.cpp"}, RunMode::convert, {"a.cpp"}},
        {{"a.cpp", "--check", "b.cpp"}, RunMode::check, {"a.cpp", "b.cpp"}},
        {{"--diff", "a.cpp", "--check"}, RunMode::diff, {"a.cpp"}},
        {{"--", "--check", "a.cpp"}, RunMode::convert, {"--check", "a.cpp"}},
        {{"--check", "--", "--"}, RunMode::check, {"--"}},
        {{"-", "--check.cpp", "-x.c", "--check=1.c"}, RunMode::convert,
         {"-", "--check.cpp", "-x.c", "--check=1.c"}},
        {{"--", "--chekc", "-x"}, RunMode::convert, {"--chekc", "-x"}},
        {{"--exclude", "-x", "--check", "d"}, RunMode::check, {"d"}},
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

struct UnknownRow {
    std::vector<std::string> words;
    unsigned program;
    const char* error;
};

// The whole message is compared, so a row without "did you mean" also proves that no hint was
// given. The message quotes the word with its value, while the hint leaves the value out:
// --tab-widht=4 gets --tab-width. In --ouptut-fromat there are two swaps; counted as two edits
// they still earn a hint, but as four they would be past the limit.
TEST(CommandLine, AWordLikeAnOptionWithoutADotIsRefusedWithTheNearestWord)
{
    const UnknownRow rows[] = {
        {{"main.c", "--chekc"}, kQuilletWord, "unknown option '--chekc'; did you mean '--check'?"},
        {{"--colorx", "a.c"}, kQuilletWord, "unknown option '--colorx'; did you mean '--color'?"},
        {{"--check=1"}, kQuilletWord, "unknown option '--check=1'; did you mean '--check'?"},
        {{"--tab-widht=4"}, kQuilletWord,
         "unknown option '--tab-widht=4'; did you mean '--tab-width'?"},
        {{"--exclud", "x"}, kQuilletWord, "unknown option '--exclud'; did you mean '--exclude'?"},
        // Two edits away, and a tie: the first of --help's order.
        {{"--fi"}, kQuilletWord, "unknown option '--fi'; did you mean '--fix'?"},
        {{"--dif="}, kQuilletWord, "unknown option '--dif='; did you mean '--diff'?"},
        {{"--hlep"}, kQuilletWord, "unknown option '--hlep'; did you mean '--help'?"},
        // A swap of neighbours is one edit.
        {{"--chekcs"}, kQuilletWord, "unknown option '--chekcs'; did you mean '--check'?"},
        {{"--ouptut-fromat=json"}, kQuilletWord,
         "unknown option '--ouptut-fromat=json'; did you mean '--output-format'?"},
        // Three edits away, or only near "--": no hint.
        {{"--chxxx"}, kQuilletWord, "unknown option '--chxxx'"},
        {{"-x"}, kQuilletWord, "unknown option '-x'"},
        {{"-", "--statisticssss"}, kQuilletWord, "unknown option '--statisticssss'"},
        {{"-h"}, kQuilletWord, "unknown option '-h'"},
        // The first unknown word is named, before the errors of known words.
        {{"--chekc", "--fixx", "--tab-width"}, kQuilletWord,
         "unknown option '--chekc'; did you mean '--check'?"},
        // The map tool knows its own words only.
        {{"--check", "a.cpp"}, kLcmapWord, "unknown option '--check'"},
        {{"--verison", "a.cpp"}, kLcmapWord, "unknown option '--verison'; did you mean '--version'?"},
    };
    for (const UnknownRow& row : rows) {
        std::vector<std::string> words = row.words;
        const CommandLine line = readWords(words, row.program);
        EXPECT_EQ(line.usageError, row.error) << words.front();
    }
}

TEST(CommandLine, EveryWordHoldsNoDotAndServesAProgram)
{
    for (const OptionWord& row : kOptionWords) {
        // A dot is what turns a dash word into a path, as with --check.cpp above, so an option
        // word must not hold one.
        EXPECT_EQ(std::string(row.word).find('.'), std::string::npos) << row.word;
        EXPECT_NE(row.programs, 0u) << row.word;
        // rfind from position 0 can match only at the start: the label must begin with the word
        // and may go on after it.
        EXPECT_EQ(std::string(row.label).rfind(row.word, 0), 0u) << row.word;
    }
}

TEST(CommandLine, TabWidthTakesOneOrTwoDecimalDigitsUpTo16)
{
    // Width 0 marks a word to be refused. 08 is read as decimal 8, and 016 is refused for its
    // third digit although its value would fit.
    const std::pair<const char*, int> rows[] = {
        {"--tab-width=1", 1}, {"--tab-width=08", 8}, {"--tab-width=16", 16},
        {"--tab-width=016", 0}, {"--tab-width=17", 0}, {"--tab-width=0", 0},
        {"--tab-width=+4", 0}, {"--tab-width=", 0},
    };
    for (const auto& [word, width] : rows) {
        std::vector<std::string> words = {"--fix", word, "a.c"};
        const CommandLine line = readWords(words, kQuilletWord);
        if (width == 0) {
            EXPECT_NE(line.usageError.find("invalid tab width"), std::string::npos) << word;
        } else {
            EXPECT_EQ(line.usageError, "") << word;
            EXPECT_EQ(line.tabWidth, width) << word;
        }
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
        // After a leading "--" the word --explain is an ordinary path, so that row is accepted but
        // stays in convert mode.
        const bool explains = row.words.front() != "--";
        EXPECT_EQ(!line.usageError.empty(), row.refused) << testing::PrintToString(row.words);
        if (!row.refused && explains) {
            EXPECT_EQ(line.mode, RunMode::explain);
            // The rule is at index 1 because each accepted row that explains starts with
            // --explain. It is kept as typed: a.cpp passes here, so the parser does not check that
            // such a rule exists.
            EXPECT_EQ(std::string(line.explained), row.words[1]);
        }
        if (!explains) {
            EXPECT_EQ(line.mode, RunMode::convert);
        }
    }
}

// The command line's option words, and what --help and --version print.
#include "command_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "console_text.h"

// Sorts the words of a command line into a run mode, option values and paths, and prints the help
// and version texts. This table drives both sides: rowOf looks words up in it and printRows lists
// the same rows, so the help shows the option words that the program accepts. Each row names the
// programs and the platform it serves. readCommandLine doesn't print or exit on a usage error; it
// leaves the first one in the result for the caller.
const std::vector<OptionWord> kOptionWords = {
    {"--check", OptionId::check, ValueForm::none, "--check FILE...", kQuilletWord, 0, Platform::any,
     "report every broken rule of every file, one per line, as\n"
     "FILE:LINE:COLUMN: error: MESSAGE; write no file"},
    {"--diff", OptionId::diff, ValueForm::none, "--diff FILE...", kQuilletWord, 0, Platform::any,
     "as --check, and show what the conversion of each file that\n"
     "keeps every rule would change, as a unified diff"},
    {"--", OptionId::endOfOptions, ValueForm::none, "--", kQuilletWord | kLcmapWord, 0,
     Platform::any, "end the options: every later word is a path"},
    {"--help", OptionId::help, ValueForm::none, "--help", kQuilletWord | kLcmapWord, 0,
     Platform::any, "show this help and exit"},
    {"/?", OptionId::help, ValueForm::none, "/?", kQuilletWord | kLcmapWord, 0, Platform::windows,
     "the same as --help"},
    {"--version", OptionId::version, ValueForm::none, "--version", kQuilletWord | kLcmapWord, 0,
     Platform::any, "show the version and exit"},
};

namespace {

#if defined(_WIN32)
// Macros rather than constants, so that they join the string literals around them in the help
// texts.
#define QUILLET_MANUAL "docs\\quillet.html, in the folder unpacked from the zip"
#define LCMAP_MANUAL "docs\\quillet-lcmap.html, in the folder unpacked from the zip"
#else
#define QUILLET_MANUAL "man quillet"
#define LCMAP_MANUAL "man quillet-lcmap"
#endif

constexpr Platform kThisPlatform =
#if defined(_WIN32)
    Platform::windows;
#else
    Platform::any;
#endif

// Outside Windows kThisPlatform is Platform::any, so a Windows row such as "/?" matches neither
// test and the word is read as a path.
bool servesHere(const OptionWord& row, unsigned program)
{
    return (row.programs & program) != 0 &&
           (row.platform == Platform::any || row.platform == kThisPlatform);
}

// The row of an option word, or null: a word with a dot could name a source, so it is never
// one. A word of a joined value is matched up to its '='.
const OptionWord* rowOf(std::string_view word, unsigned program)
{
    if (word.find('.') != std::string_view::npos)
        return nullptr;
    for (const OptionWord& row : kOptionWords) {
        if (!servesHere(row, program))
            continue;
        const std::string_view name = row.word;
        if (word == name)
            return &row;
        // The length is compared first so that the character after the name exists; the '=' there
        // keeps a longer word that merely begins with the name from matching.
        if (row.form == ValueForm::joined && word.size() > name.size() && word.starts_with(name) &&
            word[name.size()] == '=')
            return &row;
    }
    return nullptr;
}

// --diff checks too: with both, the diff is shown.
RunMode combined(RunMode mode, OptionId word)
{
    if (word == OptionId::diff || mode == RunMode::diff)
        return RunMode::diff;
    return RunMode::check;
}

// Gives each mode its own bit, by its order in RunMode: convert 1, check 2, diff 4. A row's
// `modes` is a set of these bits, so reordering the enum changes them.
unsigned modeBit(RunMode mode)
{
    return 1u << static_cast<unsigned>(mode);
}

void printRows(unsigned program)
{
    // Help text starts after two blanks and this width, at column 19 counted from 0. The label
    // "--check FILE..." has 15 characters and gets 2 blanks of padding; one of 16 or more stands
    // on a line of its own, with its help below.
    constexpr size_t kLabelWidth = 17;
    for (const OptionWord& row : kOptionWords) {
        if (!servesHere(row, program))
            continue;
        const size_t label = std::strlen(row.label);
        printOut("  %s", row.label);
        if (label + 2 > kLabelWidth)
            printOut("\n%*s", static_cast<int>(kLabelWidth + 2), "");
        else
            printOut("%*s", static_cast<int>(kLabelWidth - label), "");
        // Each line feed inside the help text is followed by 19 blanks, which keeps later lines
        // under the first. The piece without a line feed is the last.
        for (const char* line = row.help;;) {
            const char* end = std::strchr(line, '\n');
            if (end == nullptr) {
                printOut("%s\n", line);
                break;
            }
            printOut("%.*s\n%*s", static_cast<int>(end - line), line,
                     static_cast<int>(kLabelWidth + 2), "");
            line = end + 1;
        }
    }
}

// Adds the path, or the files that a pattern matches.
void addPath(CommandLine& line, const CommandWord& word)
{
    std::vector<std::string> matches;
    if (word.wildcard)
        matches = expandWildcard(word.text);
    // A pattern that matches nothing stays in the list as it was typed, so it isn't silently lost.
    if (matches.empty()) {
        line.paths.push_back(word.text);
        return;
    }
    for (std::string& match : matches) {
        line.expanded.push_back(std::move(match));
        // The path points into the string held in `expanded`, so that string must stay in place
        // for as long as the path is used.
        line.paths.push_back(line.expanded.back().data());
    }
}

}  // namespace

// Words from argv are marked as no wildcards, so they reach the paths unexpanded. The program's
// name at index 0 is skipped.
CommandLine readCommandLine(int argc, char** argv, unsigned program)
{
    std::vector<CommandWord> words;
    for (int i = 1; i < argc; ++i)
        words.push_back({argv[i], false});
    return readCommandLine(words, program);
}

CommandLine readCommandLine(const std::vector<CommandWord>& words, unsigned program)
{
    CommandLine line{RunMode::convert, {}, {}, {}, {}};
    std::vector<const OptionWord*> given;
    bool optionsEnded = false;
    const size_t count = words.size();
    for (size_t i = 0; i < count; ++i) {
        char* const word = words[i].text;
        // Every word is looked up until "--" is met, so options are also recognised after paths.
        const OptionWord* const row = optionsEnded ? nullptr : rowOf(word, program);
        if (row == nullptr) {
            addPath(line, words[i]);
            continue;
        }
        switch (row->id) {
        case OptionId::help:
            // Returns at once with an empty result: paths, values and even a usage error noted so
            // far are dropped, and later words are not read.
            return {RunMode::help, {}, {}, {}, {}};
        case OptionId::version:
            return {RunMode::version, {}, {}, {}, {}};
        case OptionId::endOfOptions:
            optionsEnded = true;
            break;
        case OptionId::check:
        case OptionId::diff:
            line.mode = combined(line.mode, row->id);
            break;
        }
        // rowOf matched either the bare name or the name with '=', so this character is the
        // terminator or '='. A word that ends in '=' gives an empty value, not an error.
        if (row->form == ValueForm::joined && word[std::strlen(row->word)] == '=')
            line.values.emplace_back(row->id, word + std::strlen(row->word) + 1);
        else if (row->form == ValueForm::joined && line.usageError.empty())
            line.usageError = std::string("option '") + row->word + "' needs a value: " + row->label;
        if (row->form == ValueForm::nextWord) {
            // The next word is consumed as the value whatever it looks like, even "--" or another
            // option.
            if (++i < count)
                line.values.emplace_back(row->id, words[i].text);
            else if (line.usageError.empty())
                line.usageError = std::string("option '") + row->word + "' needs a value: " + row->label;
        }
        given.push_back(row);
    }
    // Checked only after the last word, because a later --check or --diff can still change the
    // mode. A row whose `modes` is 0 serves every mode, and an earlier error is kept.
    for (const OptionWord* row : given)
        if (line.usageError.empty() && row->modes != 0 && (row->modes & modeBit(line.mode)) == 0)
            line.usageError = std::string("option '") + row->word + "' does not serve this mode";
    return line;
}

// Returns 2 so that the caller can pass it on as the exit status.
int reportUsageError(const char* program, const std::string& why)
{
    printErr("%s: %s\nTry '%s --help' for more information.\n", program, why.c_str(), program);
    return 2;
}

void printQuilletHelp()
{
    writeText(stdout,
        "Usage: quillet FILE...\n"
        "  or:  quillet --check FILE...\n"
        "  or:  quillet --diff FILE...\n"
        "Hold C sources against fixed rules on characters, blanks and quoted literals, and\n"
        "convert those that keep them: line comments become block comments, and literals\n"
        "in code are wrapped as _T(literal).\n"
        "\n"
        "  FILE...          convert each file in turn, to its path cut after the last dot\n"
        "                   followed by c (a.cpp gives a.c, a.c is replaced); the first\n"
        "                   broken rule stops the run\n");
    // The option rows come from the table, between two fixed texts; the modes and exit statuses
    // around them are plain text and must be kept in step by hand.
    printRows(kQuilletWord);
    writeText(stdout,
        "\n"
        "Exit status:\n"
        "  0  every file was converted (with --check or --diff: every file keeps every rule)\n"
        "  1  a rule is broken; without --check or --diff also: a file could not be\n"
        "     loaded or written, or standard output could not be written\n"
        "  2  with --check or --diff: a file could not be read, no file was given, or\n"
        "     standard output could not be written\n"
        "\n"
        "The rules and every message: " QUILLET_MANUAL "\n");
}

void printLcmapHelp()
{
    writeText(stdout,
        "Usage: quillet-lcmap FILE...\n"
        "Write the construct map of each C source: for every character, the number of the\n"
        "construct it belongs to (0 code, 1 line comment, 2 block comment, 3 double-quoted,\n"
        "4 single-quoted literal), line by line, to the path cut before its last dot\n"
        "followed by _lc_map.txt.\n"
        "\n");
    // Only rows with the kLcmapWord bit are listed, so --check and --diff don't appear here.
    printRows(kLcmapWord);
    writeText(stdout,
        "\n"
        "Exit status: 0 when every file was mapped, 1 at the first failure.\n"
        "\n"
        "More: " LCMAP_MANUAL "\n");
}

// The name is a parameter because more than one program prints its version this way.
void printVersion(const char* program)
{
    printOut("%s %s\n", program, QUILLET_VERSION);
}

// The words of a command line, read from one table of option words: the options, wherever
// they stand before "--", and the paths.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "os_text.h"

enum class RunMode { convert, check, diff, fix, explain, help, version };

// What an option word does; the table below gives each its row.
enum class OptionId {
    check,
    diff,
    fix,
    tabWidth,
    outputFormat,
    color,
    statistics,
    stdinFilename,
    exclude,
    forceExclude,
    explain,
    baseline,
    writeBaseline,
    endOfOptions,
    help,
    version,
};

// How an option word takes its value: none, in the same word after '=' (--name=VALUE), or
// as the next word (--name VALUE), which may then hold a dot.
enum class ValueForm { none, joined, nextWord };

// The programs a word serves, as bits.
enum ProgramBits : unsigned { kQuilletWord = 1u, kLcmapWord = 2u };

// The modes of quillet a word serves, as bits; 0 for a word of every mode.
enum ModeBits : unsigned {
    kConvertMode = 1u << static_cast<unsigned>(RunMode::convert),
    kCheckMode = 1u << static_cast<unsigned>(RunMode::check),
    kDiffMode = 1u << static_cast<unsigned>(RunMode::diff),
    kFixMode = 1u << static_cast<unsigned>(RunMode::fix),
};

enum class Platform { any, windows };

struct OptionWord {
    const char* word;
    OptionId id;
    ValueForm form;
    const char* label;  // the word as --help shows it, with its value's name
    unsigned programs;
    unsigned modes;
    Platform platform;
    const char* help;  // lines for --help, each after the first begins a line of its own
};

extern const std::vector<OptionWord> kOptionWords;

inline constexpr int kDefaultTabWidth = 8;

struct CommandLine {
    RunMode mode = RunMode::convert;
    std::vector<char*> paths;  // the words that are no option, in their order
    std::string usageError;    // why the line is refused; empty when it is not
    // The values of the option words given with one, in their order.
    std::vector<std::pair<OptionId, const char*>> values;
    // The option words given without a value, in their order.
    std::vector<OptionId> flags;
    const char* explained = nullptr;  // the rule of --explain RULE, as given
    bool preview = false;           // --fix with --diff: the mend is shown, nothing written
    int tabWidth = 0;  // of --tab-width, from 1 to 16; 0 without it: each file's own step
    std::list<std::string> expanded;  // the matches of wildcards, which paths point into
};

// Reads argv[1..argc-1] for the program (kQuilletWord or kLcmapWord). Only the table's
// exact words are options, wherever they stand before "--"; "--" ends them. Every other
// word is a path, but for one before "--" that begins with '-', is not "-" and holds no dot:
// no path the loader takes, it is an unknown option, a usage error that names the nearest
// word of the table. --help and --version are taken as soon as they are met.
// A word that is a pattern of file names (Windows) is replaced by the files it matches, in
// their order, and stays as it is when it matches none.
CommandLine readCommandLine(const std::vector<CommandWord>& words, unsigned program);
CommandLine readCommandLine(int argc, char** argv, unsigned program);

// Prints "PROGRAM: WHY" and the hint to --help on standard error; the usage error's status.
int reportUsageError(const char* program, const std::string& why);

// What --help and --version print, on standard output.
void printQuilletHelp();
void printLcmapHelp();
void printVersion(const char* program);

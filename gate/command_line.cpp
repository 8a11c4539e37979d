// The command line's option words, and what --help and --version print.
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console_text.h"
#include "report_formats.h"
#include "rules.h"
#include "run_guards.h"

namespace {

// The lines of `text` no longer than kHelpWidth, broken between words.
std::string wrappedHelp(const std::string& text)
{
    // Characters are counted per line without the line break; a single word longer than this is
    // not cut but gets a line to itself.
    constexpr size_t kHelpWidth = 62;
    std::string wrapped;
    size_t lineStart = 0;
    // At the top of each turn wrapped.size() equals `at`, because every word is copied together
    // with the one blank after it. That is why lineStart, a place in `wrapped`, can be subtracted
    // from `space`, a place in `text`.
    for (size_t at = 0; at < text.size();) {
        const size_t space = std::min(text.find(' ', at), text.size());
        if (at != 0 && space - lineStart > kHelpWidth) {
            // The blank written after the previous word turns into the line break, so no character
            // is added or lost. The test for `at` keeps this from running at the first word, when
            // `wrapped` is still empty.
            wrapped.back() = '\n';
            lineStart = wrapped.size();
        }
        wrapped.append(text, at, space - at);
        if (space < text.size())
            wrapped += ' ';
        at = space + 1;
    }
    return wrapped;
}

// This string must stay above the table and outlive it: the --output-format row keeps only the
// pointer from c_str(). Within one source file such objects are initialised from top to bottom, so
// moving it below the table would have the row read a string not yet built.
const std::string kOutputFormatHelp = wrappedHelp(outputFormatHelp());

}  // namespace

// The order of the rows matters: --help prints them in it, and of two equally near suggestions for
// a mistyped word the earlier row wins. The number before the platform is the set of modes a word
// serves, 0 meaning that the mode is not tested. A new OptionId also needs a case in the switch of
// readCommandLine.
const std::vector<OptionWord> kOptionWords = {
    {"--check", OptionId::check, ValueForm::none, "--check FILE...", kQuilletWord, 0, Platform::any,
     "report every broken rule of every file, one per line, as\n"
     "FILE:LINE:COLUMN: error: MESSAGE; write no file; each file is\n"
     "judged on its own, as converting it alone would judge it"},
    {"--diff", OptionId::diff, ValueForm::none, "--diff FILE...", kQuilletWord, 0, Platform::any,
     "as --check, and show what the conversion of each file that\n"
     "keeps every rule would change, as a unified diff; as the\n"
     "conversion of all the files would, it refuses a destination\n"
     "that is another file of the run, so it can fail where --check\n"
     "passes"},
    {"--fix", OptionId::fix, ValueForm::none, "--fix FILE...", kQuilletWord, 0, Platform::any,
     "mend in each file what a machine can mend (blanks, line ends,\n"
     "a byte order mark, a last Ctrl-Z), then report what is left\n"
     "as --check does; with --diff, show the mend and write nothing"},
    {"--tab-width", OptionId::tabWidth, ValueForm::joined, "--tab-width=N", kQuilletWord, kFixMode,
     Platform::any,
     "with --fix: the tab stops, every N columns (1 to 16), for\n"
     "leading blanks that become tabs; without it, each file's own\n"
     "indentation step, one tab a level (tabs counting 8)"},
    {"--output-format", OptionId::outputFormat, ValueForm::joined, "--output-format=NAME",
     kQuilletWord, kCheckMode | kDiffMode | kFixMode, Platform::any,
     kOutputFormatHelp.c_str()},
    {"--color", OptionId::color, ValueForm::joined, "--color=WHEN", kQuilletWord,
     kCheckMode | kDiffMode | kFixMode, Platform::any,
     "colour the gcc and full reports: auto (the default: when\n"
     "standard output is a terminal), always or never"},
    {"--statistics", OptionId::statistics, ValueForm::none, "--statistics", kQuilletWord,
     kCheckMode | kDiffMode | kFixMode, Platform::any,
     "at the end, one line per rule broken on standard error,\n"
     "COUNT CODE NAME, the most frequent first"},
    {"--stdin-filename", OptionId::stdinFilename, ValueForm::nextWord, "--stdin-filename PATH",
     kQuilletWord, kCheckMode | kDiffMode | kFixMode, Platform::any,
     "the name of the text read from standard input (the path -),\n"
     "judged as a file of that name; --diff - and --fix --diff -\n"
     "need it"},
    {"--exclude", OptionId::exclude, ValueForm::nextWord, "--exclude PATTERN", kQuilletWord,
     kCheckMode | kDiffMode | kFixMode, Platform::any,
     "leave out what a directory holds whose path (or, for a\n"
     "pattern without /, whose name) matches the shell pattern;\n"
     "may be given more than once"},
    {"--force-exclude", OptionId::forceExclude, ValueForm::none, "--force-exclude", kQuilletWord,
     kCheckMode | kDiffMode | kFixMode, Platform::any,
     "apply --exclude to the paths named and to --stdin-filename\n"
     "too, as a hook that passes names needs; what it leaves out\n"
     "is not counted"},
    {"--explain", OptionId::explain, ValueForm::nextWord, "--explain RULE", kQuilletWord, 0,
     Platform::any,
     "say what the rule (a code such as Q103, or a name) refuses and\n"
     "why, with an example and its accepted form, and whether --fix\n"
     "mends it; a mode of its own"},
    {"--baseline", OptionId::baseline, ValueForm::nextWord, "--baseline FILE", kQuilletWord,
     kCheckMode | kDiffMode | kFixMode, Platform::any,
     "leave out the problems that FILE records (see\n"
     "--write-baseline), matched by file, rule and the line's text,\n"
     "not its number: they count for no status, and the summary\n"
     "says how many, and how many recorded problems are gone"},
    {"--write-baseline", OptionId::writeBaseline, ValueForm::nextWord, "--write-baseline FILE",
     kQuilletWord, kCheckMode, Platform::any,
     "record in FILE what --check would report, instead of\n"
     "reporting it, for --baseline; write no source; not with --fix\n"
     "or --diff"},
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
// A macro rather than a constant, so that the literal joins its neighbours at compile time in the
// help text.
#define QUILLET_MANUAL "docs\\quillet.html, in the folder unpacked from the zip"
#define LCMAP_MANUAL "docs\\quillet-lcmap.html, in the folder unpacked from the zip"
#else
#define QUILLET_MANUAL "man quillet"
#define LCMAP_MANUAL "man quillet-lcmap"
#endif

// Off Windows the value is Platform::any, so a row marked Platform::windows fails both comparisons
// in servesHere and is neither matched, suggested nor printed there.
constexpr Platform kThisPlatform =
#if defined(_WIN32)
    Platform::windows;
#else
    Platform::any;
#endif

bool servesHere(const OptionWord& row, unsigned program)
{
    return (row.programs & program) != 0 &&
           (row.platform == Platform::any || row.platform == kThisPlatform);
}

// The row of an option word, or null: a word with a dot could name a source, so it is never
// one. A word of a joined value is matched up to its '='.
const OptionWord* rowOf(std::string_view word, unsigned program)
{
    // The dot is looked for in the whole word, value included: "--tab-width=4.5" matches no row
    // here, and since isUnknownOption also lets words with a dot go, it ends up among the paths.
    if (word.find('.') != std::string_view::npos)
        return nullptr;
    for (const OptionWord& row : kOptionWords) {
        if (!servesHere(row, program))
            continue;
        const std::string_view name = row.word;
        // An exact match also accepts a joined option without its '=', such as a bare "--color";
        // readCommandLine then reports the missing value, which says more than "unknown option"
        // would.
        if (word == name)
            return &row;
        // The size is tested first so that word[name.size()] is inside the view. For "--color"
        // that is index 7: "--color=auto" has its '=' there and matches, "--colors=auto" has an
        // 's' and does not.
        if (row.form == ValueForm::joined && word.size() > name.size() && word.starts_with(name) &&
            word[name.size()] == '=')
            return &row;
    }
    return nullptr;
}

// The optimal string alignment distance: the fewest insertions, deletions, substitutions and
// swaps of two neighbours that turn one word into the other, no part edited twice. Only a
// distance of at most 2 is asked for, so words whose lengths differ by more are not measured
// (and a long word costs nothing).
size_t alignmentDistance(std::string_view a, std::string_view b)
{
    constexpr size_t kFar = 3;
    // The larger size comes first in each subtraction because size_t would wrap below zero. Each
    // edit changes the length by at most one, so a difference of 3 already means a distance of at
    // least 3.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) >= kFar)
        return kFar;
    const size_t width = b.size() + 1;
    // Three rows of the table are enough, as a cell looks back two rows at most. They are reused
    // in turn: row i lies at i % 3, the one before it at (i + 2) % 3 and the one before that at (i
    // + 1) % 3.
    std::vector<size_t> rows(3 * width);
    for (size_t i = 0; i <= a.size(); ++i) {
        size_t* const row = &rows[(i % 3) * width];
        const size_t* const up = &rows[((i + 2) % 3) * width];
        const size_t* const upTwo = &rows[((i + 1) % 3) * width];
        for (size_t j = 0; j <= b.size(); ++j) {
            // Along the edges one of the prefixes is empty, so the distance is the length of the
            // other. This also fills row 0 before any later row reads it.
            if (i == 0 || j == 0) {
                row[j] = i + j;
                continue;
            }
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three candidates are, in order: drop a character of `a`, insert one of `b`, and
            // keep or substitute the pair, which costs 0 when the two are equal.
            row[j] = std::min({up[j] + 1, row[j - 1] + 1, up[j - 1] + cost});
            // Two swapped neighbours cost one edit instead of two. For "--hlep" against "--help",
            // at i = j = 5 the pairs "le" and "el" cross, so the cell becomes upTwo[3] + 1 = 0 +
            // 1; the final 'p' matches and the result is 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], upTwo[j - 2] + 1);
        }
    }
    return rows[(a.size() % 3) * width + b.size()];
}

// The option word nearest to an unknown one, compared up to its '=': the first in --help's
// order of those at most two edits away, or null. "--" and "/?" are no hints: two characters
// are near any short word.
const OptionWord* nearestRow(std::string_view word, unsigned program)
{
    // With no '=' find gives npos, and substr then keeps the whole word. With one,
    // "--colour=always" is compared as "--colour", one edit from "--color"; the value would
    // otherwise count as edits.
    word = word.substr(0, word.find('='));
    const OptionWord* nearest = nullptr;
    // Starting at 3 with a strict comparison below admits distances 0 to 2 and keeps the first of
    // equal rows.
    size_t best = 3;
    for (const OptionWord& row : kOptionWords) {
        if (!servesHere(row, program) || std::strlen(row.word) <= 2)
            continue;
        const size_t distance = alignmentDistance(word, row.word);
        if (distance < best) {
            best = distance;
            nearest = &row;
        }
    }
    return nearest;
}

// A word that the loader would refuse anyway for its missing dot, and that looks like an
// option: refused as a mistyped one rather than taken for a path.
bool isUnknownOption(std::string_view word)
{
    // The size test spares "-", which stands for standard input and has to reach the paths.
    return word.size() > 1 && word.front() == '-' && word.find('.') == std::string_view::npos;
}

// The suggestion is drawn from the rows of `program` alone, so quillet-lcmap does not propose a
// word that only quillet takes.
std::string unknownOptionError(std::string_view word, unsigned program)
{
    std::string why = "unknown option '";
    why += word;
    why += '\'';
    if (const OptionWord* const row = nearestRow(word, program); row != nullptr) {
        why += "; did you mean '";
        why += row->word;
        why += "'?";
    }
    return why;
}

// --diff checks too: with both, the diff is shown. With --fix, --diff shows the mend.
RunMode combined(RunMode mode, OptionId word)
{
    // The stronger mode wins whatever the order: fix over diff, diff over check. So "--fix --diff"
    // and "--diff --fix" both give RunMode::fix, and the wish for a diff has to be kept apart, in
    // CommandLine::preview.
    if (word == OptionId::fix || mode == RunMode::fix)
        return RunMode::fix;
    if (word == OptionId::diff || mode == RunMode::diff)
        return RunMode::diff;
    return RunMode::check;
}

// The tab width of --tab-width: 1 to 16 in decimal digits; 0 for any other value.
int tabWidthOf(std::string_view value)
{
    // Two digits at most keep the sum below 100, so it cannot overflow however long the value is.
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != value.npos)
        return 0;
    int width = 0;
    for (const char digit : value)
        width = width * 10 + (digit - '0');
    // A zero needs no test of its own, since "0" and "00" already yield the refusing value; "08"
    // is accepted as 8 and "17" gives 0.
    return width <= 16 ? width : 0;
}

unsigned modeBit(RunMode mode)
{
    // The same shift builds the ModeBits constants in the header, so the two agree even if RunMode
    // is reordered. Modes without a constant there, such as explain, get a bit that no row holds,
    // and a row limited to some modes is then refused.
    return 1u << static_cast<unsigned>(mode);
}

void printRows(unsigned program)
{
    // Help text starts at column 19 counted from 0: the indent of 2 plus these 17.
    constexpr size_t kLabelWidth = 17;
    for (const OptionWord& row : kOptionWords) {
        if (!servesHere(row, program))
            continue;
        const size_t label = std::strlen(row.label);
        printOut("  %s", row.label);
        // At least two blanks must part label and help. "--check FILE..." has 15 characters and
        // just fits, 15 + 2 = 17; "--output-format=NAME" has 20, so its help starts on the next
        // line.
        if (label + 2 > kLabelWidth)
            printOut("\n%*s", static_cast<int>(kLabelWidth + 2), "");
        else
            printOut("%*s", static_cast<int>(kLabelWidth - label), "");
        for (const char* line = row.help;;) {
            const char* end = std::strchr(line, '\n');
            if (end == nullptr) {
                printOut("%s\n", line);
                break;
            }
            // The precision cuts the output at the line break, as the help is one literal with no
            // terminator there; the padding after it sets up the next line.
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
    // A word that is no pattern and a pattern without matches take the same way: the word itself
    // becomes the path, so a later error can name what was typed.
    if (matches.empty()) {
        line.paths.push_back(word.text);
        return;
    }
    for (std::string& match : matches) {
        // The string is stored before its address is taken. `expanded` is a list because its
        // elements stay put as it grows; in a vector, a reallocation would leave earlier paths
        // dangling. For the same reason a copied CommandLine would have paths that point into the
        // strings of the original.
        line.expanded.push_back(std::move(match));
        line.paths.push_back(line.expanded.back().data());
    }
}

// --explain RULE: one rule, no other mode word and no file.
void takeExplainMode(CommandLine& line)
{
    int rules = 0;
    for (const auto& [id, value] : line.values)
        if (id == OptionId::explain) {
            // A repeated --explain overwrites the rule, but the count then refuses the line, so
            // which one is kept does not matter.
            line.explained = value;
            ++rules;
        }
    // Any of the mode words has moved the mode away from convert by now, and so has
    // --write-baseline, which counts as --check.
    if (line.mode != RunMode::convert)
        line.usageError = "option '--explain' is a mode of its own: it goes with none of "
                          "'--check', '--diff' and '--fix'";
    else if (rules != 1)
        line.usageError = "option '--explain' is given once, with one rule";
    else if (!line.paths.empty())
        line.usageError = std::string("'--explain RULE' takes no file: '") + line.paths[0] + "'";
    // Set even when the line is refused. When it is accepted, the test of modes in readCommandLine
    // needs it to turn away words such as --tab-width.
    line.mode = RunMode::explain;
}

// A line that asks only for the mode, the words after it unread.
CommandLine onlyMode(RunMode mode)
{
    // A fresh object drops everything read so far, an error included: "--bogus --help" shows the
    // help and reports nothing.
    CommandLine line;
    line.mode = mode;
    return line;
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv, unsigned program)
{
    std::vector<CommandWord> words;
    // The words are marked as no patterns, so this overload expands no wildcard. Only the pointers
    // are copied, and the paths and values of the result go on pointing into argv.
    for (int i = 1; i < argc; ++i)
        words.push_back({argv[i], false});
    return readCommandLine(words, program);
}

// One pass sorts the words into paths, flags and values and settles the mode; the checks that
// depend on the whole line follow it. Each check runs only while usageError is empty, so the first
// error found is the one reported, and the order of the checks decides which message the user
// sees.
CommandLine readCommandLine(const std::vector<CommandWord>& words, unsigned program)
{
    CommandLine line;
    // Rows are kept for the checks after the loop, because a word may come before the one that
    // decides the mode, as in "--tab-width=4 --fix a.c".
    std::vector<const OptionWord*> given;
    bool optionsEnded = false;
    bool checkGiven = false;
    bool explainGiven = false;
    bool recording = false;
    bool matching = false;
    const size_t count = words.size();
    for (size_t i = 0; i < count; ++i) {
        char* const word = words[i].text;
        const OptionWord* const row = optionsEnded ? nullptr : rowOf(word, program);
        if (row == nullptr) {
            if (!optionsEnded && isUnknownOption(word) && line.usageError.empty())
                line.usageError = unknownOptionError(word, program);
            // An unknown option is added to the paths as well; usageError is what marks the line
            // as refused, so it has to be looked at before the paths are used.
            addPath(line, words[i]);
            continue;
        }
        switch (row->id) {
        case OptionId::help:
            return onlyMode(RunMode::help);
        case OptionId::version:
            return onlyMode(RunMode::version);
        case OptionId::endOfOptions:
            // From here on rowOf is not asked, so even "--help" or a second "--" is a path.
            optionsEnded = true;
            break;
        case OptionId::check:
        case OptionId::diff:
        case OptionId::fix:
            // Only a written --check counts, not the check mode that --write-baseline brings, so
            // that "--fix --write-baseline FILE" gets the message about --write-baseline further
            // down.
            checkGiven = checkGiven || row->id == OptionId::check;
            line.preview = line.preview || row->id == OptionId::diff;
            line.mode = combined(line.mode, row->id);
            break;
        case OptionId::explain:
            explainGiven = true;
            break;
        case OptionId::writeBaseline:
            recording = true;
            line.mode = combined(line.mode, OptionId::check);
            break;
        case OptionId::baseline:
            matching = true;
            break;
        case OptionId::tabWidth:
        case OptionId::outputFormat:
        case OptionId::color:
        case OptionId::statistics:
        case OptionId::stdinFilename:
        case OptionId::exclude:
        case OptionId::forceExclude:
            break;
        }
        // A matched word is at least as long as the row's, so this index reaches the terminator at
        // worst. The value is the rest of the same word and may be empty, as in "--color=".
        if (row->form == ValueForm::joined && word[std::strlen(row->word)] == '=')
            line.values.emplace_back(row->id, word + std::strlen(row->word) + 1);
        else if (row->form == ValueForm::joined && line.usageError.empty())
            line.usageError = std::string("option '") + row->word + "' needs a value: " + row->label;
        if (row->form == ValueForm::none)
            line.flags.push_back(row->id);
        if (row->form == ValueForm::nextWord) {
            // The next word is taken whatever it looks like: in "--exclude --help" the second word
            // is the pattern, and no help is shown. Advancing i here keeps the loop from reading
            // it again.
            if (++i < count)
                line.values.emplace_back(row->id, words[i].text);
            else if (line.usageError.empty())
                line.usageError = std::string("option '") + row->word + "' needs a value: " + row->label;
        }
        given.push_back(row);
    }
    if (line.usageError.empty() && checkGiven && line.mode == RunMode::fix)
        line.usageError = "options '--fix' and '--check' do not go together: --fix checks too";
    // This has to come before the test of modes, which would otherwise still see convert and judge
    // the other words by it.
    if (explainGiven && line.usageError.empty())
        takeExplainMode(line);
    // Placed before the general test of modes, which would refuse the same lines but without
    // saying why. The mode can only be diff or fix here, as --explain beside a recording was
    // refused above.
    if (line.usageError.empty() && recording && line.mode != RunMode::check)
        line.usageError = "option '--write-baseline' records what --check reports: it goes "
                          "with neither --fix nor --diff";
    if (line.usageError.empty() && recording && matching)
        line.usageError = "options '--baseline' and '--write-baseline' do not go together";
    // These words do serve check mode, so the test of modes below would let them through with
    // --write-baseline.
    for (const OptionWord* row : given)
        if (line.usageError.empty() && recording &&
            (row->id == OptionId::outputFormat || row->id == OptionId::color ||
             row->id == OptionId::statistics))
            line.usageError = std::string("option '") + row->word +
                              "' does not go with '--write-baseline', which reports nothing";
    // The mode is final by now. With "--check --tab-width=4" the row allows kFixMode, 8, and the
    // mode's bit is 2; they share none, so the word is refused.
    for (const OptionWord* row : given)
        if (line.usageError.empty() && row->modes != 0 && (row->modes & modeBit(line.mode)) == 0)
            line.usageError = std::string("option '") + row->word + "' does not serve this mode";
    for (const auto& [id, value] : line.values) {
        if (id != OptionId::tabWidth || !line.usageError.empty())
            continue;
        // Of several valid widths the last one counts; an invalid one stops the rest, since
        // usageError is then set.
        line.tabWidth = tabWidthOf(value);
        if (line.tabWidth == 0)
            line.usageError = std::string("invalid tab width '") + value +
                              "': --tab-width=N takes N from 1 to 16";
    }
    // --diff alone raised the flag too, but there the mode itself says that a diff is shown; the
    // flag is left only for --fix with --diff.
    line.preview = line.preview && line.mode == RunMode::fix;
    return line;
}

int reportUsageError(const char* program, const std::string& why)
{
    // A usage error is status 2, whatever becomes of standard output.
    setOutputFailureStatus(2);
    // `why` quotes words from the command line, so it is passed as an argument and not as the
    // format, where a '%' in it would be read as a conversion.
    printErr("%s: %s\nTry '%s --help' for more information.\n", program, why.c_str(), program);
    return 2;
}

void printQuilletHelp()
{
    writeText(stdout,
        "Usage: quillet FILE...\n"
        "  or:  quillet --check FILE...\n"
        "  or:  quillet --diff FILE...\n"
        "  or:  quillet --fix [--diff] [--tab-width=N] FILE...\n"
        "  or:  quillet --explain RULE\n"
        "Hold C sources against fixed rules on characters, blanks and quoted literals, and\n"
        "convert those that keep them: line comments become block comments, and literals\n"
        "in code are wrapped as _T(literal).\n"
        "\n"
        "  FILE...          convert each file in turn, to its path cut after the last dot\n"
        "                   followed by c (a.cpp gives a.c, a.c is replaced); the first\n"
        "                   broken rule stops the run\n");
    // The options come from the table, so a new row appears here by itself, while the usage lines
    // and the exit statuses around it are fixed text to be kept in step by hand.
    printRows(kQuilletWord);
    writeText(stdout,
        "\n"
        "With --check, --diff or --fix, a directory stands for the C and C++ sources\n"
        "below it, and the path - for standard input. With --fix -, the text, mended or\n"
        "not, goes whole to standard output and the report to standard error.\n"
        "\n"
        "Exit status:\n"
        "  0  every file was converted (with --check or --diff: every file keeps every rule;\n"
        "     with --fix: nothing is left to report but in the text of -)\n"
        "  1  a rule is broken (with --fix: a problem is left); without --check, --diff or\n"
        "     --fix also: a file could not be loaded or written, or standard output could\n"
        "     not be written\n"
        "  2  a usage error; with --check, --diff or --fix also: a file could not be read\n"
        "     (with --fix: or written back), no file was given, or standard output could\n"
        "     not be written\n"
        "\n"
        "Rules, as CODE NAME:\n");
    // The rules of content: the code of an unreadable file is no rule of it.
    std::vector<const Rule*> rules;
    for (const Rule& rule : kRules)
        if (rule.ofContent)
            rules.push_back(&rule);
    // Rounded up, so that the left column takes the odd rule. The list reads downwards: with 7
    // rules half is 4, the lines pair 0 with 4, 1 with 5 and 2 with 6, and rule 3 stands alone.
    const size_t half = (rules.size() + 1) / 2;
    for (size_t i = 0; i < half; ++i) {
        if (i + half < rules.size())
            printOut("  %s %-30s %s %s\n", rules[i]->code, rules[i]->name,
                        rules[i + half]->code, rules[i + half]->name);
        else
            printOut("  %s %s\n", rules[i]->code, rules[i]->name);
    }
    writeText(stdout, "\nThe rules and every message: " QUILLET_MANUAL "\n");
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
    // Only the rows that carry kLcmapWord are printed: "--", --help, --version and, on Windows,
    // "/?".
    printRows(kLcmapWord);
    writeText(stdout,
        "\n"
        "Exit status: 0 when every file was mapped, 1 at the first failure.\n"
        "\n"
        "More: " LCMAP_MANUAL "\n");
}

void printVersion(const char* program)
{
    printOut("%s %s\n", program, QUILLET_VERSION);
}

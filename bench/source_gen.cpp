// Writes C sources that look like ordinary code and keep every rule of the checks:
// tab indentation, single blanks, nothing after a line's last visible character,
// backslashes only in literals and comments, and literals with accepted neighbours.
#include "source_gen.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast, and the same everywhere (unlike the standard distributions).
struct Rng {
    // SourceWriter sets it to the seed, and each draw moves it on. One draw added or left out
    // anywhere shifts all draws after it, so the text for a given seed changes from that point.
    uint64_t state;

    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Scales the upper 32 bits of a draw to 0..n-1 without a division: with 0x80000000 as the
    // upper half and n = 100, the product shifted down gives 50. The product of two 32-bit values
    // fits in 64 bits. n = 0 gives 0.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * n) >> 32); }
    // Uses up one draw whatever the percentage: 0 is never true, 100 always.
    bool chance(uint32_t percent) { return below(100) < percent; }
    // Both ends are included: between(2, 4) is 2 + below(3), so 2, 3 or 4. low must not exceed
    // high, or the unsigned difference wraps.
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }

    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items)
    {
        return items[below(static_cast<uint32_t>(N))];
    }
};

// The array size is written out by hand. If it is larger than the list, the rest are empty views,
// and words() would then write two blanks in a row. The entries hold no quote, slash, asterisk or
// backslash, so a word can neither end a literal nor close a comment.
constexpr std::array<std::string_view, 64> kWords = {
    "the",    "value",  "count",   "buffer", "line",   "next",   "first",  "last",
    "file",   "name",   "size",    "table",  "entry",  "index",  "result", "error",
    "check",  "read",   "write",   "open",   "close",  "start",  "end",    "text",
    "length", "offset", "pointer", "list",   "node",   "key",    "flag",   "mode",
    "is",     "of",     "to",      "and",    "when",   "not",    "a",      "for",
    "keeps",  "moves",  "returns", "holds",  "skips",  "counts", "finds",  "stops",
    "empty",  "full",   "old",     "new",    "small",  "large",  "every",  "each",
    "before", "after",  "here",    "only",   "again",  "once",   "still",  "then",
};

// Lower-case letters only: enumBlock turns them into capitals, and name() and serialName() join
// them with underscores.
constexpr std::array<std::string_view, 32> kNames = {
    "count", "total", "value", "index", "limit", "width", "height", "depth",
    "flags", "mode",  "state", "level", "score", "step",  "offset", "length",
    "first", "last",  "head",  "tail",  "left",  "right", "small",  "large",
    "inner", "outer", "lower", "upper", "begin", "end",   "cursor", "marker",
};

constexpr std::array<std::string_view, 6> kTypes = {"int", "long", "unsigned", "char", "size_t",
                                                    "double"};

constexpr std::array<std::string_view, 8> kCalls = {"report", "store", "emit",  "trace",
                                                    "append", "push",  "print", "log"};

constexpr std::array<std::string_view, 8> kHeaders = {"stdio.h",  "stdlib.h", "string.h",
                                                      "ctype.h",  "errno.h",  "stddef.h",
                                                      "limits.h", "assert.h"};

// Each entry is two characters of output, a backslash and the one after it, so sq() writes a
// four-character literal such as '\n' and no real control character.
constexpr std::array<std::string_view, 6> kCharEscapes = {"\\'", "\\0", "\\\\", "\\n", "\\r", "\\t"};

// Each has a lone apostrophe, which opens no literal. They appear in comments and inside
// double-quoted literals, and no counter is raised for them.
constexpr std::array<std::string_view, 6> kApostrophes = {"it's", "don't", "can't",
                                                          "isn't", "won't", "that's"};

// Plain characters of a single-quoted literal: no quote, no backslash, and no slash or
// asterisk, so that no comment mark can form around one.
constexpr std::string_view kPlainChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !#$%&()+,-.:;<=>?@[]^_`{|}~\"";

// Ends the recursion between statement() and the block writers: a block opened at depth 3 has its
// body at depth 4, where statement() draws simple statements only. Continuation lines there still
// reach depth 5.
constexpr int kMaxDepth = 4;

// Joins the parts; a braced list evaluates them in order, which keeps the random draws, and
// so the text, the same with every compiler.
std::string cat(std::initializer_list<std::string_view> parts)
{
    // The views may point into temporaries, such as the strings name() returns. Those live until
    // the end of the caller's full expression, and the parts are copied before that.
    std::string result;
    for (std::string_view part : parts)
        result.append(part);
    return result;
}

// Appends whole lines to the caller's string and raises the caller's counters while the pieces are
// made, not by reading the text afterwards. Both are held by reference and must outlive the
// writer. writeHeader comes first and once, then writeTopItem as often as needed.
class SourceWriter {
public:
    // Neither clears the string nor resets the counters; the caller does that beforehand.
    SourceWriter(uint64_t seed, GenCounts& counts, std::string& out)
        : rng_{seed}, counts_(counts), out_(out)
    {
    }

    void writeHeader();
    void writeTopItem();

private:
    Rng rng_;
    GenCounts& counts_;
    std::string& out_;
    // One sequence for functions, macros, tables and enums, so two top-level items never get the
    // same number.
    uint32_t serial_ = 0;

    void indent(int depth) { out_.append(static_cast<size_t>(depth), '\t'); }
    void line(int depth, std::string_view text);
    void codeLine(int depth, const std::string& code);
    std::string name();
    std::string serialName();
    // The bound is excluded: number(10) gives "0" to "9".
    std::string number(uint32_t below) { return std::to_string(rng_.below(below)); }
    std::string words(uint32_t low, uint32_t high);
    std::string commentText();
    std::string dqContent();
    std::string dq();
    std::string sq();

    void commentGroup(int depth);
    void blockComment(int depth);
    void statements(int depth, uint32_t count);
    void statement(int depth);
    void ifBlock(int depth);
    void forBlock(int depth);
    void switchBlock(int depth);
    void function();
    void defineLine();
    void stringTable();
    void charTable();
    void enumBlock();
};

// Makes no draw and adds no comment, so it suits fixed lines such as closing braces, and lines
// that nothing may follow.
void SourceWriter::line(int depth, std::string_view text)
{
    indent(depth);
    out_.append(text);
    out_.push_back('\n');
}

// A line of code, sometimes followed by a trailing line comment or a short block comment.
void SourceWriter::codeLine(int depth, const std::string& code)
{
    indent(depth);
    out_.append(code);
    // Of 100 rolls, 14 add a line comment, 4 a block comment and 82 nothing. The code was built
    // before the call, so its draws come before this one.
    const uint32_t roll = rng_.below(100);
    if (roll < 14) {
        out_.append(" //");
        out_.append(commentText());
        // Counts as a group of its own, even if commentGroup writes the very next line. The block
        // comment below raises no counter, since only line comments grow.
        ++counts_.commentGroups;
    } else if (roll < 18) {
        out_.append(" /* ");
        out_.append(words(1, 4));
        out_.append(" */");
    }
    out_.push_back('\n');
}

// Names may repeat; where a distinct one is needed, serialName() adds a number.
std::string SourceWriter::name()
{
    std::string result(rng_.pick(kNames));
    if (rng_.chance(40)) {
        result.push_back('_');
        result.append(rng_.pick(kNames));
    }
    return result;
}

// Puts blanks only between words, none at either end, so callers add their own. With low at 1 or
// more the result is never empty.
std::string SourceWriter::words(uint32_t low, uint32_t high)
{
    std::string result;
    const uint32_t count = rng_.between(low, high);
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0)
            result.push_back(' ');
        result.append(rng_.pick(kWords));
    }
    return result;
}

// The tail of a line comment: never empty here, never "*/", never a final backslash or
// blank, and it starts with a blank so that a later line of a group never begins with "/".
std::string SourceWriter::commentText()
{
    std::string result = " ";
    result.append(words(1, 5));
    // The bands are 10 for a quoted word, 6 for a quoted letter, 6 for a lone apostrophe and 4 for
    // a backslash; the other 74 add nothing. Each ends in a plain word, which keeps the quote or
    // backslash off the end of the line.
    const uint32_t roll = rng_.below(100);
    if (roll < 10) {
        result.append(" \"");
        result.append(rng_.pick(kWords));
        result.append("\" here");
        ++counts_.commentLiterals;
    } else if (roll < 16) {
        result.append(" '");
        result.push_back(static_cast<char>('a' + rng_.below(26)));
        result.append("' too");
        ++counts_.commentLiterals;
    } else if (roll < 22) {
        result.push_back(' ');
        result.append(rng_.pick(kApostrophes));
        result.append(" needed");
    } else if (roll < 26) {
        result.append(" ends with \\n first");
    }
    // The second draw, which picks the mark, happens only if the first succeeds.
    if (rng_.chance(20))
        result.push_back(rng_.chance(50) ? '.' : ':');
    return result;
}

// The inside of a double-quoted literal: words with the escapes \n, \t and \".
std::string SourceWriter::dqContent()
{
    std::string result;
    if (rng_.chance(8))
        result.append("\\t");
    result.append(words(1, 4));
    const uint32_t roll = rng_.below(100);
    if (roll < 25) {
        result.append(rng_.chance(50) ? " %d" : ": %s");
    } else if (roll < 35) {
        // The inner quotes are written with their backslashes, so the literal does not end at
        // them.
        result.append(" \\\"");
        result.append(rng_.pick(kWords));
        result.append("\\\"");
    } else if (roll < 40) {
        result.push_back(' ');
        result.append(rng_.pick(kApostrophes));
    } else if (roll < 44) {
        result.append(" (#");
        result.append(std::to_string(rng_.below(100)));
        result.append(")");
    }
    // Adds a backslash and an n, not a line feed, so a literal never runs over a line end.
    // generateBlankEndedSource relies on this when it puts a blank before each line feed.
    if (rng_.chance(35))
        result.append("\\n");
    return result;
}

std::string SourceWriter::dq()
{
    // Counted when made, so the caller must write each result exactly once: a dropped one would
    // leave expectedGrowth() 4 bytes too high. The same holds for sq().
    ++counts_.literals;
    return cat({"\"", dqContent(), "\""});
}

std::string SourceWriter::sq()
{
    ++counts_.literals;
    std::string result = "'";
    // Gives one escape or one plain character, so the literal is never empty and is 4 or 3 bytes
    // long.
    if (rng_.chance(40))
        result.append(rng_.pick(kCharEscapes));
    else
        result.push_back(kPlainChars[rng_.below(static_cast<uint32_t>(kPlainChars.size()))]);
    result.push_back('\'');
    return result;
}

// One to four comment lines at the same indentation. The caller follows it with code, so
// that the group ends where the generator counts it.
void SourceWriter::commentGroup(int depth)
{
    const uint32_t lines = rng_.chance(45) ? 1 : rng_.between(2, 4);
    // A single line is never blank, and for it the && skips the draw.
    const bool blankLast = lines >= 2 && rng_.chance(20);
    for (uint32_t i = 0; i < lines; ++i) {
        indent(depth);
        out_.append("//");
        const bool last = i + 1 == lines;
        // The first line has text in any case, a middle one is blank in 12 of 100 cases, and the
        // last follows blankLast, which is settled before the loop.
        const bool blank = last ? blankLast : (i != 0 && rng_.chance(12));
        if (!blank)
            out_.append(commentText());
        out_.push_back('\n');
    }
    ++counts_.commentGroups;
    // A group of three lines ending in a bare "//" adds 1 to both counters, so its expected growth
    // is 3 * (1 - 1) = 0 bytes; with text on the last line it is 3.
    counts_.blankEndedGroups += blankLast ? 1 : 0;
}

void SourceWriter::blockComment(int depth)
{
    if (rng_.chance(40)) {
        indent(depth);
        out_.append("/* ");
        out_.append(words(2, 7));
        out_.append(" */\n");
        return;
    }
    line(depth, "/*");
    const uint32_t lines = rng_.between(1, 4);
    for (uint32_t i = 0; i < lines; ++i) {
        indent(depth);
        if (rng_.chance(10)) {
            // No blank after the asterisk, as it would stand right before the line feed.
            out_.append(" *\n");
            continue;
        }
        out_.append(" * ");
        out_.append(words(2, 8));
        if (rng_.chance(15)) {
            out_.append(" \"");
            out_.append(rng_.pick(kWords));
            out_.push_back('"');
            ++counts_.commentLiterals;
        }
        out_.push_back('\n');
    }
    line(depth, " */");
}

void SourceWriter::statements(int depth, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t roll = rng_.below(100);
        if (roll < 12)
            commentGroup(depth);
        else if (roll < 14)
            blockComment(depth);
        else if (roll < 18)
            out_.push_back('\n');
        // Runs on every pass, whatever came before it, so a comment group is followed by code as
        // commentGroup requires.
        statement(depth);
    }
}

void SourceWriter::statement(int depth)
{
    const bool nest = depth < kMaxDepth;
    // At the depth limit only cases 0 to 11 can come up. Above it, 4 of 16 draws open a block: two
    // an if, one a for, and one a switch through the default. A new simple statement must keep the
    // nesting cases last and raise both bounds.
    switch (rng_.below(nest ? 16 : 12)) {
    case 0:
        codeLine(depth, cat({rng_.pick(kTypes), " ", name(), " = ", number(1000), ";"}));
        break;
    case 1:
        codeLine(depth, cat({name(), " = ", name(), " + ", name(), ";"}));
        break;
    case 2:
        codeLine(depth, cat({"printf(", dq(), ", ", name(), ");"}));
        break;
    case 3:
        codeLine(depth, cat({"puts(", dq(), ");"}));
        break;
    case 4:
        codeLine(depth, cat({"putchar(", sq(), ");"}));
        break;
    case 5:
        codeLine(depth, cat({name(), " = ", name(), " ? ", dq(), " : ", dq(), ";"}));
        break;
    case 6:
        codeLine(depth, cat({rng_.pick(kCalls), "(", name(), ", ", dq(), ", ", sq(), ");"}));
        break;
    case 7:
        // A string split over two lines: the first part ends its line.
        line(depth, cat({"message = ", dq()}));
        // Each part is a literal of its own, so the pair counts two and is expected to grow by 8
        // bytes.
        codeLine(depth + 1, cat({dq(), ";"}));
        break;
    case 8:
        codeLine(depth, cat({"const char marks[] = {", sq(), ", ", sq(), ", ", sq(), "};"}));
        break;
    case 9:
        codeLine(depth, cat({"if (strcmp(", name(), ", ", dq(), ") == 0)"}));
        // Has to follow the condition directly, since the if has no braces.
        codeLine(depth + 1, cat({"return ", number(10), ";"}));
        break;
    case 10:
        codeLine(depth, cat({name(), "[", name(), "] = ", sq(), ";"}));
        break;
    case 11:
        codeLine(depth, cat({"++", name(), ";"}));
        break;
    case 12:
    case 13:
        ifBlock(depth);
        break;
    case 14:
        forBlock(depth);
        break;
    default:
        switchBlock(depth);
        break;
    }
}

void SourceWriter::ifBlock(int depth)
{
    if (rng_.chance(50))
        codeLine(depth, cat({"if (", name(), " == ", sq(), ") {"}));
    else
        codeLine(depth, cat({"if (", name(), " > ", number(100), ") {"}));
    // At least one statement, so the body is never empty.
    statements(depth + 1, rng_.between(1, 4));
    if (rng_.chance(30)) {
        codeLine(depth, "} else {");
        statements(depth + 1, rng_.between(1, 3));
    }
    line(depth, "}");
}

void SourceWriter::forBlock(int depth)
{
    codeLine(depth, cat({"for (i = 0; i < ", name(), "; ++i) {"}));
    statements(depth + 1, rng_.between(1, 4));
    line(depth, "}");
}

void SourceWriter::switchBlock(int depth)
{
    codeLine(depth, cat({"switch (", name(), ") {"}));
    const uint32_t cases = rng_.between(2, 4);
    for (uint32_t i = 0; i < cases; ++i) {
        codeLine(depth, cat({"case ", sq(), ":"}));
        statements(depth + 1, rng_.between(1, 2));
        line(depth + 1, "break;");
    }
    line(depth, "default:");
    codeLine(depth + 1, cat({"return ", dq(), ";"}));
    line(depth, "}");
}

std::string SourceWriter::serialName()
{
    // The braced list draws the name before the counter rises; a result looks like count_total_7.
    return cat({name(), "_", std::to_string(++serial_)});
}

void SourceWriter::function()
{
    // Half of the functions get a block comment. The second draw is made only for the others, so
    // 30 of 100 get a line comment group and 20 none.
    if (rng_.chance(50))
        blockComment(0);
    else if (rng_.chance(60))
        commentGroup(0);
    codeLine(0, cat({"static int ", serialName(), "(const char* ", name(), ", int ", name(), ")"}));
    line(0, "{");
    statements(1, rng_.between(3, 10));
    codeLine(1, cat({"return ", name(), ";"}));
    line(0, "}");
    out_.push_back('\n');
}

void SourceWriter::defineLine()
{
    // Drawn in a statement of its own, ahead of the value, which fixes the order of the draws.
    const std::string macro = serialName();
    // Only the chosen branch runs, so a macro with a number counts no literal.
    const std::string value = rng_.chance(60) ? dq() : number(4096);
    codeLine(0, cat({"#define ", macro, " ", value}));
}

void SourceWriter::stringTable()
{
    const std::string head = cat({"static const char* const ", serialName(), "[] = {"});
    const uint32_t entries = rng_.between(2, 6);
    // Either all entries on one line, with separators between them only, or one entry per line,
    // each with its own comma, the last included.
    if (rng_.chance(50)) {
        std::string text = head;
        for (uint32_t i = 0; i < entries; ++i)
            text.append(cat({i == 0 ? "" : ", ", dq()}));
        codeLine(0, cat({text, "};"}));
    } else {
        codeLine(0, head);
        for (uint32_t i = 0; i < entries; ++i)
            codeLine(1, cat({dq(), ","}));
        line(0, "};");
    }
    out_.push_back('\n');
}

void SourceWriter::charTable()
{
    std::string text = cat({"static const char ", serialName(), "[] = {"});
    const uint32_t entries = rng_.between(2, 8);
    for (uint32_t i = 0; i < entries; ++i)
        text.append(cat({i == 0 ? "" : ", ", sq()}));
    codeLine(0, cat({text, "};"}));
}

void SourceWriter::enumBlock()
{
    // Takes one number for the whole enum instead of calling serialName() per name, so the tag and
    // its constants share it: mode_7 holds entries such as COUNT_7.
    const std::string suffix = cat({"_", std::to_string(++serial_)});
    codeLine(0, cat({"enum ", name(), suffix, " {"}));
    const uint32_t entries = rng_.between(2, 6);
    for (uint32_t i = 0; i < entries; ++i) {
        std::string entry(rng_.pick(kNames));
        for (char& c : entry)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        codeLine(1, cat({entry, suffix, ","}));
    }
    line(0, "};");
    out_.push_back('\n');
}

// A comment group first (so that no literal starts the text), then the include lines.
void SourceWriter::writeHeader()
{
    line(0, cat({"// unit_", number(10000), ".c:", commentText()}));
    line(0, "//");
    line(0, "// Generated for the benchmarks.");
    // The three lines are one group. The bare "//" is in the middle and the last line has text, so
    // it is not counted as blank-ended.
    ++counts_.commentGroups;
    const uint32_t includes = rng_.between(2, 6);
    for (uint32_t i = 0; i < includes; ++i) {
        if (rng_.chance(60)) {
            line(0, cat({"#include <", rng_.pick(kHeaders), ">"}));
            continue;
        }
        // Built without dq(), as a file name here must count as an include literal and not as one
        // that grows.
        out_.append(cat({"#include \"", name(), ".h\""}));
        ++counts_.includeLiterals;
        if (rng_.chance(30)) {
            out_.append(cat({" //", commentText()}));
            ++counts_.commentGroups;
        }
        out_.push_back('\n');
    }
    out_.push_back('\n');
}

void SourceWriter::writeTopItem()
{
    // Of 100 items, about 60 are functions, 15 macros, 10 string tables, 8 character tables and 7
    // enums. Each writer ends with a line feed, so the next item starts on a fresh line.
    const uint32_t roll = rng_.below(100);
    if (roll < 60)
        function();
    else if (roll < 75)
        defineLine();
    else if (roll < 85)
        stringTable();
    else if (roll < 93)
        charTable();
    else
        enumBlock();
}

}  // namespace

std::string generateSource(uint64_t seed, size_t targetBytes, GenCounts& counts)
{
    // Discards what the caller's counts held, so totals over several files have to be added up
    // after each call.
    counts = GenCounts{};
    std::string out;
    // The extra room is for the item that crosses the target; a longer one only costs a
    // reallocation.
    out.reserve(targetBytes + 4096);
    SourceWriter writer(seed, counts, out);
    writer.writeHeader();
    // The size is checked between items, so no item is cut short and the text reaches at least
    // targetBytes. Even a target of 0 yields the header.
    while (out.size() < targetBytes)
        writer.writeTopItem();
    counts.bytes = static_cast<int64_t>(out.size());
    return out;
}

std::string generateBlankEndedSource(uint64_t seed, size_t targetBytes, int64_t& lines)
{
    // The writer needs counters, but these are dropped: they describe the text before the blanks
    // go in.
    GenCounts counts;
    std::string item;
    // Writes into item, not out, so that each piece can be copied with its blanks added. The
    // reference stays valid because item is only cleared, never replaced.
    SourceWriter writer(seed, counts, item);
    std::string out;
    out.reserve(targetBytes + 4096);
    lines = 0;
    // No line of the generator ends inside a literal, so the blank lands in code or in a
    // comment; a literal that ends its line may be followed by a space.
    const auto append = [&] {
        for (char c : item) {
            if (c == '\n') {
                // "a;" and its line feed grow from 3 to 4 bytes, and an empty line becomes a blank
                // and a line feed.
                out.push_back(' ');
                ++lines;
            }
            out.push_back(c);
        }
        // Without this the next call would copy the earlier items again.
        item.clear();
    };
    writer.writeHeader();
    append();
    // The size includes the added blanks, so for the same seed and target this may stop after
    // fewer items than generateSource.
    while (out.size() < targetBytes) {
        writer.writeTopItem();
        append();
    }
    return out;
}

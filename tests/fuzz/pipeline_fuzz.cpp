// Feeds arbitrary bytes through the checks and both rewriting passes, and through the
// passes alone, and asserts what must hold of every conversion. Two oracles: the model of
// check_model.h, written from the rules and sharing no code with the product, gives each
// text's verdict and the construct of each character, against which the run and the cursor
// are held; the buffer cursor, run over source and result, judges the rewriting passes
// (it shares no code with them, and is itself held to the model).
//
// Every input is used twice: as it is, and decoded one byte per token from a small
// vocabulary of C pieces, so that texts which pass the checks are common.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "check_model.h"
#include "construct_spans.h"
#include "fix_mode.h"
#include "mend.h"
#include "phase_tokens.h"
#include "pipeline.h"
#include "problems.h"
#include "report_formats.h"
#include "rules.h"
#include "src_context.h"
#include "text_check.h"
#include "text_edits.h"
#include "text_layout.h"
#include "walk_events.h"

namespace {

struct AbortSignal {};

[[noreturn]] void throwAbortSignal()
{
    throw AbortSignal{};
}

[[noreturn]] void fail(const char* what, const std::string& src, const std::string& out)
{
    std::fprintf(stderr, "property broken: %s\nsource (%zu bytes): ", what, src.size());
    std::fwrite(src.data(), 1, src.size(), stderr);
    std::fprintf(stderr, "\nconverted (%zu bytes): ", out.size());
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// Lays the text out as readSrcFile does: a zero-filled buffer of twice its size, the
// cursor rewound; or, tight, with room for its terminator only. The text must not be
// empty (an empty file is refused on loading).
void load(const std::string& text, bool tight = false)
{
    layOutText(text, "fuzz.cpp", 1, tight ? static_cast<int32_t>(text.size() + 1) : 0);
}

// Runs step; false when it ended in abortApp.
template <typename Step>
bool survives(Step step)
{
    try {
        step();
        return true;
    } catch (const AbortSignal&) {
        return false;
    }
}

// The text in the buffer, which must end inside its capacity.
std::string bufferText(const std::string& src)
{
    const size_t capacity = static_cast<size_t>(srcContext.bufferSize);
    const void* nul = std::memchr(srcContext.buffer, '\0', capacity);
    if (nul == nullptr)
        fail("the text does not end inside the buffer", src, "");
    return std::string(srcContext.buffer,
                       static_cast<size_t>(static_cast<const char*>(nul) - srcContext.buffer));
}

// The passes keep scan positions of their own; the checks leave the cursor rewound.
void expectCursorRewound(const std::string& src)
{
    if (srcContext.cursor != srcContext.buffer || srcContext.langCons != LC_CODE ||
        srcContext.consStart != nullptr || srcContext.consEnd != nullptr)
        fail("a pass moved the cursor", src, "");
}

// ---- The oracle: the buffer cursor over a text -------------------------------------

struct Constructs {
    std::vector<int32_t> kind;  // the construct of each character
    std::vector<bool> opens;    // a construct opens at this character
    std::vector<size_t> close;  // for an opening: where its construct closes, or the size
};

bool isLiteral(int32_t kind)
{
    return kind == LC_DOUBLE_QUOTED || kind == LC_SINGLE_QUOTED;
}

Constructs classify(const std::string& text)
{
    layOutText(text, "fuzz.cpp", 1, static_cast<int32_t>(text.size() + 1));
    Constructs c{std::vector<int32_t>(text.size()), std::vector<bool>(text.size()),
                 std::vector<size_t>(text.size(), text.size())};
    size_t open = 0;
    for (bcRewind(); *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePos();
        const auto at = static_cast<size_t>(srcContext.cursor - srcContext.buffer);
        c.kind[at] = srcContext.langCons;
        if (srcContext.consStart == srcContext.cursor) {
            c.opens[at] = true;
            open = at;
        }
        if (srcContext.consEnd == srcContext.cursor)
            c.close[open] = at;
    }
    resetSrcContext();
    return c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool allBlank(const std::string& s, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k)
        if (!isBlank(s[k]))
            return false;
    return true;
}

bool startsWith(const std::string& text, size_t at, std::string_view piece)
{
    return at <= text.size() && text.compare(at, piece.size(), piece) == 0;
}

// A line comment of the source, as the cursor finds it, with its place in its group.
struct LineComment {
    size_t slash;    // its first slash
    size_t lineEnd;  // its line feed, or the text's size
    size_t lineStart;
    bool alone;      // only blanks before it on its line
    bool blankTail;  // only blanks, or nothing, after its slashes
    bool opensGroup;
    bool endsGroup;
};

// The line comments of the source and their groups: a group is a longest run of
// consecutive lines that each hold the same blanks and then a line comment.
std::vector<LineComment> findLineComments(const std::string& src, const Constructs& cs)
{
    std::vector<LineComment> found;
    bool groupOpen = false;
    for (size_t i = 0; i < src.size(); ++i) {
        if (!cs.opens[i] || cs.kind[i] != LC_LINE_COMMENT)
            continue;
        LineComment c{};
        c.slash = i;
        c.lineEnd = cs.close[i];
        const size_t feed = i == 0 ? std::string::npos : src.rfind('\n', i - 1);
        c.lineStart = feed == std::string::npos ? 0 : feed + 1;
        c.alone = allBlank(src, c.lineStart, i);
        c.blankTail = allBlank(src, i + 2, c.lineEnd);
        c.opensGroup = !groupOpen;
        if (groupOpen && (!c.alone || src.compare(c.lineStart, i - c.lineStart, src,
                                                  found.back().lineStart,
                                                  found.back().slash - found.back().lineStart) != 0))
            fail("oracle: a group went on into a line that does not continue it", src, "");
        const size_t indent = i - c.lineStart;
        const size_t next = c.lineEnd + 1;
        c.endsGroup = !c.alone || c.lineEnd == src.size() ||
                      src.compare(next, indent, src, c.lineStart, indent) != 0 ||
                      !startsWith(src, next + indent, "//");
        groupOpen = !c.endsGroup;
        found.push_back(c);
    }
    if (groupOpen)
        fail("oracle: a group is open at the end of the text", src, "");
    return found;
}

// The first slash of the first line comment that the pass must refuse, or npos: a tail
// that holds "*/"; a later line of a group whose tail begins with a slash (" *" and that
// slash read "*/"); a group's last line that ends with a backslash before its line feed,
// spelt as one or as the trigraph.
size_t refusedComment(const std::string& src, const std::vector<LineComment>& comments)
{
    for (const LineComment& c : comments) {
        const std::string_view tail(src.data() + c.slash + 2, c.lineEnd - c.slash - 2);
        if (tail.find("*/") != std::string_view::npos)
            return c.slash;
        if (!c.opensGroup && tail.starts_with('/'))
            return c.slash;
        if (c.endsGroup && c.lineEnd < src.size() &&
            (tail.ends_with('\\') || tail.ends_with("\?\?/")))
            return c.slash;
    }
    return std::string::npos;
}

size_t lineOf(const std::string& text, size_t at)
{
    size_t line = 1;
    for (size_t k = 0; k < at && k < text.size(); ++k)
        line += text[k] == '\n';
    return line;
}

// Whether each literal opening of the text stands on an include line: from a "#include"
// in code to a line feed in code or the opening of a comment.
std::vector<bool> literalsOnIncludeLines(const std::string& text, const Constructs& cs)
{
    std::vector<bool> onInclude(text.size());
    bool include = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t kind = cs.kind[i];
        if (kind == LC_CODE && text[i] == '#' && startsWith(text, i + 1, "include"))
            include = true;
        else if ((kind == LC_CODE && text[i] == '\n') ||
                 (cs.opens[i] && (kind == LC_LINE_COMMENT || kind == LC_BLOCK_COMMENT)))
            include = false;
        else if (cs.opens[i] && isLiteral(kind))
            onInclude[i] = include;
    }
    return onInclude;
}

size_t countLiterals(const Constructs& cs)
{
    size_t count = 0;
    for (size_t i = 0; i < cs.kind.size(); ++i)
        count += cs.opens[i] && isLiteral(cs.kind[i]);
    return count;
}

// Source and result side by side.
class Walk {
public:
    Walk(const std::string& src, const std::string& out, const Constructs& co)
        : src_(src), out_(out), co_(co)
    {
    }

    // The result holds `piece` at the walk's place, each character of construct `kind`.
    void expectInserted(std::string_view piece, int32_t kind, const char* what)
    {
        if (!startsWith(out_, j_, piece))
            fail(what, src_, out_);
        expectKind(piece.size(), kind, what);
    }

    // The next `count` characters of both texts are equal; in the result they are of
    // construct `kind`.
    void expectCarried(size_t count, int32_t kind, const char* what)
    {
        if (i_ + count > src_.size() || out_.compare(j_, count, src_, i_, count) != 0)
            fail(what, src_, out_);
        expectKind(count, kind, what);
        i_ += count;
    }

    // The source's next `count` characters have no counterpart in the result.
    void dropSource(size_t count) { i_ += count; }

    size_t at() const { return i_; }
    bool done() const { return i_ == src_.size(); }
    void expectEnd() const
    {
        if (j_ != out_.size())
            fail("the result has more text than the source accounts for", src_, out_);
    }

private:
    void expectKind(size_t count, int32_t kind, const char* what)
    {
        if (j_ + count > out_.size())
            fail(what, src_, out_);
        for (size_t k = 0; k < count; ++k)
            if (co_.kind[j_ + k] != kind)
                fail(what, src_, out_);
        j_ += count;
    }

    const std::string& src_;
    const std::string& out_;
    const Constructs& co_;
    size_t i_ = 0;
    size_t j_ = 0;
};

// The exact inverse: the result is the source with each line comment's slashes replaced
// by its group's pair, " */" after a group's last tail unless that line closes with "*/",
// and "_T(" ")" around each literal in code off include lines; code stays code, comment
// text comment, literals literals of their kind. Returns the number of wrapped literals.
size_t walkConversion(const std::string& src, const std::string& out, const Constructs& cs,
                      const Constructs& co, const std::vector<LineComment>& comments)
{
    const std::vector<bool> onInclude = literalsOnIncludeLines(src, cs);
    Walk walk(src, out, co);
    size_t next = 0;
    size_t wrapped = 0;
    bool groupOpen = false;
    while (!walk.done()) {
        const size_t i = walk.at();
        if (next < comments.size() && comments[next].slash == i) {
            const LineComment& c = comments[next++];
            const bool closesWithPair = !c.opensGroup && c.endsGroup && c.blankTail;
            const char* pair = c.opensGroup ? "/*" : closesWithPair ? "*/" : " *";
            walk.dropSource(2);
            walk.expectInserted(pair, LC_BLOCK_COMMENT,
                                "a line comment's slashes became the wrong pair");
            walk.expectCarried(c.lineEnd - i - 2, closesWithPair ? LC_CODE : LC_BLOCK_COMMENT,
                               "a line comment's text changed or left the comment");
            if (c.endsGroup && !closesWithPair)
                walk.expectInserted(" */", LC_BLOCK_COMMENT,
                                    "a group's last line lost its \" */\"");
            if (!walk.done())
                walk.expectCarried(1, c.endsGroup ? LC_CODE : LC_BLOCK_COMMENT,
                                   "a line comment's line feed changed or left its group");
            groupOpen = !c.endsGroup;
            continue;
        }
        const int32_t kind = cs.kind[i];
        if (cs.opens[i] && isLiteral(kind)) {
            const bool closed = cs.close[i] < src.size();
            const size_t length = (closed ? cs.close[i] + 1 : src.size()) - i;
            const bool wraps = closed && !onInclude[i];
            if (wraps)
                walk.expectInserted("_T(", LC_CODE, "a literal in code lost its \"_T(\"");
            walk.expectCarried(length, kind, "a literal changed or changed its construct");
            if (wraps)
                walk.expectInserted(")", LC_CODE, "a literal in code lost its \")\"");
            wrapped += wraps;
            continue;
        }
        if (kind == LC_LINE_COMMENT)
            fail("oracle: a line comment outside the list", src, out);
        if (groupOpen && !isBlank(src[i]))
            fail("oracle: code inside a group", src, out);
        const int32_t stays = kind == LC_BLOCK_COMMENT || groupOpen ? LC_BLOCK_COMMENT : LC_CODE;
        walk.expectCarried(1, stays, "code or a block comment changed, or changed its construct");
    }
    walk.expectEnd();
    return wrapped;
}

// The properties that the result shows by itself, counted against the source.
void checkResult(const std::string& src, const std::string& out, const Constructs& cs,
                 const Constructs& co, const std::vector<LineComment>& comments, size_t wrapped)
{
    for (const int32_t kind : co.kind)
        if (kind == LC_LINE_COMMENT)
            fail("a line comment is left in the result", src, out);

    if (countLiterals(co) != countLiterals(cs))
        fail("the result has another number of literals than the source", src, out);
    const std::vector<bool> onInclude = literalsOnIncludeLines(out, co);
    size_t wrappedInResult = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (!co.opens[i] || !isLiteral(co.kind[i]) || onInclude[i] || co.close[i] == out.size())
            continue;
        if (i < 3 || out.compare(i - 3, 3, "_T(") != 0 || !startsWith(out, co.close[i] + 1, ")"))
            fail("a literal in code of the result is not wrapped", src, out);
        ++wrappedInResult;
    }
    if (wrappedInResult != wrapped)
        fail("the result wraps another number of literals than the source holds", src, out);

    size_t groupsGrowing = 0;
    for (const LineComment& c : comments)
        groupsGrowing += c.endsGroup && (c.opensGroup || !c.blankTail);
    if (out.size() != src.size() + 3 * groupsGrowing + 4 * wrapped)
        fail("the length is not the source's plus 3 per group and 4 per literal", src, out);
}

// A text that passed the checks: the line comment pass refuses exactly the comments that
// a block comment could not hold, and otherwise the result keeps every property.
void checkAccepted(const std::string& src, bool refused, size_t refusedLine,
                   const std::string& out)
{
    const Constructs cs = classify(src);
    const std::vector<LineComment> comments = findLineComments(src, cs);
    const size_t mustRefuse = refusedComment(src, comments);
    if (refused != (mustRefuse != std::string::npos))
        fail(refused ? "a text was refused that a block comment can hold"
                     : "a line comment was converted that a block comment cannot hold",
             src, out);
    if (refused) {
        if (refusedLine != lineOf(src, mustRefuse))
            fail("the refusal points at another line", src, out);
        return;
    }
    const Constructs co = classify(out);
    const size_t wrapped = walkConversion(src, out, cs, co, comments);
    checkResult(src, out, cs, co, comments, wrapped);
}

// The constructs of a log, as values.
std::vector<BcSpan> spansOf(const BcSpanLog& log)
{
    return std::vector<BcSpan>(log.spans, log.spans + log.count);
}

bool sameSpans(const std::vector<BcSpan>& a, const std::vector<BcSpan>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const BcSpan& x, const BcSpan& y) {
        return x.kind == y.kind && x.start == y.start && x.end == y.end;
    });
}

// Whether a log handed on with the text is the one a walk of the text makes.
bool isWalkedLog(const BcSpanLog& handed)
{
    const std::vector<BcSpan> spans = spansOf(handed);
    const std::vector<int32_t> includes(handed.includes, handed.includes + handed.includeCount);
    const int32_t walkEnd = handed.walkEnd;
    changeText();
    const BcSpanLog& walked = bcConstructSpans();
    return sameSpans(spans, spansOf(walked)) && walked.walkEnd == walkEnd &&
           includes == std::vector<int32_t>(walked.includes, walked.includes + walked.includeCount);
}

// The log that the line comment pass hands on is the one a walk of the converted text
// makes.
void expectLogOfConversion(const std::string& src)
{
    const BcSpanLog* handed = bcLogOfText();
    if (handed != nullptr && !isWalkedLog(*handed))
        fail("the log handed on by the line comment pass is not the converted text's",
             src, bufferText(src));
}

// ---- The check mode: every problem, the first one being the run's ----------------

// The reports of refused texts go to memory, the last one read back from there.
char reportText[1 << 16];

void forgetReport()
{
    std::fflush(stdout);
    std::rewind(stdout);
}

// The message of the report just printed: the line after its empty line.
std::string reportedMessage()
{
    std::fflush(stdout);
    const std::string_view report(reportText, static_cast<size_t>(std::ftell(stdout)));
    const size_t from = report.find("\n\n") + 2;
    return std::string(report.substr(from, report.find('\n', from) - from));
}

// Where and why a run that converts stopped, if it did.
struct Refusal {
    bool refused;
    int32_t line;
    int32_t column;
    std::string message;
};

Refusal refusalOfRun()
{
    const char* lineStart = srcContext.cursor;
    while (lineStart > srcContext.buffer && lineStart[-1] != '\n')
        --lineStart;
    return {true, bcGetLine(), static_cast<int32_t>(srcContext.cursor - lineStart) + 1,
            reportedMessage()};
}

// Every report format gives the check mode's problems, the same and in the same order: each
// problem's line, column and rule, read back from what the format wrote; and every problem
// breaks a named rule.
struct ReadBack {
    int32_t line;
    int32_t column;
    std::string code;
};

std::string renderedReport(OutputFormat format, const std::vector<Problem>& problems,
                           const std::string& src)
{
    char* data = nullptr;
    size_t size = 0;
    std::FILE* const kept = stdout;
    stdout = open_memstream(&data, &size);
    startReport({format, false, false, false});
    reportProblems("t.cpp", problems, src, nullptr);
    finishReport();
    std::fclose(stdout);
    stdout = kept;
    std::string out(data, size);
    std::free(data);
    return out;
}

// The number after `key` at or after `at`, `at` moved past it; -1 when there is none.
int32_t numberAfter(const std::string& text, std::string_view key, size_t& at)
{
    at = text.find(key, at);
    if (at == std::string::npos)
        return -1;
    at += key.size();
    int32_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        number = number * 10 + (text[at++] - '0');
    return number;
}

std::string wordAfter(const std::string& text, std::string_view key, size_t& at, char end)
{
    at = text.find(key, at);
    if (at == std::string::npos)
        return {};
    at += key.size();
    const size_t stop = text.find(end, at);
    std::string word = text.substr(at, stop - at);
    at = stop;
    return word;
}

// A line format's records are found at line starts: a source line that full shows never
// begins one.
std::vector<ReadBack> readBack(OutputFormat format, const std::string& written)
{
    const std::string out = "\n" + written;
    std::vector<ReadBack> found;
    size_t at = 0;
    for (;;) {
        ReadBack record{-1, -1, {}};
        switch (format) {
        case OutputFormat::gcc:
        case OutputFormat::full:
            record.line = numberAfter(out, "\nt.cpp:", at);
            record.column = numberAfter(out, ":", at);
            break;
        case OutputFormat::json:
        case OutputFormat::jsonLines:
            record.line = numberAfter(out, "\"line\": ", at);
            record.column = numberAfter(out, "\"column\": ", at);
            record.code = wordAfter(out, "\"code\": \"", at, '"');
            break;
        case OutputFormat::sarif:
            if (at == 0)
                at = out.find("\"results\"");
            record.code = wordAfter(out, "\"ruleId\": \"", at, '"');
            record.line = numberAfter(out, "\"startLine\": ", at);
            record.column = numberAfter(out, "\"startColumn\": ", at);
            break;
        case OutputFormat::github:
            record.line = numberAfter(out, "\n::error file=t.cpp,line=", at);
            record.column = numberAfter(out, ",col=", at);
            break;
        case OutputFormat::msvc:
            record.line = numberAfter(out, "\nt.cpp(", at);
            record.column = numberAfter(out, ",", at);
            record.code = wordAfter(out, "): error ", at, ':');
            break;
        }
        if (record.line < 0 || record.column < 0)
            return found;
        found.push_back(record);
    }
}

// The length of the well-formed UTF-8 sequence at `at` by the table of well-formed byte
// sequences, or 0.
size_t wellFormedLength(const std::string& text, size_t at)
{
    struct Form {
        unsigned char lead0, lead1, second0, second1;
        size_t length;
    };
    static constexpr Form kForms[] = {
        {0x00, 0x7f, 0, 0, 1},       {0xc2, 0xdf, 0x80, 0xbf, 2}, {0xe0, 0xe0, 0xa0, 0xbf, 3},
        {0xe1, 0xec, 0x80, 0xbf, 3}, {0xed, 0xed, 0x80, 0x9f, 3}, {0xee, 0xef, 0x80, 0xbf, 3},
        {0xf0, 0xf0, 0x90, 0xbf, 4}, {0xf1, 0xf3, 0x80, 0xbf, 4}, {0xf4, 0xf4, 0x80, 0x8f, 4},
    };
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (const Form& form : kForms) {
        if (byte(at) < form.lead0 || byte(at) > form.lead1)
            continue;
        if (form.length == 1)
            return 1;
        if (at + form.length > text.size() || byte(at + 1) < form.second0 ||
            byte(at + 1) > form.second1)
            return 0;
        for (size_t i = 2; i < form.length; ++i)
            if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
                return 0;
        return form.length;
    }
    return 0;
}

// A problem's column as SARIF gives it, in UTF-16 code units: a character of four bytes is
// two, any other one, and so is a byte of no well-formed sequence.
int32_t utf16ColumnOf(const std::string& src, const Problem& problem)
{
    size_t start = 0;
    for (int32_t line = 1; line < problem.line; ++line)
        start = src.find('\n', start) + 1;
    const size_t end = std::min(src.find('\n', start), src.size());
    const size_t at = start + static_cast<size_t>(problem.column - 1);
    int32_t column = 1;
    size_t i = start;
    for (; i < at && i < end; ++column) {
        const size_t length = wellFormedLength(src, i);
        column += length == 4 ? 1 : 0;
        i += length == 0 ? 1 : length;
    }
    return column + static_cast<int32_t>(at > i ? at - i : 0);
}

void expectEveryFormatAgrees(const std::string& src, const std::vector<Problem>& problems)
{
    for (const Problem& problem : problems)
        if (problemRule(problem.message) == RuleId::none)
            fail("the check mode reported a problem of no rule", src, problemMessage(problem.message));
    for (const ReportFormatRow& row : kReportFormats) {
        const OutputFormat format = row.format;
        const std::string out = renderedReport(format, problems, src);
        const std::vector<ReadBack> found = readBack(format, out);
        if (found.size() != problems.size())
            fail("a report format gives another number of problems", src, out);
        for (size_t i = 0; i < found.size(); ++i) {
            const RuleId rule = problemRule(problems[i].message);
            if (rule == RuleId::none)
                fail("a problem of no rule", src, out);
            const std::string& code = ruleRow(rule).code;
            const int32_t column = format == OutputFormat::sarif
                                       ? utf16ColumnOf(src, problems[i])
                                       : problems[i].column;
            if (found[i].line != problems[i].line || found[i].column != column ||
                (!found[i].code.empty() && found[i].code != code))
                fail("a report format gives another problem or order", src, out);
        }
    }
}

// Collecting instead of stopping, the checks and the line comment pass report nothing
// exactly when the run converts, and their first report is the one that stopped the run.
void expectCheckModeAgrees(const std::string& src, const Refusal& run)
{
    load(src);
    auto record = std::make_unique<ProblemRecord>();
    try {
        runPasses(0, kReportingPasses);
    } catch (const FileEnded&) {
        fail("the check mode gave up a text it loaded", src, "");
    }
    const std::vector<Problem> problems = takeProblems();
    // The line comment pass asked only what it would refuse reports the same.
    load(src);
    try {
        runChecks();
        reportLineCommentRefusals();
    } catch (const FileEnded&) {
        fail("the check mode gave up a text it loaded", src, "");
    }
    const std::vector<Problem> judged = takeProblems();
    // The checks' problems as keys alone are the keys of their problems.
    load(src);
    std::vector<Problem> checked;
    std::vector<ProblemKey> keys;
    try {
        runChecks();
        checked = takeProblems();
        load(src);
        recordKeysOnly();
        runChecks();
        keys = takeProblemKeys();
    } catch (const FileEnded&) {
        fail("the check mode gave up a text it loaded", src, "");
    }
    record.reset();
    std::vector<std::pair<int32_t, uint32_t>> wanted;
    std::vector<std::pair<int32_t, uint32_t>> found;
    for (const Problem& problem : checked)
        wanted.emplace_back(problem.line, problem.message);
    for (const ProblemKey& key : keys)
        found.emplace_back(key.line, key.message);
    std::sort(wanted.begin(), wanted.end());
    std::sort(found.begin(), found.end());
    if (wanted != found)
        fail("the keys of the checks' problems are not those of the problems", src, "");
    if (!std::equal(problems.begin(), problems.end(), judged.begin(), judged.end(),
                    [](const Problem& a, const Problem& b) {
                        return a.line == b.line && a.column == b.column && a.order == b.order &&
                               a.message == b.message;
                    }))
        fail("the line comment pass reports other refusals when it only judges", src, "");
    expectEveryFormatAgrees(src, problems);
    if (problems.empty() != !run.refused)
        fail(run.refused ? "the check mode found nothing in a text that the run refuses"
                         : "the check mode found a problem in a text that the run converts",
             src, "");
    for (const Problem& problem : problems) {
        if (problem.order != 0)
            continue;
        if (problem.line != run.line || problem.column != run.column ||
            problemMessage(problem.message) != run.message)
            fail("the check mode's first problem is not the one that stops the run", src, "");
        return;
    }
    if (run.refused)
        fail("the check mode lost its first problem", src, "");
}

// The cursor gives each character of the text the construct that the model gives it.
void expectCursorAsModel(const std::string& src)
{
    const std::string text = src.substr(0, src.find('\0'));
    if (text.empty())
        return;
    const model::Classes expected = model::classify(text);
    const Constructs found = classify(text);
    for (size_t i = 0; i < text.size(); ++i)
        if (found.kind[i] != static_cast<int32_t>(expected.kind[i]))
            fail("the cursor gives a character another construct than the rules", src, "");
}

// The checks accept exactly the texts that the model accepts, and refuse the others with
// the model's rule, at its place.
void expectVerdictOfModel(const std::string& src, const Refusal& run)
{
    const model::Verdict v = model::judge(src);
    if (v.refused != run.refused)
        fail(run.refused ? "the checks refused a text that keeps every rule"
                         : "the checks accepted a text that breaks a rule",
             src, run.message);
    if (!v.refused)
        return;
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t k = 0; k < v.at; ++k)
        if (src[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    const std::string pass = std::string(v.pass) + "(): ";
    if (!run.message.starts_with(pass) || run.message.find(v.rule) == std::string::npos)
        fail("the checks refused a text by another rule than the model", src, run.message);
    if (static_cast<size_t>(run.line) != line ||
        static_cast<size_t>(run.column) != v.at - lineStart + 1)
        fail("the checks' refusal points at another place than the model's", src, run.message);
}

void runPipeline(const std::string& src)
{
    load(src);
    forgetReport();
    const bool accepted = survives(runChecks);
    const Refusal checks = accepted ? Refusal{false, 0, 0, {}} : refusalOfRun();
    if (!accepted) {
        expectVerdictOfModel(src, checks);
        expectCursorAsModel(src);
        expectCheckModeAgrees(src, checks);
        return;
    }
    if (src.compare(0, src.size(), srcContext.buffer, src.size()) != 0)
        fail("a check changed the text", src, "");
    expectCursorRewound(src);
    const bool refused = !survives(kPipeline[kCheckPasses].run);
    const size_t refusedLine = refused ? static_cast<size_t>(bcGetLine()) : 0;
    const Refusal run = refused ? refusalOfRun() : Refusal{false, 0, 0, {}};
    std::string out;
    if (!refused) {
        expectLogOfConversion(src);
        if (!survives(wrapQuotedStrings))
            fail("the wrapping pass refused a text", src, "");
        expectCursorRewound(src);
        out = bufferText(src);
    }
    checkAccepted(src, refused, refusedLine, out);
    expectCheckModeAgrees(src, run);
    expectVerdictOfModel(src, checks);
    expectCursorAsModel(src);
}

// Runs one or both passes on the text; the result, or nothing when the first refused it.
std::optional<std::string> runPasses(const std::string& text, bool commentsFirst, bool tight)
{
    load(text, tight);
    if (commentsFirst && !survives(convertLineComments))
        return std::nullopt;
    if (!survives(wrapQuotedStrings))
        fail("the wrapping pass refused a text", text, "");
    expectCursorRewound(text);
    return bufferText(text);
}

// The passes must stay within the buffer on any text, however little room it leaves, and
// read nothing after the text's end: what follows a NUL changes nothing.
void runPassesAlone(const std::string& text)
{
    const size_t nul = text.find('\0');
    for (const bool commentsFirst : {true, false}) {
        const std::optional<std::string> result = runPasses(text, commentsFirst, false);
        if (runPasses(text, commentsFirst, true) != result)
            fail("the room in the buffer changed the result", text, result.value_or("(refused)"));
        if (nul == std::string::npos)
            continue;
        const std::optional<std::string> cut =
            nul == 0 ? std::string() : runPasses(text.substr(0, nul), commentsFirst, false);
        if (result != cut)
            fail("the text after a NUL changed the result", text, result.value_or("(refused)"));
    }
}

// One token per byte: the pieces that the checks and the passes care about.
constexpr std::string_view kTokens[] = {
    "//", "/*", "*/", " ", "\t", "\n", "\"", "'", "\\", "x", "#include", "(", ")", ",", ";", "{",
    "}", ":", "*", "/", " \"a\"", " 'b'", "\\n", "\\\"", "\\'", "\\\\", "#", "\n//", "\n\t//",
    " //", "_T(", "\n\t",
};

std::string decode(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t k = 0; k < size; ++k)
        text += kTokens[data[k] % std::size(kTokens)];
    return text;
}

// The first walk sees on arbitrary bytes what the cursor sees driven on every character,
// with every vector type; and checkEscapedChars logs what it meets: the constructs, the
// include words, the first backslash in code of each line as its problem, and where the
// walk ended.
void expectFirstWalkAsCursor(const std::string& src)
{
    load(src);
    const WalkSeen expected = walkSeenByCursor();
    for (const WalkChars chars : {WalkChars::plain, WalkChars::base, WalkChars::wide}) {
        WalkSeen seen;
        if (walkSeenByBits(chars, seen) && !(seen == expected))
            fail("the first walk sees the text otherwise than the cursor", src, "");
    }
    std::vector<BcSpan> spans;
    std::vector<int32_t> includes;
    std::vector<std::pair<int32_t, int32_t>> backslashes;
    const char* const buffer = srcContext.buffer;
    int32_t line = 1;
    ptrdiff_t lineStart = 0;
    ptrdiff_t counted = 0;
    for (const WalkEvent& event : expected.events) {
        const auto at = static_cast<int32_t>(event.at);
        if (event.kind == WalkEvent::opens) {
            spans.push_back({event.langCons, at, -1});
        } else if (event.kind == WalkEvent::closes) {
            spans.back().end = at;
        } else if (buffer[at] == '#') {
            if (bcIsIncludeWord(buffer + at))
                includes.push_back(at);
        } else {
            for (; counted < event.at; ++counted)
                if (buffer[counted] == '\n') {
                    ++line;
                    lineStart = counted + 1;
                }
            if (backslashes.empty() || backslashes.back().first != line)
                backslashes.emplace_back(line, static_cast<int32_t>(event.at - lineStart + 1));
        }
    }
    auto record = std::make_unique<ProblemRecord>();
    try {
        checkEscapedChars();
    } catch (const FileEnded&) {
        fail("checkEscapedChars gave up a text", src, "");
    }
    std::vector<std::pair<int32_t, int32_t>> reported;
    for (const Problem& problem : takeProblems())
        reported.emplace_back(problem.line, problem.column);
    record.reset();
    if (reported != backslashes)
        fail("checkEscapedChars reports other backslashes than the cursor finds in code", src, "");
    if (!sameSpans(spansOf(bcSpanLog), spans) ||
        std::vector<int32_t>(bcSpanLog.includes, bcSpanLog.includes + bcSpanLog.includeCount) !=
            includes ||
        bcSpanLog.walkEnd != expected.cursor)
        fail("checkEscapedChars logs the text otherwise than the cursor finds it", src, "");
    expectCursorRewound(src);
}

// The rule's format with its placeholders given the values in order: the message that the
// values of a found problem stand for.
std::string filledWith(RuleId rule, const std::vector<std::string>& values)
{
    std::string out;
    size_t next = 0;
    for (const char* at = ruleFormat(rule).text(); *at != '\0'; ++at) {
        if (at[0] != '%' || at[1] == '\0') {
            out += *at;
        } else if (*++at == '%') {
            out += '%';
        } else {
            out += next < values.size() ? values[next] : "(missing)";
            ++next;
        }
    }
    return next == values.size() ? out : out + " (values left over)";
}

// The check of a text in memory finds the problems that the check mode finds in the loaded
// text, each at the offset of its place.
void expectTextCheckAgrees(const std::string& src)
{
    load(src);
    auto record = std::make_unique<ProblemRecord>();
    std::vector<Problem> judged;
    try {
        judged = problemsOfLoadedText();
    } catch (const FileEnded&) {
        fail("the check mode gave up a text it loaded", src, "");
    }
    record.reset();
    resetSrcContext();
    const std::vector<FoundProblem> found = checkText(src, "fuzz.cpp", {});
    if (found.size() != judged.size())
        fail("the check of a text in memory finds other problems than the check mode", src, "");
    const std::string_view counted = std::string_view(src).substr(0, src.find('\0'));
    for (size_t i = 0; i < found.size(); ++i) {
        const FoundProblem& problem = found[i];
        if (problem.line != judged[i].line || problem.column != judged[i].column ||
            problem.message != problemMessage(judged[i].message) ||
            problem.rule != problemRule(judged[i].message) ||
            filledWith(problem.rule, problem.args) != problem.message)
            fail("the check of a text in memory finds other problems than the check mode", src, "");
        const auto offset = static_cast<size_t>(problem.offset);
        const std::string_view before = counted.substr(0, std::min(offset, counted.size()));
        const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        if (offset >= src.size() ||
            std::count(before.begin(), before.end(), '\n') + 1 != problem.line ||
            (offset <= counted.size() && offset - lineStart + 1 != static_cast<size_t>(problem.column)))
            fail("a problem's offset is not the place of its line and column", src, "");
    }
}

void runAll(const std::string& text)
{
    if (text.empty())
        return;
    expectFirstWalkAsCursor(text);
    runPipeline(text);
    runPassesAlone(text);
    expectTextCheckAgrees(text);
}

}  // namespace

// ---- The mend of --fix: what it changes, and what it must leave ------------------

namespace mend_properties {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void failMend(const char* what, const std::string& src, const std::string& out)
{
    std::fprintf(stderr, "mend property broken: %s\nsource (%zu bytes): ", what, src.size());
    std::fwrite(src.data(), 1, src.size(), stderr);
    std::fprintf(stderr, "\nmended (%zu bytes): ", out.size());
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// The log that a mend which changed the text hands on is the one a walk of the mended text
// makes.
void expectCarriedLog(const std::string& src, const std::string& out)
{
    const BcSpanLog* carried = bcLogOfText();
    if (carried == nullptr)
        failMend("the mend handed on no log of the mended text", src, out);
    if (!isWalkedLog(*carried))
        failMend("the log handed on by the mend is not the mended text's", src, out);
}

// The mend of a text, or nullopt when it is not to be mended.
std::optional<std::string> mendOf(const std::string& text, int tabWidth)
{
    load(text);
    bool changed = false;
    std::string whyNot;
    std::string left;
    const bool mendable = mendText(tabWidth, changed, whyNot, left);
    const std::string mended(srcContext.buffer, static_cast<size_t>(srcContext.srcSize));
    if (changed != (mended != text) || (!mendable && mended != text))
        failMend("the mend's word on a change differs from the text", text, mended);
    if (!mendable)
        return std::nullopt;
    if (changed)
        expectCarriedLog(text, mended);
    return mended;
}

// The problems as (line, column, message).
std::vector<std::tuple<int32_t, int32_t, std::string>> problemValues(const std::vector<Problem>& problems)
{
    std::vector<std::tuple<int32_t, int32_t, std::string>> values;
    for (const Problem& problem : problems)
        values.emplace_back(problem.line, problem.column, problemMessage(problem.message));
    return values;
}

// The problems that --fix leaves in a text it mended, found through the log that the mend
// carried over, are those that --check finds in the mended text: the checks, then what the
// line comment pass refuses.
void expectProblemsLeftAsChecked(const std::string& text, int tabWidth)
{
    load(text);
    auto record = std::make_unique<ProblemRecord>();
    bool changed = false;
    std::string whyNot;
    std::vector<Problem> left;
    try {
        recordKeysOnly();
        runChecks();
        const std::vector<ProblemKey> checked = takeProblemKeys();
        std::string note;
        if (!mendText(tabWidth, changed, whyNot, note) || !changed) {
            record.reset();
            return;
        }
        left = problemsOfMendedText(checked);
    } catch (const FileEnded&) {
        failMend("the fix mode gave up a text it loaded", text, "");
    }
    const std::string mended(srcContext.buffer, static_cast<size_t>(srcContext.srcSize));
    load(mended);
    try {
        runPasses(0, kReportingPasses);
    } catch (const FileEnded&) {
        failMend("the check mode gave up a mended text", text, mended);
    }
    const std::vector<Problem> checked = takeProblems();
    record.reset();
    if (problemValues(left) != problemValues(checked))
        failMend("the problems left by the mend are not those that the check finds", text, mended);
}

std::vector<BcSpan> spansOfText(const std::string& text)
{
    load(text);
    const BcSpanLog& log = bcConstructSpans();
    return std::vector<BcSpan>(log.spans, log.spans + log.count);
}

bool isLiteralKind(int32_t kind)
{
    return kind == LC_DOUBLE_QUOTED || kind == LC_SINGLE_QUOTED;
}

bool isGap(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool twoMarks(const std::string& text)
{
    return text.starts_with(std::string(kByteOrderMark) + std::string(kByteOrderMark));
}

// The text without its marks at the start and the end that the mend takes away: the last
// end-of-file mark unless the mended text kept it (in a literal left open).
std::string withoutMarks(std::string text, bool endMarkKept)
{
    if (text.starts_with(kByteOrderMark) && !twoMarks(text))
        text.erase(0, kByteOrderMark.size());
    if (!text.empty() && text.back() == '\x1a' && text.find('\x1a') == text.size() - 1 && !endMarkKept)
        text.pop_back();
    return text;
}

// Side by side, the two texts hold the same characters once blanks and carriage returns
// are set aside, and a gap between two of them is empty in both or, unless a line feed
// follows it, in neither.
void expectSameCharactersAndGaps(const std::string& src, const std::string& out)
{
    const std::string before =
        withoutMarks(src, !out.empty() && out.back() == '\x1a' && src.find('\x1a') == src.size() - 1);
    size_t i = 0;
    size_t j = 0;
    while (true) {
        const size_t gapBefore = i;
        const size_t gapAfter = j;
        while (i < before.size() && isGap(before[i]))
            ++i;
        while (j < out.size() && isGap(out[j]))
            ++j;
        const bool lineEnd = i == before.size() || before[i] == '\n';
        if ((i > gapBefore) != (j > gapAfter) && !(i > gapBefore && lineEnd))
            failMend("a run of blanks vanished or came into being", src, out);
        if (i == before.size() || j == out.size()) {
            if (i != before.size() || j != out.size())
                failMend("the characters besides blanks differ", src, out);
            return;
        }
        if (before[i++] != out[j++])
            failMend("the characters besides blanks differ", src, out);
    }
}

// Literals in the text, by span.
bool inLiteral(const std::vector<BcSpan>& spans, size_t at)
{
    for (const BcSpan& span : spans)
        if (isLiteralKind(span.kind) && static_cast<size_t>(span.start) <= at &&
            (span.end < 0 || at <= static_cast<size_t>(span.end)))
            return true;
    return false;
}

// A run of spaces at `at` left on purpose: within <...> on a line that names a header.
bool inHeaderName(const std::string& text, size_t at)
{
    const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t lineEnd = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    const size_t column = at - lineStart;
    const size_t open = line.rfind('<', column);
    const size_t close = line.find('>', column);
    return open != std::string::npos && close != std::string::npos &&
           (line.find("include") < open || line.find("import") < open ||
            line.find("embed") < open);
}

// A blank before a line end at `at` left on purpose: after a backslash, ??/ or a quote, or
// in a run of blanks that a lone carriage return stands in.
bool splicesOrFollowsQuote(const std::string& text, size_t at)
{
    while (at > 0 && isGap(text[at - 1])) {
        if (text[at - 1] == '\r')
            return true;
        --at;
    }
    return at > 0 && (text[at - 1] == '\\' || text[at - 1] == '\'' ||
                      (at >= 3 && text.compare(at - 3, 3, "?" "?/") == 0));
}

// Spaces at `at` left on purpose between a backslash or ??/ and a line end.
bool blanksBeforeSplicedLineEnd(const std::string& text, size_t at)
{
    size_t end = at;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    size_t start = at;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
        --start;
    return (end == text.size() || text[end] == '\n' || text[end] == '\r') && start > 0 &&
           (text[start - 1] == '\\' || (start >= 3 && text.compare(start - 3, 3, "?" "?/") == 0));
}

// A carriage return at `at` before a line feed left on purpose: after a backslash, ??/ or
// another carriage return, whose line end or splice would move without it.
bool returnEndsALine(const std::string& text, size_t at)
{
    return at > 0 && (text[at - 1] == '\\' || text[at - 1] == '\r' ||
                      (at >= 3 && text.compare(at - 3, 3, "?" "?/") == 0));
}

// The bytes of the text that some way of a compiler's reading takes for part of a literal
// or a header name: a mend may leave them.
std::vector<bool> readAsLiteral(const std::string& text)
{
    std::vector<bool> in(text.size(), false);
    for (unsigned way = 0; way < phase_tokens::kWays; ++way)
        for (const phase_tokens::Token& token : phase_tokens::tokensOf(text, way))
            if (token.literal)
                for (size_t k = token.byteStart; k < token.byteEnd && k < in.size(); ++k)
                    in[k] = true;
    return in;
}

// Whether a byte of the run of blanks and carriage returns around `at` is read as part of a
// literal: the mend leaves such a run whole.
bool gapReadAsLiteral(const std::string& text, size_t at, const std::vector<bool>& readAsLiteral)
{
    size_t start = at;
    while (start > 0 && isGap(text[start - 1]))
        --start;
    for (size_t k = start; k < text.size() && (k == at || isGap(text[k])); ++k)
        if (readAsLiteral[k])
            return true;
    return false;
}

// Every way a compiler reads the text, it reads the same tokens after the mend.
void expectSameTokens(const std::string& src, const std::string& out)
{
    for (unsigned way = 0; way < phase_tokens::kWays; ++way)
        if (phase_tokens::tokensOf(src, way) != phase_tokens::tokensOf(out, way))
            failMend("the mend changed what a compiler reads", src, out);
}

// No problem of the mended kinds is left but those left on purpose.
void expectNothingLeftToMend(const std::string& src, const std::string& out)
{
    if (out.starts_with(kByteOrderMark) && !twoMarks(src))
        failMend("a byte order mark was left at the start", src, out);
    const std::vector<bool> compilersLiteral = readAsLiteral(out);
    const std::vector<BcSpan> spans = spansOfText(out);
    // A literal that runs up to the mark may hold it for some compilers, and one that never
    // closes holds it by quillet's rules.
    if (!out.empty() && out.back() == '\x1a' && out.find('\x1a') == out.size() - 1 &&
        !(out.size() >= 2 && compilersLiteral[out.size() - 2]) && !inLiteral(spans, out.size() - 1))
        failMend("the end-of-file mark was left", src, out);
    for (size_t k = 0; k + 1 < out.size(); ++k) {
        const char c = out[k];
        const char next = out[k + 1];
        const bool returnEnd = c == '\r' && next == '\n';
        const bool twoSpaces = c == ' ' && next == ' ';
        const bool blankEnd = (c == ' ' || c == '\t') && next == '\n';
        if ((returnEnd || twoSpaces || blankEnd) && !gapReadAsLiteral(out, k, compilersLiteral) &&
            !inLiteral(spans, k)) {
            if (returnEnd && !returnEndsALine(out, k))
                failMend("a carriage return was left before a line feed", src, out);
            if (twoSpaces && !inHeaderName(out, k) && !blanksBeforeSplicedLineEnd(out, k))
                failMend("two spaces in a row were left", src, out);
            if (blankEnd && !splicesOrFollowsQuote(out, k + 1))
                failMend("a blank before a line end was left", src, out);
        }
    }
}

void checkMend(const std::string& src, int tabWidth)
{
    const std::vector<BcSpan> spans = spansOfText(src);
    const std::optional<std::string> mended = mendOf(src, tabWidth);
    if (mended.has_value() == (src.find('\0') != std::string::npos))
        failMend(mended ? "a text holding a NUL was mended" : "a text without a NUL was not mended",
                 src, mended.value_or("(not mended)"));
    if (!mended)
        return;
    const std::string& out = *mended;
    if (out.empty())
        return;
    const std::vector<BcSpan> after = spansOfText(out);
    if (after.size() != spans.size())
        failMend("the mend changed the constructs", src, out);
    for (size_t k = 0; k < spans.size(); ++k) {
        if (after[k].kind != spans[k].kind || (after[k].end < 0) != (spans[k].end < 0))
            failMend("the mend changed the constructs", src, out);
        // A literal that never closes runs to the end.
        const auto length = [](const BcSpan& span) {
            return span.end < 0 ? std::string::npos : static_cast<size_t>(span.end - span.start + 1);
        };
        if (isLiteralKind(spans[k].kind) &&
            src.compare(static_cast<size_t>(spans[k].start), length(spans[k]), out,
                        static_cast<size_t>(after[k].start), length(after[k])) != 0)
            failMend("the mend changed a literal", src, out);
    }
    expectSameCharactersAndGaps(src, out);
    expectSameTokens(src, out);
    expectNothingLeftToMend(src, out);
    if (mendOf(out, tabWidth) != out)
        failMend("mending the mended text changed it", src, out);
}

// One token per byte: the pieces that the mend cares about.
constexpr std::string_view kMendTokens[] = {
    " ", "  ", "\t", "\n", "\r", "\r\n", "x", "'a'", "\"a  b\"", "'", "\"", "//", "/*", "*/",
    "\\", "?" "?/", "#include", "#  include_next", "#import", "<", ">", "__has_include(", ")",
    "\xEF\xBB\xBF", "\x1a", "R", "1", "u8", "L", ";", std::string_view("\0", 1), "*",
    // What the compilers read otherwise than quillet's rules.
    "\\\r", "\\ \n", "?" "?'", "?" "?=", "%:", "(", "\"(", ")\"", "'0", "#embed",
    // Lines indented by a step of their own.
    "\n  ", "\n   ", "\n    ", "\n\t ",
};

std::string decodeForMend(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t k = 0; k < size; ++k)
        text += kMendTokens[data[k] % std::size(kMendTokens)];
    return text;
}

// The mend as edits: sorted, apart, each cut to the bytes that differ, and they make the mend.
void expectEditsOfMend(const std::string& text, int tabWidth)
{
    const std::optional<std::string> mended = mendOf(text, tabWidth);
    resetSrcContext();
    const TextMends mends = mendTextAsEdits(text, "fuzz.cpp", {tabWidth, false});
    if (mends.mended != mended.value_or(text))
        failMend("the mend as edits gives another text", text, mends.mended);
    if (applyEdits(text, mends.edits) != mends.mended)
        failMend("the edits do not make the mend", text, mends.mended);
    int32_t end = -1;
    for (const TextEdit& edit : mends.edits) {
        if (edit.offset <= end || edit.length < 0 ||
            static_cast<size_t>(edit.offset + edit.length) > text.size())
            failMend("the edits overlap, touch or leave the text", text, mends.mended);
        const std::string_view old = std::string_view(text).substr(static_cast<size_t>(edit.offset),
                                                                   static_cast<size_t>(edit.length));
        const std::string_view now = edit.replacement;
        if (old == now || (!old.empty() && !now.empty() && (old.front() == now.front() ||
                                                            old.back() == now.back())))
            failMend("an edit is not cut to the bytes that differ", text, mends.mended);
        end = edit.offset + edit.length;
    }
}

void runMend(const uint8_t* data, size_t size)
{
    // 0 is the text's own indentation step, as --fix without --tab-width finds it: a second
    // mend, which finds the step of the mended text, changes nothing either.
    const int tabWidth = size == 0 ? 0 : data[0] % 17;
    for (const std::string& text :
         {std::string(reinterpret_cast<const char*>(data), size), decodeForMend(data, size)})
        if (!text.empty()) {
            checkMend(text, tabWidth);
            expectProblemsLeftAsChecked(text, tabWidth);
            expectEditsOfMend(text, tabWidth);
        }
}

}  // namespace mend_properties

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setAbortHandler(throwAbortSignal);
    // Reports of refused texts are expected by the thousand: they go to memory.
    stdout = fmemopen(reportText, sizeof reportText, "w");
    if (stdout == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    runAll(std::string(reinterpret_cast<const char*>(data), size));
    runAll(decode(data, size));
    mend_properties::runMend(data, size);
    resetSrcContext();
    return 0;
}

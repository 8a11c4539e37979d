// Feeds arbitrary bytes through the checks and both rewriting passes, and through the
// passes alone, and asserts what must hold of every conversion. The oracle is the buffer
// cursor run over source and result; it shares no code with the passes.
//
// Every input is used twice: as it is, and decoded one byte per token from a small
// vocabulary of C pieces, so that texts which pass the checks are common.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "construct_spans.h"
#include "pipeline.h"
#include "problems.h"
#include "report_formats.h"
#include "rules.h"
#include "src_context.h"
#include "text_layout.h"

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

// The log that the line comment pass hands on is the one a walk of the converted text
// makes.
void expectLogOfConversion(const std::string& src)
{
    const BcSpanLog* handed = bcLogOfText();
    if (handed == nullptr)
        return;
    const std::vector<BcSpan> spans = spansOf(*handed);
    const std::vector<int32_t> includes(handed->includes, handed->includes + handed->includeCount);
    const int32_t walkEnd = handed->walkEnd;
    changeText();
    const BcSpanLog& walked = bcConstructSpans();
    if (!sameSpans(spans, spansOf(walked)) || walked.walkEnd != walkEnd ||
        includes != std::vector<int32_t>(walked.includes, walked.includes + walked.includeCount))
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
    startReport({format, false, false});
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

void expectEveryFormatAgrees(const std::string& src, const std::vector<Problem>& problems)
{
    for (const Problem& problem : problems)
        if (problemRule(problem.message) == kNoRule)
            fail("the check mode reported a problem of no rule", src, problemMessage(problem.message));
    constexpr OutputFormat kFormats[] = {OutputFormat::gcc,       OutputFormat::full,
                                         OutputFormat::json,      OutputFormat::jsonLines,
                                         OutputFormat::sarif,     OutputFormat::github,
                                         OutputFormat::msvc};
    for (const OutputFormat format : kFormats) {
        const std::string out = renderedReport(format, problems, src);
        const std::vector<ReadBack> found = readBack(format, out);
        if (found.size() != problems.size())
            fail("a report format gives another number of problems", src, out);
        for (size_t i = 0; i < found.size(); ++i) {
            const std::string& code = kRules[problemRule(problems[i].message)].code;
            if (found[i].line != problems[i].line || found[i].column != problems[i].column ||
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
    startCollecting();
    try {
        runPasses(0, kReportingPasses);
    } catch (const FileAbandoned&) {
        fail("the check mode gave up a text it loaded", src, "");
    }
    const std::vector<Problem> problems = takeProblems();
    stopCollecting();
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

void runPipeline(const std::string& src)
{
    load(src);
    forgetReport();
    const bool accepted = survives(runChecks);
    if (!accepted) {
        expectCheckModeAgrees(src, refusalOfRun());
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

void runAll(const std::string& text)
{
    if (text.empty())
        return;
    runPipeline(text);
    runPassesAlone(text);
}

}  // namespace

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
    resetSrcContext();
    return 0;
}

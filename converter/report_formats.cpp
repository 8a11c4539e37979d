// The formats of the check modes' reports.
#include "report_formats.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console_text.h"
#include "rules.h"
#include "run_guards.h"
#include "text_lines.h"

namespace {

// Turns problems into report text in one of seven forms, from compiler-like lines to JSON and
// SARIF documents. startReport opens the report, reportProblems appends one record per problem,
// and finishReport closes the document, prints the counts if asked and clears the state, so they
// must run in that order. They share one file-wide report, whose buffer goes out when a chunk has
// gathered and at the end of each reportProblems call. Files that could not be read are held until
// finishReport, since the SARIF log lists them after its results.
struct Report {
    ReportStyle style;
    std::string out;  // written a chunk at a time
    bool anyResult;   // in a document: a result before, so the next needs a comma
    std::vector<std::pair<std::string, std::string>> unreadable;  // for sarif
    std::vector<int> counts;                                      // of each rule
};

// Shared by the functions below without a lock, so reports must be made by one thread at a time.
// Its counts are empty until startReport gives them a place for each rule.
Report report{};

constexpr size_t kChunk = 1 << 16;

// Terminal escape sequences. Each coloured piece is closed with kPlain, or its colour would run on
// into the text that follows.
const char* const kBold = "\033[1m";
const char* const kRed = "\033[1;31m";
const char* const kCyan = "\033[1;36m";
const char* const kGreen = "\033[1;32m";
const char* const kPlain = "\033[0m";

// With `always` false, text shorter than a chunk stays in the buffer, so a long list of problems
// costs few writes and little memory. With it true, whatever is there goes out, even a few bytes.
void flushChunk(bool always)
{
    if (!always && report.out.size() < kChunk)
        return;
    if (report.style.toStandardError) {
        writeText(stderr, report.out);
    } else {
        writeText(stdout, report.out);
        noteOutputFailure();
    }
    report.out.clear();
}

void appendNumber(std::string& out, long long number)
{
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so to_chars
    // can't run out of room and its error is not looked at. It writes no terminator, hence the
    // append up to written.ptr.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

// Writes two digits, a leading zero included: 10 gives "0a". The byte must be below 256, as its
// high half is used as an index into 16 digits.
void appendHex(std::string& out, unsigned byte, bool upper)
{
    const char* const digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when none begins there
// (an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
size_t utf8Length(std::string_view text)
{
    // Through unsigned char, since a plain char may be signed and a byte of 128 or more would then
    // compare as negative. The text must not be empty: its first byte is read unchecked.
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xbf;
    // Leads 0xc0 and 0xc1 are left out, as they could only begin overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Some leads narrow the range of the second byte. E0 9F BF would be U+07FF, which fits in
        // two bytes, so E0 needs at least A0; ED A0 80 would be the surrogate U+D800, so ED stops
        // at 9F.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // In the same way F0 needs at least 90, since less would fit in three bytes, and F4 stops
        // at 8F, since F4 90 80 80 would be U+110000.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else
        return 0;
    // The size is tested first, so that byte(1) is not read past the end of a cut sequence.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

// A JSON string. A byte that is no part of UTF-8 is written as the lone surrogate U+DC00
// plus the byte, as Python's "surrogateescape" reads it, so that no byte is lost.
void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            appendHex(out, c, false);
        } else if (c >= 0x80) {
            const size_t length = utf8Length(text.substr(i));
            if (length == 0) {
                out += "\\udc";
                appendHex(out, c, false);
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            // Both branches have moved i already; falling through to the ++i below would drop a
            // byte.
            continue;
        } else
            out += static_cast<char>(c);
        ++i;
    }
    out += '"';
}

const Rule* ruleOf(const Problem& problem)
{
    const size_t rule = problemRule(problem.message);
    return rule == kNoRule ? nullptr : &kRules[rule];
}

// PATH:LINE:COLUMN: KIND: as compilers print it, the place bold and the kind coloured on a
// terminal.
void appendPlace(std::string& out, const char* path, int32_t line, int32_t column,
                 const char* kind, const char* kindColor, bool color)
{
    // The place ends with kPlain before the kind's own colour begins, so the two don't mix. With
    // no colour the result is, for example, "a.c:3:7: error: ".
    if (color)
        out += kBold;
    out += path;
    out += ':';
    appendNumber(out, line);
    out += ':';
    appendNumber(out, column);
    out += ':';
    if (color)
        out += kPlain;
    out += ' ';
    if (color)
        out += kindColor;
    out += kind;
    if (color)
        out += kPlain;
    out += ' ';
}

// Leaves the line open, since the full form adds the rule's name in brackets before the newline.
void appendGccLine(std::string& out, const char* path, const Problem& problem, bool color)
{
    appendPlace(out, path, problem.line, problem.column, "error:", kRed, color);
    out += problemMessage(problem.message);
}

void appendNote(std::string& out, const char* path, const char* cause, bool color)
{
    appendPlace(out, path, 1, 1, "note:", kCyan, color);
    out += cause;
    out += '\n';
}

// The width of a byte as full shows it: a control byte, or one of 128 or more, escaped.
size_t shownWidth(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c < 0x7f) ? 1 : 4;
}

void appendShown(std::string& out, unsigned char c)
{
    // Must agree with shownWidth: a byte is written either as itself or as four characters such as
    // \x1b, and the caret line below is spaced by that width.
    if (shownWidth(c) == 1) {
        out += static_cast<char>(c);
        return;
    }
    out += "\\x";
    appendHex(out, c, false);
}

// The problem's source line and a caret under its column; a long line is cut around it.
void appendSourceLine(std::string& out, std::string_view line, const Problem& problem, bool color)
{
    constexpr size_t kBefore = 70;
    constexpr size_t kShown = 140;
    // Columns count from 1. One past the end of the line, or even 0, which wraps to a huge number,
    // is brought back to the line's end, so the caret is still drawn.
    const size_t at = std::min(static_cast<size_t>(problem.column - 1), line.size());
    // For column 100 of a line of 300 bytes, at is 99, from is 29 and to is 169: 140 bytes are
    // shown, cut on both sides, with 70 of them before the caret.
    const size_t from = at > kBefore ? at - kBefore : 0;
    const size_t to = std::min(line.size(), from + kShown);
    char gutter[32];
    std::snprintf(gutter, sizeof gutter, " %4d | ", static_cast<int>(problem.line));
    out += gutter;
    if (from != 0)
        out += "...";
    for (size_t i = from; i < to; ++i)
        appendShown(out, static_cast<unsigned char>(line[i]));
    if (to != line.size())
        out += "...";
    // As wide as the gutter above with a line number of up to four digits; the three spaces after
    // it stand under the "..." of a line cut at its start.
    out += "\n      | ";
    if (from != 0)
        out += "   ";
    for (size_t i = from; i < at; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // A tab is repeated as a tab, so that the terminal widens it alike in both lines and the
        // caret stays under its column.
        if (c == '\t')
            out += '\t';
        else
            out.append(shownWidth(c), ' ');
    }
    if (color)
        out += kGreen;
    out += '^';
    if (color)
        out += kPlain;
    out += '\n';
}

// The artifact's URI: the path's bytes percent-encoded, '/' for a separator; a relative
// path is taken from the run's directory, an absolute one is a file URI.
void appendUri(std::string& out, std::string_view path, bool& relative)
{
    std::string uri;
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    relative = !drive && !path.starts_with('/') && !path.starts_with('\\');
    if (!relative)
        uri = drive ? "file:///" : "file://";
    while (relative && path.starts_with("./"))
        path.remove_prefix(2);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/' || (drive && c == ':' && uri.size() == 9);
        if (c == '\\')
            uri += '/';
        else if (kept)
            uri += static_cast<char>(c);
        else {
            uri += '%';
            appendHex(uri, c, true);
        }
    }
    appendJsonString(out, uri);
}

// Leaves the enclosing physicalLocation open: the brace written at the end closes artifactLocation
// alone. The caller adds a region if it has one, then closes the rest.
void appendArtifact(std::string& out, const char* path)
{
    bool relative = false;
    out += "{\"artifactLocation\": {\"uri\": ";
    appendUri(out, path, relative);
    if (relative)
        out += ", \"uriBaseId\": \"SRCROOT\"";
    out += '}';
}

void appendJsonObject(std::string& out, const char* path, const Problem& problem, const char* cause)
{
    const Rule* const rule = ruleOf(problem);
    out += "{\"path\": ";
    appendJsonString(out, path);
    out += ", \"line\": ";
    appendNumber(out, problem.line);
    out += ", \"column\": ";
    appendNumber(out, problem.column);
    out += ", \"rule\": ";
    // A problem of no rule gets empty strings here, so rule and code are present in each object;
    // cause appears only when there is one.
    appendJsonString(out, rule != nullptr ? rule->name : "");
    out += ", \"code\": ";
    appendJsonString(out, rule != nullptr ? rule->code : "");
    out += ", \"message\": ";
    appendJsonString(out, problemMessage(problem.message));
    if (cause != nullptr) {
        out += ", \"cause\": ";
        appendJsonString(out, cause);
    }
    out += '}';
}

void appendSarifResult(std::string& out, const char* path, const Problem& problem, const char* cause)
{
    const size_t rule = problemRule(problem.message);
    out += "        {\"ruleId\": ";
    appendJsonString(out, rule != kNoRule ? kRules[rule].code : "");
    // The index points into the driver's rules, which startSarif writes in the order of kRules;
    // the two orders must stay the same. Without a rule the index is left out.
    if (rule != kNoRule) {
        out += ", \"ruleIndex\": ";
        appendNumber(out, static_cast<long long>(rule));
    }
    out += ", \"level\": \"error\", \"message\": {\"text\": ";
    appendJsonString(out, problemMessage(problem.message));
    out += "}, \"locations\": [{\"physicalLocation\": ";
    appendArtifact(out, path);
    out += ", \"region\": {\"startLine\": ";
    appendNumber(out, problem.line);
    out += ", \"startColumn\": ";
    appendNumber(out, problem.column);
    out += "}}}]";
    if (cause != nullptr) {
        out += ", \"properties\": {\"cause\": ";
        appendJsonString(out, cause);
        out += '}';
    }
    out += '}';
}

// A workflow command's value: '%', CR and LF escaped, and in a property also ':' and ','.
void appendWorkflowValue(std::string& out, std::string_view text, bool property)
{
    for (const char c : text) {
        // The percent sign is escaped too, or a path that holds "%0A" as plain text would be read
        // as a line break; it goes out as "%250A".
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (property && c == ':')
            out += "%3A";
        else if (property && c == ',')
            out += "%2C";
        else
            out += c;
    }
}

// The path and title are properties, where a bare comma or colon would end the value early; the
// message after "::" may keep both.
void appendGithubLine(std::string& out, const char* path, const Problem& problem)
{
    const Rule* const rule = ruleOf(problem);
    out += "::error file=";
    appendWorkflowValue(out, path, true);
    out += ",line=";
    appendNumber(out, problem.line);
    out += ",col=";
    appendNumber(out, problem.column);
    if (rule != nullptr) {
        out += ",title=";
        appendWorkflowValue(out, rule->name, true);
    }
    out += "::";
    appendWorkflowValue(out, problemMessage(problem.message), false);
    out += '\n';
}

void appendMsvcLine(std::string& out, const char* path, const Problem& problem)
{
    const Rule* const rule = ruleOf(problem);
    out += path;
    out += '(';
    appendNumber(out, problem.line);
    out += ',';
    appendNumber(out, problem.column);
    out += "): error ";
    out += rule != nullptr ? rule->code : "Q000";
    out += ": ";
    out += problemMessage(problem.message);
    out += '\n';
}

// Stops inside the open results array, which reportProblems fills and finishSarif closes. All the
// rules are listed, whether or not a problem breaks them.
void startSarif(std::string& out)
{
    out += "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
           "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n"
           "      \"tool\": {\"driver\": {\"name\": \"quillet\", \"version\": \"" QUILLET_VERSION
           "\", \"rules\": [";
    for (size_t i = 0; i < kRules.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "        {\"id\": ";
        appendJsonString(out, kRules[i].code);
        out += ", \"name\": ";
        appendJsonString(out, kRules[i].name);
        out += ", \"shortDescription\": {\"text\": ";
        appendJsonString(out, kRules[i].description);
        out += "}, \"defaultConfiguration\": {\"level\": \"error\"}}";
    }
    out += "]}},\n"
           "      \"originalUriBaseIds\": {\"SRCROOT\": {\"description\": {\"text\": \"The "
           "directory that quillet ran in.\"}}},\n"
           "      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [";
}

void finishSarif(std::string& out)
{
    // With no results the bracket closes on the line that opened it, giving "[]".
    out += report.anyResult ? "\n      ],\n" : "],\n";
    out += "      \"invocations\": [{\"executionSuccessful\": ";
    out += report.unreadable.empty() ? "true" : "false";
    if (!report.unreadable.empty()) {
        out += ", \"toolExecutionNotifications\": [";
        for (size_t i = 0; i < report.unreadable.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            out += "        {\"level\": \"error\", \"message\": {\"text\": ";
            appendJsonString(out, report.unreadable[i].second);
            out += "}, \"locations\": [{\"physicalLocation\": ";
            appendArtifact(out, report.unreadable[i].first.c_str());
            out += "}}]}";
        }
        out += "\n      ]";
    }
    out += "}]\n    }\n  ]\n}\n";
}

void printStatistics()
{
    std::vector<size_t> order;
    for (size_t i = 0; i < report.counts.size(); ++i)
        if (report.counts[i] != 0)
            order.push_back(i);
    // Most frequent first; the stable sort keeps rules with equal counts in the order of the
    // table.
    std::stable_sort(order.begin(), order.end(),
                     [](size_t a, size_t b) { return report.counts[a] > report.counts[b]; });
    for (const size_t rule : order)
        printErr("%d %s %s\n", report.counts[rule], kRules[rule].code,
                     kRules[rule].name);
}

}  // namespace

// The name must match exactly, case included. When none does, `format` is left untouched.
bool outputFormatNamed(std::string_view name, OutputFormat& format)
{
    static constexpr std::pair<std::string_view, OutputFormat> kNames[] = {
        {"gcc", OutputFormat::gcc},   {"full", OutputFormat::full},
        {"json", OutputFormat::json}, {"json-lines", OutputFormat::jsonLines},
        {"sarif", OutputFormat::sarif}, {"github", OutputFormat::github},
        {"msvc", OutputFormat::msvc},
    };
    for (const auto& [known, named] : kNames)
        if (name == known) {
            format = named;
            return true;
        }
    return false;
}

bool isDocumentFormat(OutputFormat format)
{
    return format == OutputFormat::json || format == OutputFormat::jsonLines ||
           format == OutputFormat::sarif;
}

void startReport(const ReportStyle& style)
{
    // Drops whatever an earlier report left. One count per rule is set up here, as reportProblems
    // indexes them without a check.
    report = Report{style, {}, false, {}, std::vector<int>(kRules.size(), 0)};
    if (style.format == OutputFormat::json)
        report.out += '[';
    else if (style.format == OutputFormat::sarif)
        startSarif(report.out);
}

void reportProblems(const char* path, const std::vector<Problem>& problems, std::string_view text,
                    const char* cause)
{
    std::string& out = report.out;
    const bool color = report.style.color;
    // One finder serves the whole list, outside the loop; the text is used only by the full form,
    // for problems without a cause.
    LineFinder lines{text, 1, 0};
    for (const Problem& problem : problems) {
        const size_t rule = problemRule(problem.message);
        if (rule != kNoRule)
            ++report.counts[rule];
        switch (report.style.format) {
        case OutputFormat::gcc:
            appendGccLine(out, path, problem, color);
            out += '\n';
            if (cause != nullptr)
                appendNote(out, path, cause, color);
            break;
        case OutputFormat::full:
            appendGccLine(out, path, problem, color);
            if (rule != kNoRule) {
                out += " [";
                out += kRules[rule].name;
                out += ']';
            }
            out += '\n';
            // The cause takes the place of the source line, and it is repeated for each problem.
            if (cause != nullptr)
                appendNote(out, path, cause, color);
            else
                appendSourceLine(out, lines.lineNumbered(problem.line), problem, color);
            break;
        case OutputFormat::json:
            // The separator goes before a record, since it is not known here whether another will
            // follow, perhaps from a later file.
            out += report.anyResult ? ",\n" : "\n";
            appendJsonObject(out, path, problem, cause);
            break;
        case OutputFormat::jsonLines:
            appendJsonObject(out, path, problem, cause);
            out += '\n';
            break;
        case OutputFormat::sarif:
            out += report.anyResult ? ",\n" : "\n";
            appendSarifResult(out, path, problem, cause);
            break;
        case OutputFormat::github:
            appendGithubLine(out, path, problem);
            break;
        case OutputFormat::msvc:
            appendMsvcLine(out, path, problem);
            break;
        }
        report.anyResult = true;
        flushChunk(false);
    }
    flushChunk(true);
}

void reportUnreadable(const char* path, const std::string& message)
{
    // Path and message are copied, so the caller's strings may go once this returns. In the other
    // formats the call does nothing.
    if (report.style.format == OutputFormat::sarif)
        report.unreadable.emplace_back(path, message);
}

void finishReport()
{
    if (report.style.format == OutputFormat::json)
        report.out += report.anyResult ? "\n]\n" : "]\n";
    else if (report.style.format == OutputFormat::sarif)
        finishSarif(report.out);
    // The report goes out before the counts, so they come last when both are sent to standard
    // error.
    flushChunk(true);
    if (report.style.statistics)
        printStatistics();
    // Last, since the counts are read above. Another report needs a new startReport.
    report = Report{};
}

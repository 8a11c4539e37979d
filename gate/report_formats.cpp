// The formats of the check modes' reports.
#include "report_formats.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console_text.h"
#include "content_notes.h"
#include "dir_calls.h"
#include "explain_mode.h"
#include "file_state.h"
#include "quoted_names.h"
#include "rules.h"
#include "run_guards.h"
#include "text_lines.h"

namespace {

// In sarif: a file that could not be read, or a note, which is no result.
struct Notification {
    std::string path;
    std::string message;
    size_t rule;  // the note's rule, or the code of the unreadable file
};

// The report of the whole run, from startReport to finishReport.
struct RunReport {
    ReportStyle style;
    std::string out;  // written a chunk at a time
    bool anyResult;   // in a document: a result before, so the next needs a comma
    std::vector<Notification> notifications;  // for sarif
    std::vector<int> counts;                  // of each rule
};

RunReport report{};

// In json and json-lines: the notes of the file in hand and their rules, for the first object
// of their rule; the room's state of the file, emptied by resetSrcContext.
std::vector<std::pair<size_t, std::string>> fileNotes;

const FileStateEntry fileNotesEntry{[] { fileNotes.clear(); }};

constexpr size_t kChunk = 1 << 16;

const char* const kBold = "\033[1m";
const char* const kRed = "\033[1;31m";
const char* const kCyan = "\033[1;36m";
const char* const kGreen = "\033[1;32m";
const char* const kPlain = "\033[0m";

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
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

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
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else
        return 0;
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
            continue;
        } else
            out += static_cast<char>(c);
        ++i;
    }
    out += '"';
}

const Rule* ruleOf(const Problem& problem)
{
    const size_t rule = problemRuleIndex(problem.message);
    return rule == kNoRule ? nullptr : &kRules[rule];
}

// PATH:LINE:COLUMN: KIND: as compilers print it, the place bold and the kind coloured on a
// terminal.
void appendPlace(std::string& out, const char* path, int32_t line, int32_t column,
                 const char* kind, const char* kindColor, bool color)
{
    if (color)
        out += kBold;
    out += reportedName(path);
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
    const size_t at = std::min(static_cast<size_t>(problem.column - 1), line.size());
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
    out += "\n      | ";
    if (from != 0)
        out += "   ";
    for (size_t i = from; i < at; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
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

// The artifact's URI: the path's bytes percent-encoded, '/' for a separator (on POSIX a
// backslash is none, and is encoded as any other byte); a relative path is taken from the
// run's directory, an absolute one is a file URI.
void appendUri(std::string& out, std::string_view typed, bool& relative)
{
    const std::string slashed = withSlashes(std::string(typed));
    std::string_view path = slashed;
    std::string uri;
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    relative = !drive && !path.starts_with('/');
    if (!relative)
        uri = drive ? "file:///" : "file://";
    while (relative && path.starts_with("./"))
        path.remove_prefix(2);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/' || (drive && c == ':' && uri.size() == 9);
        if (kept)
            uri += static_cast<char>(c);
        else {
            uri += '%';
            appendHex(uri, c, true);
        }
    }
    appendJsonString(out, uri);
}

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

void appendSarifResult(std::string& out, const char* path, const Problem& problem, const char* cause,
                       long long column)
{
    const size_t rule = problemRuleIndex(problem.message);
    out += "        {\"ruleId\": ";
    appendJsonString(out, rule != kNoRule ? kRules[rule].code : "");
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
    appendNumber(out, column);
    out += "}}}]";
    if (cause != nullptr) {
        out += ", \"properties\": {\"cause\": ";
        appendJsonString(out, cause);
        out += '}';
    }
    out += '}';
}

// A workflow command's value: '%', CR and LF escaped, and in a property (the file's name)
// also ':' and ',', and every other control byte as \xNN, which would reach a terminal raw.
void appendWorkflowValue(std::string& out, std::string_view text, bool property)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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
        else if (property && (byte < 32 || byte == 127)) {
            out += "\\x";
            appendHex(out, byte, false);
        } else
            out += c;
    }
}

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
    out += reportedName(path);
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

// The rules' own lines and notes, beside the problems.

// The full form's line of remedy under a problem.
void appendHelpLine(std::string& out, size_t rule)
{
    if (rule == kNoRule)
        return;
    out += "      = help: ";
    out += kRules[rule].mended ? "quillet --fix mends this" : kRules[rule].remedy;
    out += '\n';
}

// The notes of the file in hand as a member of the first json object of their rule.
void attachNotes(std::string& out, size_t rule)
{
    const auto ofRule = [rule](const auto& note) { return note.first == rule; };
    if (std::none_of(fileNotes.begin(), fileNotes.end(), ofRule))
        return;
    out.pop_back();
    out += ", \"notes\": [";
    bool first = true;
    for (const auto& [noteRule, text] : fileNotes) {
        if (noteRule != rule)
            continue;
        out += first ? "" : ", ";
        first = false;
        appendJsonString(out, text);
    }
    out += "]}";
    std::erase_if(fileNotes, ofRule);
}

// The column of a byte column in UTF-16 code units, as SARIF's utf16CodeUnits counts them: a
// character past U+FFFF is two, any other one, and so is each byte that is no part of UTF-8.
// Bytes past the line, as the column of its line end, are one each.
long long utf16Column(std::string_view line, int32_t column)
{
    const size_t at = static_cast<size_t>(column > 0 ? column - 1 : 0);
    long long units = 1;
    size_t i = 0;
    while (i < at && i < line.size()) {
        const size_t length = utf8Length(line.substr(i));
        units += length == 4 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return units + static_cast<long long>(at > i ? at - i : 0);
}

void appendMsvcNote(std::string& out, const char* path, const char* text, size_t rule)
{
    out += reportedName(path);
    out += "(1,1): info ";
    out += rule != kNoRule ? kRules[rule].code : "Q000";
    out += ": ";
    out += text;
    out += '\n';
}

void appendGithubNote(std::string& out, const char* path, const char* text, size_t rule)
{
    out += "::notice file=";
    appendWorkflowValue(out, path, true);
    out += ",line=1,col=1";
    if (rule != kNoRule) {
        out += ",title=";
        appendWorkflowValue(out, kRules[rule].name, true);
    }
    out += "::";
    appendWorkflowValue(out, text, false);
    out += '\n';
}

// A file that could not be read: an error of the file, at no line.
void appendMsvcFileError(std::string& out, const char* path, const std::string& message,
                         size_t rule)
{
    out += reportedName(path);
    out += ": error ";
    out += kRules[rule].code;
    out += ": ";
    out += message;
    out += '\n';
}

void appendGithubFileError(std::string& out, const char* path, const std::string& message,
                           size_t rule)
{
    out += "::error file=";
    appendWorkflowValue(out, path, true);
    out += ",title=";
    appendWorkflowValue(out, kRules[rule].name, true);
    out += "::";
    appendWorkflowValue(out, message, false);
    out += '\n';
}

// A rule's descriptions and help, from the table, as SARIF's reportingDescriptor holds them.
void appendSarifDescriptor(std::string& out, const Rule& rule)
{
    out += "        {\"id\": ";
    appendJsonString(out, rule.code);
    out += ", \"name\": ";
    appendJsonString(out, rule.name);
    out += ", \"shortDescription\": {\"text\": ";
    appendJsonString(out, rule.description);
    out += "}, \"fullDescription\": {\"text\": ";
    appendJsonString(out, rule.refuses);
    out += "}, \"help\": {\"text\": ";
    appendJsonString(out, ruleExplanation(rule));
    out += ", \"markdown\": ";
    appendJsonString(out, ruleMarkdown(rule));
    out += "}, \"defaultConfiguration\": {\"level\": \"error\"}}";
}

void startSarif(std::string& out)
{
    out += "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
           "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n"
           "      \"tool\": {\"driver\": {\"name\": \"quillet\", \"version\": \"" QUILLET_VERSION
           "\", \"rules\": [";
    // The rules of content, at the indices of kRules; the code of an unreadable file, which
    // no result breaks, describes the notifications of such files.
    bool first = true;
    for (const Rule& rule : kRules) {
        if (!rule.ofContent)
            continue;
        out += first ? "\n" : ",\n";
        first = false;
        appendSarifDescriptor(out, rule);
    }
    out += "], \"notifications\": [\n";
    appendSarifDescriptor(out, kRules[unreadableFileRule()]);
    out += "]}},\n"
           "      \"originalUriBaseIds\": {\"SRCROOT\": {\"description\": {\"text\": \"The "
           "directory that quillet ran in.\"}}},\n"
           "      \"columnKind\": \"utf16CodeUnits\",\n      \"results\": [";
}

// An unreadable file's notification names its descriptor; a note, at 1:1, the rule it explains.
void appendSarifNotification(std::string& out, const Notification& notification)
{
    const bool unreadable = notification.rule == unreadableFileRule();
    out += unreadable ? "        {\"level\": \"error\"" : "        {\"level\": \"note\"";
    out += ", \"message\": {\"text\": ";
    appendJsonString(out, notification.message);
    out += "}, \"locations\": [{\"physicalLocation\": ";
    appendArtifact(out, notification.path.c_str());
    out += unreadable ? "}}]" : ", \"region\": {\"startLine\": 1, \"startColumn\": 1}}}]";
    if (notification.rule != kNoRule) {
        out += unreadable ? ", \"descriptor\": {\"id\": " : ", \"associatedRule\": {\"id\": ";
        appendJsonString(out, kRules[notification.rule].code);
        out += ", \"index\": ";
        appendNumber(out, unreadable ? 0 : static_cast<long long>(notification.rule));
        out += '}';
    }
    out += '}';
}

void finishSarif(std::string& out)
{
    out += report.anyResult ? "\n      ],\n" : "],\n";
    const bool successful =
        std::none_of(report.notifications.begin(), report.notifications.end(),
                     [](const Notification& n) { return n.rule == unreadableFileRule(); });
    out += "      \"invocations\": [{\"executionSuccessful\": ";
    out += successful ? "true" : "false";
    if (!report.notifications.empty()) {
        out += ", \"toolExecutionNotifications\": [";
        for (size_t i = 0; i < report.notifications.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            appendSarifNotification(out, report.notifications[i]);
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
    std::stable_sort(order.begin(), order.end(),
                     [](size_t a, size_t b) { return report.counts[a] > report.counts[b]; });
    for (const size_t rule : order)
        printErr("%d %s %s\n", report.counts[rule], kRules[rule].code,
                     kRules[rule].name);
}

}  // namespace

bool outputFormatNamed(std::string_view name, OutputFormat& format)
{
    for (const ReportFormatRow& row : kReportFormats)
        if (name == row.name) {
            format = row.format;
            return true;
        }
    return false;
}

std::string outputFormatNames()
{
    std::string names;
    for (size_t i = 0; i < std::size(kReportFormats); ++i) {
        if (i != 0)
            names += i + 1 == std::size(kReportFormats) ? " or " : ", ";
        names += kReportFormats[i].name;
    }
    return names;
}

bool isDocumentFormat(OutputFormat format)
{
    return kReportFormats[static_cast<size_t>(format)].document;
}

void startReport(const ReportStyle& style)
{
    report = RunReport{style, {}, false, {}, std::vector<int>(kRules.size(), 0)};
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
    LineFinder lines{text, 1, 0};
    for (const Problem& problem : problems) {
        const size_t rule = problemRuleIndex(problem.message);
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
            if (cause != nullptr)
                appendNote(out, path, cause, color);
            else
                appendSourceLine(out, lines.lineNumbered(problem.line), problem, color);
            appendHelpLine(out, rule);
            break;
        case OutputFormat::json:
            out += report.anyResult ? ",\n" : "\n";
            appendJsonObject(out, path, problem, cause);
            attachNotes(out, rule);
            break;
        case OutputFormat::jsonLines:
            appendJsonObject(out, path, problem, cause);
            attachNotes(out, rule);
            out += '\n';
            break;
        case OutputFormat::sarif:
            out += report.anyResult ? ",\n" : "\n";
            appendSarifResult(out, path, problem, cause,
                              utf16Column(lines.lineNumbered(problem.line), problem.column));
            break;
        case OutputFormat::github:
            appendGithubLine(out, path, problem);
            if (cause != nullptr)
                appendGithubNote(out, path, cause, rule);
            break;
        case OutputFormat::msvc:
            appendMsvcLine(out, path, problem);
            if (cause != nullptr)
                appendMsvcNote(out, path, cause, rule);
            break;
        }
        report.anyResult = true;
        flushChunk(false);
    }
    flushChunk(true);
}

void reportNotes(const char* path, const std::vector<Problem>& problems, std::string_view text,
                 bool afterFix)
{
    const size_t invalid = indexOf(RuleId::invalidCharacter);
    const bool explained = std::any_of(problems.begin(), problems.end(), [](const Problem& p) {
        return problemRule(p.message) == RuleId::invalidCharacter;
    });
    if (!explained)
        return;
    for (const char* note : contentNotes(text)) {
        // What --fix mends and left stands where mending it would change the text's meaning
        // (a splice, a second mark): its note, which offers --fix, would mislead.
        if (afterFix && (note == kCrLfNote || note == kByteOrderMarkNote))
            continue;
        reportNote(path, note, invalid);
    }
}

void reportNote(const char* path, const char* text, size_t rule)
{
    switch (report.style.format) {
    case OutputFormat::gcc:
    case OutputFormat::full:
        appendNote(report.out, path, text, report.style.color);
        break;
    case OutputFormat::json:
    case OutputFormat::jsonLines:
        fileNotes.emplace_back(rule, text);
        break;
    case OutputFormat::sarif:
        report.notifications.push_back({path, text, rule});
        break;
    case OutputFormat::github:
        appendGithubNote(report.out, path, text, rule);
        break;
    case OutputFormat::msvc:
        appendMsvcNote(report.out, path, text, rule);
        break;
    }
    flushChunk(true);
}

bool reportShowsText(const ReportStyle& style)
{
    return style.format == OutputFormat::full || style.format == OutputFormat::sarif;
}

void reportUnreadable(const char* path, const std::string& message)
{
    const size_t rule = unreadableFileRule();
    if (report.style.format == OutputFormat::sarif)
        report.notifications.push_back({path, message, rule});
    else if (report.style.format == OutputFormat::msvc)
        appendMsvcFileError(report.out, path, message, rule);
    else if (report.style.format == OutputFormat::github)
        appendGithubFileError(report.out, path, message, rule);
    flushChunk(true);
}

void finishReport()
{
    if (report.style.format == OutputFormat::json)
        report.out += report.anyResult ? "\n]\n" : "]\n";
    else if (report.style.format == OutputFormat::sarif)
        finishSarif(report.out);
    flushChunk(true);
    if (report.style.statistics)
        printStatistics();
    report = RunReport{};
}

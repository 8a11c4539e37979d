// The sarif report format: one SARIF 2.1.0 log of one run, a result per problem, the rules
// from the table, and notifications for notes and for files that could not be read.
#include <algorithm>
#include <cstdint>

#include "dir_calls.h"
#include "explain_mode.h"
#include "report_pieces.h"
#include "report_writers.h"

namespace {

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

}  // namespace

void startSarif(RunReport& report)
{
    std::string& out = report.out;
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

void sarifProblem(RunReport& report, const ProblemInFile& at)
{
    report.out += report.anyResult ? ",\n" : "\n";
    appendSarifResult(report.out, at.path, at.problem, at.cause,
                      utf16Column(at.lines.lineNumbered(at.problem.line), at.problem.column));
}

void sarifNote(RunReport& report, const char* path, const char* text, size_t rule)
{
    report.notifications.push_back({path, text, rule});
}

void sarifUnreadable(RunReport& report, const char* path, const std::string& message, size_t rule)
{
    report.notifications.push_back({path, message, rule});
}

void finishSarif(RunReport& report)
{
    std::string& out = report.out;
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

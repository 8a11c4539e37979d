// The github report format: GitHub's workflow commands, an error per problem.
#include <cstdint>

#include "report_pieces.h"
#include "report_writers.h"

namespace {

// A workflow command's value: '%', CR and LF escaped, and in a property (the file's name)
// also ':' and ',', and every other control byte as \xNN, which would reach a terminal raw.
void appendWorkflowValue(std::string& out, std::string_view text, bool property)
{
    for (const char c : text) {
        // Without the cast, a plain char that is signed would make the bytes of a UTF-8 name
        // negative, and the test for control bytes below would escape them.
        const auto byte = static_cast<unsigned char>(c);
        // Each input byte is looked at once, so the '%' of an escape written here is not escaped
        // again: "5%" and a line feed give "5%25%0A".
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
    // Null for a problem of no rule, whose command then goes without a title.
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
    // The first "::" after the properties starts the message, so a path's ':' must be escaped by
    // now, while the message keeps its own.
    out += "::";
    appendWorkflowValue(out, problemMessage(problem.message), false);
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

// `rule` indexes kRules unchecked, unlike in appendGithubNote, so it must never be kNoRule.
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

}  // namespace

void githubProblem(RunReport& report, const ProblemInFile& at)
{
    appendGithubLine(report.out, at.path, at.problem);
    // The cause becomes a second command, a notice at 1:1 right after its error, under the same
    // rule's title.
    if (at.cause != nullptr)
        appendGithubNote(report.out, at.path, at.cause, at.rule);
}

// Written at once, where keepJsonNote holds a note back for a later object.
void githubNote(RunReport& report, const char* path, const char* text, size_t rule)
{
    appendGithubNote(report.out, path, text, rule);
}

void githubUnreadable(RunReport& report, const char* path, const std::string& message, size_t rule)
{
    appendGithubFileError(report.out, path, message, rule);
}

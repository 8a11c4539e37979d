// The msvc report format: MSBuild's canonical error form, FILE(LINE,COLUMN): error CODE: TEXT.
#include "quoted_names.h"
#include "report_pieces.h"
#include "report_writers.h"

namespace {

// Appends text to the run's report as soon as a problem, note or unreadable file arrives, holding
// nothing back for the end. The three functions at the bottom unpack what they are given and leave
// the wording to the helpers above them. A problem with a known cause goes through two helpers.
void appendMsvcLine(std::string& out, const char* path, const Problem& problem)
{
    const Rule* const rule = ruleOf(problem);
    out += reportedName(path);
    out += '(';
    appendNumber(out, problem.line);
    out += ',';
    appendNumber(out, problem.column);
    out += "): error ";
    // No row of kRules has the code Q000; it fills the place when a message belongs to no rule.
    out += rule != nullptr ? rule->code : "Q000";
    out += ": ";
    out += problemMessage(problem.message);
    out += '\n';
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

// A file that could not be read: an error of the file, at no line.
void appendMsvcFileError(std::string& out, const char* path, const std::string& message,
                         size_t rule)
{
    out += reportedName(path);
    out += ": error ";
    // The index is used untested here, so kNoRule must not be passed.
    out += kRules[rule].code;
    out += ": ";
    out += message;
    out += '\n';
}

}  // namespace

void msvcProblem(RunReport& report, const ProblemInFile& at)
{
    appendMsvcLine(report.out, at.path, at.problem);
    // The cause comes after the problem it explains, under the same rule's code.
    if (at.cause != nullptr)
        appendMsvcNote(report.out, at.path, at.cause, at.rule);
}

void msvcNote(RunReport& report, const char* path, const char* text, size_t rule)
{
    appendMsvcNote(report.out, path, text, rule);
}

void msvcUnreadable(RunReport& report, const char* path, const std::string& message, size_t rule)
{
    appendMsvcFileError(report.out, path, message, rule);
}

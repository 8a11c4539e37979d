// The json and json-lines report formats: an object per problem, in one array or one a line.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "file_state.h"
#include "report_pieces.h"
#include "report_writers.h"

namespace {

// The notes of the file in hand and their rules, for the first object of their rule; the
// room's state of the file, emptied by resetSrcContext.
std::vector<std::pair<size_t, std::string>> fileNotes;

const FileStateEntry fileNotesEntry{[] { fileNotes.clear(); }};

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

}  // namespace

void startJson(RunReport& report)
{
    report.out += '[';
}

void jsonProblem(RunReport& report, const ProblemInFile& at)
{
    report.out += report.anyResult ? ",\n" : "\n";
    appendJsonObject(report.out, at.path, at.problem, at.cause);
    attachNotes(report.out, at.rule);
}

void jsonLinesProblem(RunReport& report, const ProblemInFile& at)
{
    appendJsonObject(report.out, at.path, at.problem, at.cause);
    attachNotes(report.out, at.rule);
    report.out += '\n';
}

void keepJsonNote(RunReport& /*report*/, const char* /*path*/, const char* text, size_t rule)
{
    fileNotes.emplace_back(rule, text);
}

void finishJson(RunReport& report)
{
    report.out += report.anyResult ? "\n]\n" : "]\n";
}

// The writers of the report formats, one row each: its --output-format name, its form, and
// the steps it takes for the report's start, a file's problem, a note, a file that could not
// be read, and the report's end. The writers' own files hold the steps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "problems.h"
#include "report_formats.h"
#include "text_lines.h"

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

// One problem of a file as a writer is given it.
struct ProblemInFile {
    const char* path;
    const Problem& problem;
    size_t rule;         // of the problem's message, or kNoRule
    const char* cause;   // when not null, why the file's one problem was raised
    LineFinder& lines;   // the file's text, for a writer that shows it (showsText)
};

struct ReportWriter {
    const char* name;   // the --output-format word
    const char* gloss;  // what --help says of it in brackets, or null
    bool document;      // one document that nothing else may break into, not lines
    bool colors;        // takes the terminal's colours
    bool showsText;     // reads the lines of a file's text
    void (*start)(RunReport&);  // null: nothing before the first file
    void (*problem)(RunReport&, const ProblemInFile&);
    void (*note)(RunReport&, const char* path, const char* text, size_t rule);
    // Null: the failure on standard error is all the report says of the file.
    void (*unreadable)(RunReport&, const char* path, const std::string& message, size_t rule);
    void (*finish)(RunReport&);  // null: nothing after the last file
};

void gccProblem(RunReport& report, const ProblemInFile& at);
void fullProblem(RunReport& report, const ProblemInFile& at);
void gccNote(RunReport& report, const char* path, const char* text, size_t rule);

void startJson(RunReport& report);
void jsonProblem(RunReport& report, const ProblemInFile& at);
void jsonLinesProblem(RunReport& report, const ProblemInFile& at);
void keepJsonNote(RunReport& report, const char* path, const char* text, size_t rule);
void finishJson(RunReport& report);

void startSarif(RunReport& report);
void sarifProblem(RunReport& report, const ProblemInFile& at);
void sarifNote(RunReport& report, const char* path, const char* text, size_t rule);
void sarifUnreadable(RunReport& report, const char* path, const std::string& message, size_t rule);
void finishSarif(RunReport& report);

void githubProblem(RunReport& report, const ProblemInFile& at);
void githubNote(RunReport& report, const char* path, const char* text, size_t rule);
void githubUnreadable(RunReport& report, const char* path, const std::string& message, size_t rule);

void msvcProblem(RunReport& report, const ProblemInFile& at);
void msvcNote(RunReport& report, const char* path, const char* text, size_t rule);
void msvcUnreadable(RunReport& report, const char* path, const std::string& message, size_t rule);

// Every format, in --help's order, the default first; the option check, its error, --help
// and the fuzz target read it.
inline constexpr ReportWriter kReportWriters[] = {
    {"gcc", "the default", false, true, false, nullptr, gccProblem, gccNote, nullptr, nullptr},
    {"full", "with the source line and a caret", false, true, true, nullptr, fullProblem, gccNote,
     nullptr, nullptr},
    {"json", nullptr, true, false, false, startJson, jsonProblem, keepJsonNote, nullptr,
     finishJson},
    {"json-lines", nullptr, true, false, false, nullptr, jsonLinesProblem, keepJsonNote, nullptr,
     nullptr},
    {"sarif", nullptr, true, false, true, startSarif, sarifProblem, sarifNote, sarifUnreadable,
     finishSarif},
    {"github", "workflow commands", false, false, false, nullptr, githubProblem, githubNote,
     githubUnreadable, nullptr},
    {"msvc", "FILE(LINE,COLUMN): error CODE: MESSAGE", false, false, false, nullptr, msvcProblem,
     msvcNote, msvcUnreadable, nullptr},
};

constexpr bool everyWriterWrites()
{
    for (const ReportWriter& writer : kReportWriters)
        if (writer.name == nullptr || writer.problem == nullptr || writer.note == nullptr)
            return false;
    return true;
}
static_assert(everyWriterWrites(), "every format has a name and writes problems and notes");

// The reports of the check modes, one small writer per format: what --check, --diff and
// --fix print for the problems of each file, on standard output (or standard error).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "problems.h"

struct ReportWriter;

// The format of an --output-format name; null for a name of none.
const ReportWriter* outputFormatNamed(std::string_view name);

// The names of every format as a usage error lists them: "gcc, full, ... or msvc".
std::string outputFormatNames();

// --help's words for --output-format, one paragraph: every format, and those that are one
// document, which do not go with a diff.
std::string outputFormatHelp();

// A diff's refusal of the formats that are one document.
std::string noDiffInDocuments();

// json, json-lines and sarif: one document that nothing else may break into.
bool isDocumentFormat(const ReportWriter* format);

// gcc and full: the formats that take the terminal's colours.
bool takesColors(const ReportWriter* format);

// gcc, the format of a run that names none.
const ReportWriter* defaultOutputFormat();

struct ReportStyle {
    const ReportWriter* format;  // a row of kReportWriters
    bool color;       // the terminal's colours, in gcc and full
    bool statistics;  // the count of each rule's problems on standard error, at the end
    bool toStandardError;  // the report goes to standard error: standard output carries a text
};

void startReport(const ReportStyle& style);

// The problems of one file, in their order. `text` is the file's text as it was read, for
// the source lines of full; `cause`, when not null, says why the file's one problem, the
// refusal of what it holds, was raised.
void reportProblems(const char* path, const std::vector<Problem>& problems, std::string_view text,
                    const char* cause);

// The notes that name the cause of the file's invalid characters, when its problems hold one
// and `text` is of a kind the notes know; before the file's problems. They add to no count:
// in json and json-lines they are the member "notes" of the first such problem's object, in
// sarif notifications of level note. afterFix leaves out the notes that offer --fix, for the
// text --fix has judged: what it left of those kinds it leaves on purpose.
void reportNotes(const char* path, const std::vector<Problem>& problems, std::string_view text,
                 bool afterFix = false);

// A note of the file at 1:1 about the problems of `rule` (kNoRule: of none), before them.
void reportNote(const char* path, const char* text, size_t rule);

// Whether the report shows the text of a file's lines (full's source lines, sarif's columns),
// so that reportProblems must be given it.
bool reportShowsText(const ReportStyle& style);

// A file that could not be read, its failure already on standard error: a notification in
// sarif, an error of the file in msvc and github, with the code of an unreadable file.
void reportUnreadable(const char* path, const std::string& message);

// Ends the document, and writes the statistics when asked for.
void finishReport();

// The report of the check modes: the run's report in hand, given to its format's writer
// step by step, and written out a chunk at a time.
#include "report_formats.h"

#include <algorithm>
#include <cstdio>

#include "console_text.h"
#include "content_notes.h"
#include "report_writers.h"
#include "rules.h"
#include "run_guards.h"

namespace {

// Between reports, the default format's, with no counts.
constexpr ReportStyle kNoReport{&kReportWriters[0], false, false, false};

RunReport report{kNoReport, {}, false, {}, {}};

constexpr size_t kChunk = 1 << 16;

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

// The names of the formats that `pick` takes, joined by commas and, before the last, by
// `last`.
template <typename Pick>
std::string joinedNames(Pick&& pick, const char* last, bool glossed)
{
    std::vector<std::string> names;
    for (const ReportWriter& writer : kReportWriters)
        if (pick(writer))
            names.push_back(glossed && writer.gloss != nullptr
                                ? std::string(writer.name) + " (" + writer.gloss + ")"
                                : std::string(writer.name));
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0)
            joined += i + 1 == names.size() ? last : ", ";
        joined += names[i];
    }
    return joined;
}

bool anyFormat(const ReportWriter& /*writer*/)
{
    return true;
}

bool documentFormat(const ReportWriter& writer)
{
    return writer.document;
}

}  // namespace

const ReportWriter* outputFormatNamed(std::string_view name)
{
    for (const ReportWriter& writer : kReportWriters)
        if (name == writer.name)
            return &writer;
    return nullptr;
}

const ReportWriter* defaultOutputFormat()
{
    return &kReportWriters[0];
}

std::string outputFormatNames()
{
    return joinedNames(anyFormat, " or ", false);
}

std::string outputFormatHelp()
{
    return "the report's form: " + joinedNames(anyFormat, " or ", true) + "; " +
           joinedNames(documentFormat, " and ", false) + " do not go with --diff";
}

std::string noDiffInDocuments()
{
    return "a diff does not go into a " + joinedNames(documentFormat, " or ", false) + " report";
}

bool isDocumentFormat(const ReportWriter* format)
{
    return format->document;
}

bool takesColors(const ReportWriter* format)
{
    return format->colors;
}

void startReport(const ReportStyle& style)
{
    report = RunReport{style, {}, false, {}, std::vector<int>(kRules.size(), 0)};
    if (style.format->start != nullptr)
        style.format->start(report);
}

void reportProblems(const char* path, const std::vector<Problem>& problems, std::string_view text,
                    const char* cause)
{
    LineFinder lines{text, 1, 0};
    for (const Problem& problem : problems) {
        const size_t rule = problemRuleIndex(problem.message);
        if (rule != kNoRule)
            ++report.counts[rule];
        report.style.format->problem(report, {path, problem, rule, cause, lines});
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
    report.style.format->note(report, path, text, rule);
    flushChunk(true);
}

bool reportShowsText(const ReportStyle& style)
{
    return style.format->showsText;
}

void reportUnreadable(const char* path, const std::string& message)
{
    if (report.style.format->unreadable != nullptr)
        report.style.format->unreadable(report, path, message, unreadableFileRule());
    flushChunk(true);
}

void finishReport()
{
    if (report.style.format->finish != nullptr)
        report.style.format->finish(report);
    flushChunk(true);
    if (report.style.statistics)
        printStatistics();
    report = RunReport{kNoReport, {}, false, {}, {}};
}

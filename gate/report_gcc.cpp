// The gcc and full report formats: a line per problem, as compilers print it; full adds the
// rule's name, the source line with a caret under the column, and the rule's remedy.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "quoted_names.h"
#include "report_pieces.h"
#include "report_writers.h"

namespace {

const char* const kBold = "\033[1m";
const char* const kRed = "\033[1;31m";
const char* const kCyan = "\033[1;36m";
const char* const kGreen = "\033[1;32m";
const char* const kPlain = "\033[0m";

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

// The full form's line of remedy under a problem.
void appendHelpLine(std::string& out, size_t rule)
{
    if (rule == kNoRule)
        return;
    out += "      = help: ";
    out += kRules[rule].mended ? "quillet --fix mends this" : kRules[rule].remedy;
    out += '\n';
}

}  // namespace

void gccProblem(RunReport& report, const ProblemInFile& at)
{
    std::string& out = report.out;
    appendGccLine(out, at.path, at.problem, report.style.color);
    out += '\n';
    if (at.cause != nullptr)
        appendNote(out, at.path, at.cause, report.style.color);
}

void fullProblem(RunReport& report, const ProblemInFile& at)
{
    std::string& out = report.out;
    const bool color = report.style.color;
    appendGccLine(out, at.path, at.problem, color);
    if (at.rule != kNoRule) {
        out += " [";
        out += kRules[at.rule].name;
        out += ']';
    }
    out += '\n';
    if (at.cause != nullptr)
        appendNote(out, at.path, at.cause, color);
    else
        appendSourceLine(out, at.lines.lineNumbered(at.problem.line), at.problem, color);
    appendHelpLine(out, at.rule);
}

void gccNote(RunReport& report, const char* path, const char* text, size_t /*rule*/)
{
    appendNote(report.out, path, text, report.style.color);
}

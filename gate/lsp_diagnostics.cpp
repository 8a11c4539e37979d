// Problems and mends in the protocol's terms.
#include "lsp_diagnostics.h"

#include <algorithm>
#include <string>

#include "lsp_params.h"
#include "rules.h"

namespace {

constexpr int kSeverityError = 1;

}  // namespace

ByteRange rangeOfProblem(const FoundProblem& problem, const LineTable& lines, size_t textSize)
{
    const int64_t size = static_cast<int64_t>(textSize);
    const int64_t start = std::clamp<int64_t>(problem.offset, 0, size);
    if (start == size)
        return {start, start};
    return {start, std::min(size, start + lines.characterLength(start))};
}

JsonValue diagnosticJson(const FoundProblem& problem, const LineTable& lines, size_t textSize,
                         PositionEncoding encoding)
{
    const ByteRange range = rangeOfProblem(problem, lines, textSize);
    std::string message = problem.message;
    if (problem.cause != nullptr)
        message += std::string("\n") + problem.cause;
    JsonObject diagnostic{
        {"range", rangeJson(lines.positionOf(range.start, encoding), lines.positionOf(range.end, encoding))},
        {"severity", kSeverityError}};
    if (problem.rule != RuleId::none) {
        const Rule& rule = ruleRow(problem.rule);
        diagnostic.push_back({"code", rule.code});
        diagnostic.push_back({"data", JsonObject{{"rule", rule.name}}});
    }
    diagnostic.push_back({"source", "quillet"});
    diagnostic.push_back({"message", std::move(message)});
    return diagnostic;
}

JsonArray diagnosticsJson(const std::vector<FoundProblem>& problems, const LineTable& lines,
                          size_t textSize, PositionEncoding encoding)
{
    JsonArray out;
    out.reserve(problems.size());
    for (const FoundProblem& problem : problems)
        out.push_back(diagnosticJson(problem, lines, textSize, encoding));
    return out;
}

JsonArray textEditsJson(const std::vector<TextEdit>& edits, const LineTable& lines,
                        PositionEncoding encoding)
{
    JsonArray out;
    out.reserve(edits.size());
    for (const TextEdit& edit : edits)
        out.push_back(JsonObject{
            {"range", rangeJson(lines.positionOf(edit.offset, encoding),
                                lines.positionOf(int64_t{edit.offset} + edit.length, encoding))},
            {"newText", edit.replacement}});
    return out;
}

std::vector<TextEdit> editsOnLines(const std::vector<TextEdit>& edits, const LineTable& lines,
                                   int64_t first, int64_t last)
{
    std::vector<TextEdit> out;
    for (const TextEdit& edit : edits) {
        const int64_t line = lines.lineOf(edit.offset);
        if (line >= first && line <= last)
            out.push_back(edit);
    }
    return out;
}

// Problems and mends in the protocol's terms.
#include "lsp_diagnostics.h"

#include <algorithm>
#include <string>

#include "lsp_params.h"
#include "rules.h"

namespace {

// Byte offsets from the checker become the line and character positions the client understands, by
// way of the text's LineTable and the agreed encoding. The table and the size must belong to the
// very text the problems or edits were found in, or the positions point elsewhere. EditsByLine
// instead keeps edits in bytes and picks them out by line.
constexpr int kSeverityError = 1;

}  // namespace

ByteRange rangeOfProblem(const FoundProblem& problem, const LineTable& lines, size_t textSize)
{
    const int64_t size = static_cast<int64_t>(textSize);
    // An offset outside the text is pulled to its nearest end: in 10 bytes, 12 becomes 10 and
    // gives the empty range {10, 10}. An empty text always gives {0, 0}.
    const int64_t at = std::clamp<int64_t>(problem.offset, 0, size);
    if (at == size)
        return {at, at};
    // A place inside a character stands for the whole of it.
    const int64_t start = lines.characterStart(at);
    // With a two-byte character at 4, a problem at offset 5 gives {4, 6}. The minimum keeps the
    // range inside the text.
    return {start, std::min(size, start + lines.characterLength(start))};
}

JsonValue diagnosticJson(const FoundProblem& problem, const LineTable& lines, size_t textSize,
                         PositionEncoding encoding)
{
    const ByteRange range = rangeOfProblem(problem, lines, textSize);
    std::string message = problem.message;
    if (problem.cause != nullptr)
        message += std::string("\n") + problem.cause;
    JsonObject diagnostic;
    // Its members at their most, so that no push below moves the others.
    diagnostic.reserve(6);
    diagnostic.push_back({"range", rangeJson(lines.positionOf(range.start, encoding),
                                             lines.positionOf(range.end, encoding))});
    diagnostic.push_back({"severity", kSeverityError});
    // A problem without a rule goes out with four members, lacking code and data.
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
    // Every range is counted in the text before any of the edits, as the protocol asks, so none is
    // shifted for those ahead of it. A length of 0 makes an insertion.
    for (const TextEdit& edit : edits)
        out.push_back(jsonObject(
            Member{"range", rangeJson(lines.positionOf(edit.offset, encoding),
                                      lines.positionOf(int64_t{edit.offset} + edit.length, encoding))},
            Member{"newText", edit.replacement}));
    return out;
}

// Only a reference to the edits is kept, so the vector must outlive this object and stay
// unchanged: lines_[i] is the line of edits_[i].
EditsByLine::EditsByLine(const std::vector<TextEdit>& edits, const LineTable& lines) : edits_(edits)
{
    lines_.reserve(edits.size());
    for (const TextEdit& edit : edits)
        lines_.push_back(lines.lineOf(edit.offset));
}

std::vector<TextEdit> EditsByLine::onLines(int64_t first, int64_t last) const
{
    const auto from = std::lower_bound(lines_.begin(), lines_.end(), first);
    const auto to = std::upper_bound(from, lines_.end(), last);
    return {edits_.begin() + (from - lines_.begin()), edits_.begin() + (to - lines_.begin())};
}

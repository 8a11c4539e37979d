// A text's problems as the protocol's diagnostics, and its mends as the protocol's edits.
#pragma once

#include <string_view>
#include <vector>

#include "json_value.h"
#include "lsp_positions.h"
#include "text_check.h"

// The byte range a problem covers: the whole character it is reported at (none at the end
// of the text).
struct ByteRange {
    int64_t start;
    int64_t end;
};
ByteRange rangeOfProblem(const FoundProblem& problem, const LineTable& lines, size_t textSize);

// The problem as a Diagnostic: its range, severity Error, its rule's code and name, source
// "quillet", and the message with the cause of a refusal after a line feed.
JsonValue diagnosticJson(const FoundProblem& problem, const LineTable& lines, size_t textSize,
                         PositionEncoding encoding);

JsonArray diagnosticsJson(const std::vector<FoundProblem>& problems, const LineTable& lines,
                          size_t textSize, PositionEncoding encoding);

// The edits as TextEdits, in their order.
JsonArray textEditsJson(const std::vector<TextEdit>& edits, const LineTable& lines,
                        PositionEncoding encoding);

// Sorted edits by the lines they begin on, found by a search, so that asking for each of a
// text's lines stays linear.
class EditsByLine {
public:
    EditsByLine(const std::vector<TextEdit>& edits, const LineTable& lines);
    // The edits that begin on the lines from `first` to `last` (from 0).
    std::vector<TextEdit> onLines(int64_t first, int64_t last) const;

private:
    const std::vector<TextEdit>& edits_;
    std::vector<int64_t> lines_;  // of each edit
};

// The documents the client has open: their text, version and what was found in them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json_value.h"
#include "lsp_positions.h"
#include "text_check.h"

struct Document {
    std::string uri;
    std::optional<std::string> path;  // of a file: URI; none for another scheme
    std::string text;
    int64_t version = 0;
    // Bumped by every change of the text, so that what was found in an older one is known
    // for stale.
    uint64_t revision = 0;

    // The line table of the text, made when first asked.
    const LineTable& lines() const;

    // What the last check found, for `checkedRevision` of the text under the settings of
    // `checkedEpoch`, and the id of that result.
    uint64_t checkedRevision = UINT64_MAX;
    uint64_t checkedEpoch = UINT64_MAX;
    std::vector<FoundProblem> problems;
    std::string resultId;
    // Whether its diagnostics are to be pushed.
    bool pushPending = false;

    // Sets the whole text.
    void replaceText(std::string newText);
    // Applies one of didChange's contentChanges: with a range, that range of the text in
    // the positions of `encoding` gives way to its text; without, the whole text.
    void applyChange(const JsonValue& change, PositionEncoding encoding);

private:
    mutable std::unique_ptr<LineTable> lines_;
};

class Documents {
public:
    Document& open(const std::string& uri, std::string text, int64_t version, bool windows);
    // The open document of the URI, or null.
    Document* find(const std::string& uri);
    void close(const std::string& uri);

    std::map<std::string, Document>& all() { return documents_; }

private:
    std::map<std::string, Document> documents_;
};

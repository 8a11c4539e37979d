// A baseline file loaded on its own, to leave out of a text's problems those it records: what
// --baseline does for a run, for a text in memory (the language server's documents), with no
// state of a run. A problem matches a recorded one by its path, its rule and its line's text,
// each recorded problem once.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "baseline_paths.h"
#include "text_check.h"

class TextBaseline {
public:
    // Reads the baseline file at `file` (absolute); false with `why` when it can't be read or
    // is malformed.
    bool load(const std::string& file, std::string& why);

    // The problems of `text`, found at `path` (absolute), that the baseline does not record.
    std::vector<FoundProblem> unrecorded(std::string_view path, std::string_view text,
                                         std::vector<FoundProblem> problems) const;

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // path, code, line text
    PathParts dir_;
    std::map<Key, int> counts_;
};

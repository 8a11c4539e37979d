// The baseline of a text in memory.
#include "text_baseline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "baseline_file.h"
#include "file_calls.h"
#include "path_calls.h"
#include "rules.h"
#include "text_lines.h"

bool TextBaseline::load(const std::string& file, std::string& why)
{
    // The baseline's own directory, its file name dropped: unrecorded() names each source relative
    // to it.
    dir_ = absoluteParts(file, "/", windowsPaths());
    if (!dir_.parts.empty())
        dir_.parts.pop_back();
    // Cleared before the open, so that a failed load leaves no entries of an earlier one.
    counts_.clear();
    FILE* const stream = openSourceStream(file.c_str(), "rb");
    if (stream == nullptr) {
        why = file + ": can't read the baseline (" + std::strerror(errno) + ")";
        return false;
    }
    const auto read = [stream](char* into, size_t room) { return std::fread(into, 1, room, stream); };
    const auto take = [this](const BaselineEntry& entry) {
        // Entries of the same path, code and text add up: counts of 2 and 1 cover three problems.
        // The path is folded here as in unrecorded(), or the keys would not meet.
        counts_[Key{foldedPathName(entry.path), std::string(entry.code), std::string(entry.text)}] +=
            entry.count;
    };
    size_t line = 0;
    std::string fault;
    const bool wellFormed = readBaseline(read, take, line, fault);
    // Both the stream's error flag and errno are taken before fclose, which ends the stream and
    // may change errno.
    const bool readWhole = std::ferror(stream) == 0;
    const int error = errno;
    std::fclose(stream);
    if (!readWhole)
        why = file + ": can't read the baseline (" + std::strerror(error) + ")";
    else if (!wellFormed)
        why = file + ":" + std::to_string(line) + ": " + fault;
    // Entries taken before the fault go too: a baseline counts whole or not at all.
    if (!readWhole || !wellFormed)
        counts_.clear();
    return readWhole && wellFormed;
}

std::vector<FoundProblem> TextBaseline::unrecorded(std::string_view path, std::string_view text,
                                                   std::vector<FoundProblem> problems) const
{
    if (counts_.empty())
        return problems;
    const std::string named = foldedPathName(
        relativePath(dir_, absoluteParts(path, "/", windowsPaths()), foldedPathName));
    // What each key may still cover in this call; counts_ stays as loaded, so the next call starts
    // from the full counts.
    std::map<Key, int> left;
    LineFinder lines{text, 1, 0};
    std::vector<FoundProblem> kept;
    for (FoundProblem& problem : problems) {
        // A problem at 1:1 may stand for the whole file: its line's text is none.
        const std::string_view lineText = problem.line == 1 && problem.column == 1
                                              ? std::string_view()
                                              : lines.lineNumbered(problem.line);
        const char* const code = problem.rule == RuleId::none ? "" : ruleRow(problem.rule).code;
        Key key{named, code, std::string(lineText)};
        const auto recorded = counts_.find(key);
        if (recorded != counts_.end()) {
            // try_emplace sets the recorded count only at a key's first problem and later finds
            // what remains: with a count of 2, the first two of three equal problems are dropped
            // and the third is kept.
            const auto used = left.try_emplace(key, recorded->second).first;
            if (used->second > 0) {
                --used->second;
                continue;
            }
        }
        kept.push_back(std::move(problem));
    }
    return kept;
}

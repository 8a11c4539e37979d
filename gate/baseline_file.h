// The baseline file: a first line "quillet baseline 1", then one line per recorded problem,
// COUNT<TAB>CODE<TAB>PATH<TAB>LINE-TEXT, sorted by path, code and text, with LF line ends. A
// field that holds a control character or a backslash, or begins with a double quote, is
// C-quoted; any other is written bare.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kBaselineHeader = "quillet baseline 1";

// `count` problems of rule `code` in the file at `path` on lines of the text `text`.
struct BaselineEntry {
    int count;
    std::string_view code;
    std::string_view path;
    std::string_view text;
};

// The whole file of the entries, each once: entries alike but for their count are merged.
std::string baselineText(std::vector<BaselineEntry> entries);

// Reads the file, a chunk at a time through `read` (which puts at most `room` bytes at `into`
// and returns how many, 0 at the end), calling `take` with each entry, whose fields hold
// only until it returns. False, with the number of the line at fault (from 1) and why, when
// it is malformed. A CR before a line feed is read as part of the line end, so that a file
// that went through a text-mode copy on Windows still reads.
bool readBaseline(const std::function<size_t(char* into, size_t room)>& read,
                  const std::function<void(const BaselineEntry&)>& take, size_t& line,
                  std::string& why);

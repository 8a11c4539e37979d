// The lines of a text by their numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The lines of a text, found as the problems ask for them, in their order: each is found
// from the last one asked for, so asking in the order of the text reads it once.
struct LineFinder {
    std::string_view text;
    int32_t line;
    size_t start;
    size_t end = std::string_view::npos;  // of the line at start, once found

    // Line `wanted` (from 1) without its line feed; empty past the text's end.
    std::string_view lineNumbered(int32_t wanted)
    {
        if (wanted < line) {
            line = 1;
            start = 0;
            end = std::string_view::npos;
        }
        while (line < wanted && start < text.size()) {
            start = lineEnd() == text.size() ? text.size() : end + 1;
            end = std::string_view::npos;
            ++line;
        }
        if (line != wanted)
            return {};
        return text.substr(start, lineEnd() - start);
    }

private:
    size_t lineEnd()
    {
        if (end == std::string_view::npos) {
            end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
        }
        return end;
    }
};

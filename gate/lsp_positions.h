// Positions as the protocol counts them: a line and a character offset in it, the offset in
// UTF-16 code units or in UTF-8 bytes. A line ends at LF, CR LF or a lone CR.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class PositionEncoding { utf16, utf8 };

struct TextPosition {
    int64_t line;
    int64_t character;

    bool operator==(const TextPosition&) const = default;
};

// What LineTable(text).offsetOf(position, encoding) gives, found by one pass over the text
// up to the position instead of a table of every line: for a change made once.
int64_t offsetInText(std::string_view text, TextPosition position, PositionEncoding encoding);

class LineTable {
public:
    explicit LineTable(std::string_view text);

    // The position of the byte at `offset` (at most the text's size). An offset inside a
    // character counts from that character's start.
    TextPosition positionOf(int64_t offset, PositionEncoding encoding) const;

    // The byte offset of a client's position, clamped: past a line's end to its end (before
    // its line end), past the last line to the end of the text, inside a character to its
    // start.
    int64_t offsetOf(TextPosition position, PositionEncoding encoding) const;

    // The line of the byte at `offset`, from 0.
    int64_t lineOf(int64_t offset) const;

    int64_t lineCount() const { return static_cast<int64_t>(starts_.size()); }
    // Where line `line` begins, and where its text ends (before its line end).
    int64_t lineStart(int64_t line) const { return starts_[static_cast<size_t>(line)]; }
    int64_t lineEnd(int64_t line) const;

    // The length of the character at `offset`: of its UTF-8 sequence, 1 for a byte of none.
    int64_t characterLength(int64_t offset) const;
    // Where the character that holds the byte at `offset` begins: the offset itself but for a
    // byte inside a valid sequence.
    int64_t characterStart(int64_t offset) const;

private:
    std::string_view text_;
    std::vector<int64_t> starts_;   // of each line
    std::vector<bool> ascii_;       // whether the line holds ASCII only
    // The last position found on a line of other characters: problems and edits are asked
    // for in the order of the text, and each goes on from there instead of from the line's
    // start, so that a long line is counted once.
    struct Counted {
        int64_t line = -1;
        int64_t offset = 0;
        int64_t units = 0;
        PositionEncoding encoding = PositionEncoding::utf16;
    };
    mutable Counted last_;
};

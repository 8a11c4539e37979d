/*
 * Checks the mapping between byte offsets and the line and character positions of the protocol,
 * counted in UTF-16 units or in UTF-8 bytes. Tables of rows fix the results of LineTable in both
 * directions, including positions that have to be clamped. Further tests hold LineTable against
 * the one-pass offsetInText, against its own inverse and against a fresh table. rangeOfProblem is
 * checked on top of the same table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp_diagnostics.h"
#include "lsp_positions.h"

namespace {

struct PositionRow {
    const char* text;
    int64_t offset;
    TextPosition utf16;
    TextPosition utf8;
};

// "\xC3\xA9" is e acute (two bytes, one unit), "\xF0\x9F\x98\x80" a character outside the
// BMP (four bytes, a surrogate pair).
const PositionRow kPositions[] = {
    {"ab\ncd", 4, {1, 1}, {1, 1}},
    {"ab\ncd", 5, {1, 2}, {1, 2}},
    {"x\xC3\xA9 y", 3, {0, 2}, {0, 3}},
    {"x\xC3\xA9 y", 2, {0, 1}, {0, 1}},  // inside the character: its start
    {"a\xF0\x9F\x98\x80" "b", 5, {0, 3}, {0, 5}},
    {"a\xF0\x9F\x98\x80" "b", 3, {0, 1}, {0, 1}},
    {"\t\tx", 2, {0, 2}, {0, 2}},
    {"a\r\nb", 3, {1, 0}, {1, 0}},
    {"a\r\nb", 1, {0, 1}, {0, 1}},
    {"a\rb", 2, {1, 0}, {1, 0}},
    {"a\r\rb", 3, {2, 0}, {2, 0}},
    {"a\n\rb", 3, {2, 0}, {2, 0}},
    {"ab\n", 3, {1, 0}, {1, 0}},
    {"", 0, {0, 0}, {0, 0}},
    {"\xC3\xA9\r\n\xC3\xA9x", 6, {1, 1}, {1, 2}},
};

TEST(LspPositions, OffsetsAsPositions)
{
    for (const PositionRow& row : kPositions) {
        const LineTable lines(row.text);
        EXPECT_EQ(lines.positionOf(row.offset, PositionEncoding::utf16), row.utf16)
            << row.text << " at " << row.offset;
        EXPECT_EQ(lines.positionOf(row.offset, PositionEncoding::utf8), row.utf8)
            << row.text << " at " << row.offset;
    }
}

// A position the text does not have is moved to a place it has, not refused; `offset` is the byte
// where it lands.
struct ClampRow {
    const char* text;
    TextPosition position;
    PositionEncoding encoding;
    int64_t offset;
};

// The encoding decides what a character number means: in the text with the surrogate pair,
// character 3 is 1 + 2 units in UTF-16 and so offset 5, but in UTF-8 it falls inside the four
// bytes and goes back to their start, 1. A tab is one character: {1, 1} in "\tx\n\ty" is the
// line's start, 3, plus 1.
const ClampRow kClamps[] = {
    {"ab\ncd", {0, 9}, PositionEncoding::utf16, 2},     // past the line's end: before its LF
    {"a\r\nb", {0, 5}, PositionEncoding::utf16, 1},     // before its CR LF
    {"a\rb", {0, 5}, PositionEncoding::utf8, 1},        // before a lone CR
    {"ab\ncd", {5, 0}, PositionEncoding::utf16, 5},     // past the last line: the text's end
    {"ab\n", {1, 4}, PositionEncoding::utf16, 3},       // on the empty last line
    {"ab", {0, 7}, PositionEncoding::utf8, 2},
    {"a\xF0\x9F\x98\x80" "b", {0, 2}, PositionEncoding::utf16, 1},  // inside a surrogate pair
    {"a\xF0\x9F\x98\x80" "b", {0, 3}, PositionEncoding::utf16, 5},
    {"a\xF0\x9F\x98\x80" "b", {0, 3}, PositionEncoding::utf8, 1},   // inside its bytes
    {"a\xF0\x9F\x98\x80" "b", {0, 5}, PositionEncoding::utf8, 5},
    {"x\xC3\xA9y", {0, 2}, PositionEncoding::utf8, 1},
    {"x\xC3\xA9y", {0, 2}, PositionEncoding::utf16, 3},
    {"\tx\n\ty", {1, 1}, PositionEncoding::utf16, 4},
};

TEST(LspPositions, ClientPositionsClamped)
{
    for (const ClampRow& row : kClamps) {
        const LineTable lines(row.text);
        EXPECT_EQ(lines.offsetOf(row.position, row.encoding), row.offset)
            << row.text << " at " << row.position.line << ":" << row.position.character;
    }
}

// The one-pass search agrees with the table on every line and past it, with line ends of
// every kind on both sides of an eight-byte word's edge.
TEST(LspPositions, OnePassSearchAgreesWithTheTable)
{
    // In "0123456\r\n" the CR is byte 7 and the LF byte 8, so the pair lies across the edge of the
    // first word and must still end one line. The long runs of LF fill whole words with line ends.
    const std::string texts[] = {
        "",
        "abc",
        "ab\n",
        "0123456\r\n89abcdef\r\rx\n\ny",
        "0123456\n\r\n\r\r\n\n\n\n\n\n\n\n\n\n\n\nz",
        "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
        "1234567\r\n2345678\r\r2345678\r",
        "\xC3\xA9\tx\r\n\xF0\x9F\x98\x80y\rz\n\n\xE2\x82\xAC\x80\xC3 long line here\n",
    };
    for (const std::string& text : texts) {
        const LineTable lines(text);
        for (const PositionEncoding encoding : {PositionEncoding::utf16, PositionEncoding::utf8})
            for (int64_t line = -1; line <= lines.lineCount() + 1; ++line)
                for (const int64_t character : {-1, 0, 1, 2, 3, 5, 100}) {
                    // No expected offset is written down: the two searches only have to give the
                    // same one, also for a line or character of -1.
                    const TextPosition position{line, character};
                    EXPECT_EQ(offsetInText(text, position, encoding), lines.offsetOf(position, encoding))
                        << testing::PrintToString(text) << " " << line << ":" << character;
                }
    }
}

TEST(LspPositions, EveryCharacterStartReadsBack)
{
    const std::string text = "\xC3\xA9\tx\r\n\xF0\x9F\x98\x80y\rz\n\n\xE2\x82\xAC";
    const LineTable lines(text);
    for (const PositionEncoding encoding : {PositionEncoding::utf16, PositionEncoding::utf8})
        for (int64_t offset = 0; offset <= static_cast<int64_t>(text.size());) {
            // Line ends are left out because a position on a line goes no further than the place
            // before its line end. The LF of a CR LF therefore could not read back as its own
            // offset.
            const bool lineEnd = offset < static_cast<int64_t>(text.size()) &&
                                 (text[static_cast<size_t>(offset)] == '\n' ||
                                  text[static_cast<size_t>(offset)] == '\r');
            if (!lineEnd) {
                EXPECT_EQ(lines.offsetOf(lines.positionOf(offset, encoding), encoding), offset)
                    << offset;
            }
            // Steps from one character's start to the next, so no offset inside a character is
            // asked. At the text's end there is no character to measure, and adding 1 ends the
            // loop after the end itself has been checked.
            offset += offset == static_cast<int64_t>(text.size()) ? 1 : lines.characterLength(offset);
        }
}

TEST(LspPositions, CharacterStarts)
{
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\x80\xC3z";
    const LineTable lines(text);
    // a, e acute, the character outside the BMP, a stray continuation byte, a lead cut short.
    const int64_t starts[] = {0, 1, 1, 3, 3, 3, 3, 7, 8, 9};
    // Bytes that belong to no whole character are their own start: the stray byte at 7 and the
    // cut-short lead at 8 stay where they are, while 4, 5 and 6 go back to 3.
    for (size_t offset = 0; offset < text.size(); ++offset)
        EXPECT_EQ(lines.characterStart(static_cast<int64_t>(offset)), starts[offset]) << offset;
}

TEST(LspPositions, AProblemCoversItsWholeCharacter)
{
    struct Row {
        const char* text;
        int32_t offset;
        int64_t start;
        int64_t end;
    };
    // An offset inside a character widens to both its sides: 2 in "x\xC3\xA9y" gives 1 to 3. A CR
    // is covered without the LF after it, and at the end of the text the range is empty.
    const Row rows[] = {
        {"x\xC3\xA9y", 1, 1, 3}, {"x\xC3\xA9y", 2, 1, 3}, {"x\xC3\xA9y", 3, 3, 4},
        {"x\xC3\xA9y", 4, 4, 4},  // at the end: no character
        {"a\xF0\x9F\x98\x80", 3, 1, 5}, {"a\r\n", 1, 1, 2}, {"", 0, 0, 0},
    };
    for (const Row& row : rows) {
        const std::string text = row.text;
        const LineTable lines(text);
        const ByteRange range =
            rangeOfProblem({RuleId::invalidCharacter, row.offset, 1, 1, "", {}, nullptr}, lines, text.size());
        EXPECT_EQ(range.start, row.start) << row.text << " at " << row.offset;
        EXPECT_EQ(range.end, row.end) << row.text << " at " << row.offset;
    }
}

TEST(LspPositions, AskedInAnyOrderOnOneTable)
{
    // One long line of other characters, asked forward, backward and across the encodings.
    std::string text = "x";
    // Repeats characters of two, four and one bytes, so that offsets, UTF-16 units and character
    // counts drift apart along the line.
    for (int i = 0; i < 40; ++i)
        text += i % 3 == 0 ? "\xC3\xA9" : i % 3 == 1 ? "\xF0\x9F\x98\x80" : "a";
    text += "\nz\xC3\xA9";
    const LineTable shared(text);
    std::vector<int64_t> offsets;
    for (int64_t offset = 0; offset <= static_cast<int64_t>(text.size()); ++offset)
        offsets.push_back(offset);
    std::vector<int64_t> backward(offsets.rbegin(), offsets.rend());
    // The encodings alternate at each offset, and the offsets include those inside characters. The
    // shared table must answer like one built for that single question, so nothing an earlier
    // question leaves behind may change a later answer.
    for (const std::vector<int64_t>* order : {&offsets, &backward})
        for (const int64_t offset : *order)
            for (const PositionEncoding encoding : {PositionEncoding::utf8, PositionEncoding::utf16})
                EXPECT_EQ(shared.positionOf(offset, encoding), LineTable(text).positionOf(offset, encoding))
                    << offset;
}

}  // namespace

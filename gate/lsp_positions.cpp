// The line table and the conversions between byte offsets and the protocol's positions.
#include "lsp_positions.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "string_scan.h"
#include "utf8.h"

namespace {

// The code units of a character whose UTF-8 sequence is `length` bytes.
int64_t unitsOf(int64_t length, PositionEncoding encoding)
{
    if (encoding == PositionEncoding::utf8)
        return length;
    return length == 4 ? 2 : 1;
}

// Whether the bytes are all ASCII, eight at a time.
bool asciiOnly(const char* p, size_t size)
{
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        seen |= word;
    }
    for (; i < size; ++i)
        seen |= static_cast<unsigned char>(p[i]);
    return (seen & 0x8080808080808080u) == 0;
}

// The length of the character at `offset`: of its UTF-8 sequence, 1 for a byte of none.
int64_t characterLengthIn(std::string_view text, int64_t offset)
{
    const char* const p = text.data() + offset;
    if (static_cast<unsigned char>(*p) < 0x80)
        return 1;
    const std::ptrdiff_t length = utf8SequenceAt(p, text.data() + text.size());
    return length > 0 ? length : 1;
}

// The offset of the character `wanted` units into the line [start, end), clamped to its end
// and to the start of a character the position falls inside.
int64_t offsetInLine(std::string_view text, int64_t start, int64_t end, int64_t wanted,
                     PositionEncoding encoding)
{
    int64_t units = 0;
    int64_t at = start;
    while (at < end) {
        const int64_t length = characterLengthIn(text, at);
        const int64_t next = units + unitsOf(length, encoding);
        if (next > wanted)
            break;
        units = next;
        at += length;
    }
    return at;
}

// Where line `line` (at least 0) begins, or -1 when the text has fewer lines. The line feeds
// of a word without a carriage return are counted at once.
int64_t lineStartIn(std::string_view text, int64_t line)
{
    using string_scan::exactBytesEqual;
    const char* const p = text.data();
    const size_t size = text.size();
    size_t at = 0;
    int64_t left = line;
    while (left > 0) {
        while (size - at >= 8) {
            const uint64_t word = string_scan::loadWord(p + at);
            if (exactBytesEqual(word, '\r') != 0)
                break;
            const int feeds = std::popcount(exactBytesEqual(word, '\n'));
            if (feeds >= left)
                break;
            left -= feeds;
            at += 8;
        }
        if (at == size)
            return -1;
        const char c = p[at++];
        // A carriage return before a line feed ends no line of its own.
        if (c == '\n' || (c == '\r' && !(at < size && p[at] == '\n')))
            --left;
    }
    return static_cast<int64_t>(at);
}

}  // namespace

int64_t offsetInText(std::string_view text, TextPosition position, PositionEncoding encoding)
{
    if (position.line < 0)
        return 0;
    const int64_t start = lineStartIn(text, position.line);
    if (start < 0)
        return static_cast<int64_t>(text.size());
    const size_t lineEnd = text.find_first_of("\r\n", static_cast<size_t>(start));
    const int64_t end = static_cast<int64_t>(lineEnd == std::string_view::npos ? text.size() : lineEnd);
    return offsetInLine(text, start, end, std::max<int64_t>(position.character, 0), encoding);
}

LineTable::LineTable(std::string_view text) : text_(text)
{
    starts_.push_back(0);
    const size_t size = text.size();
    // Without a carriage return every line ends at a line feed, found by the library's search.
    const bool feedsOnly = text.find('\r') == std::string_view::npos;
    size_t start = 0;
    for (;;) {
        size_t end = feedsOnly ? text.find('\n', start) : text.find_first_of("\r\n", start);
        const size_t lineEnd = end == std::string_view::npos ? size : end;
        ascii_.push_back(asciiOnly(text.data() + start, lineEnd - start));
        if (end == std::string_view::npos)
            break;
        if (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            ++end;
        start = end + 1;
        starts_.push_back(static_cast<int64_t>(start));
    }
}

int64_t LineTable::lineEnd(int64_t line) const
{
    const size_t next = static_cast<size_t>(line) + 1;
    if (next == starts_.size())
        return static_cast<int64_t>(text_.size());
    int64_t end = starts_[next] - 1;
    if (end > starts_[static_cast<size_t>(line)] && text_[static_cast<size_t>(end)] == '\n' &&
        text_[static_cast<size_t>(end - 1)] == '\r')
        --end;
    return end;
}

int64_t LineTable::lineOf(int64_t offset) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<int64_t>(after - starts_.begin()) - 1;
}

int64_t LineTable::characterLength(int64_t offset) const
{
    return characterLengthIn(text_, offset);
}

int64_t LineTable::characterStart(int64_t offset) const
{
    for (int64_t lead = offset; lead >= 0 && lead > offset - 4; --lead) {
        const auto byte = static_cast<unsigned char>(text_[static_cast<size_t>(lead)]);
        if ((byte & 0xC0) != 0x80)
            return lead + characterLength(lead) > offset ? lead : offset;
    }
    return offset;
}

TextPosition LineTable::positionOf(int64_t offset, PositionEncoding encoding) const
{
    offset = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text_.size()));
    const int64_t line = lineOf(offset);
    const int64_t start = starts_[static_cast<size_t>(line)];
    if (ascii_[static_cast<size_t>(line)])
        return {line, offset - start};
    const bool goOn = last_.line == line && last_.encoding == encoding && last_.offset <= offset;
    int64_t units = goOn ? last_.units : 0;
    int64_t at = goOn ? last_.offset : start;
    while (at < offset) {
        const int64_t length = characterLength(at);
        if (at + length > offset)
            break;
        units += unitsOf(length, encoding);
        at += length;
    }
    last_ = {line, at, units, encoding};
    return {line, units};
}

int64_t LineTable::offsetOf(TextPosition position, PositionEncoding encoding) const
{
    if (position.line < 0)
        return 0;
    if (position.line >= lineCount())
        return static_cast<int64_t>(text_.size());
    const int64_t start = starts_[static_cast<size_t>(position.line)];
    const int64_t end = lineEnd(position.line);
    const int64_t wanted = std::max<int64_t>(position.character, 0);
    if (ascii_[static_cast<size_t>(position.line)])
        return start + std::min(wanted, end - start);
    return offsetInLine(text_, start, end, wanted, encoding);
}

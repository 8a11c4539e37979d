// The line table and the conversions between byte offsets and the protocol's positions.
#include "lsp_positions.h"

#include <algorithm>

#include "utf8.h"

namespace {

// The code units of a character whose UTF-8 sequence is `length` bytes.
int64_t unitsOf(int64_t length, PositionEncoding encoding)
{
    if (encoding == PositionEncoding::utf8)
        return length;
    return length == 4 ? 2 : 1;
}

}  // namespace

LineTable::LineTable(std::string_view text) : text_(text)
{
    starts_.push_back(0);
    bool ascii = true;
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            ascii = false;
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        ascii_.push_back(ascii);
        ascii = true;
        starts_.push_back(static_cast<int64_t>(i + 1));
    }
    ascii_.push_back(ascii);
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
    const char* const p = text_.data() + offset;
    if (static_cast<unsigned char>(*p) < 0x80)
        return 1;
    const std::ptrdiff_t length = utf8SequenceAt(p, text_.data() + text_.size());
    return length > 0 ? length : 1;
}

TextPosition LineTable::positionOf(int64_t offset, PositionEncoding encoding) const
{
    offset = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text_.size()));
    const int64_t line = lineOf(offset);
    const int64_t start = starts_[static_cast<size_t>(line)];
    if (ascii_[static_cast<size_t>(line)])
        return {line, offset - start};
    int64_t units = 0;
    for (int64_t at = start; at < offset;) {
        const int64_t length = characterLength(at);
        if (at + length > offset)
            break;
        units += unitsOf(length, encoding);
        at += length;
    }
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
    int64_t units = 0;
    int64_t at = start;
    while (at < end) {
        const int64_t length = characterLength(at);
        const int64_t next = units + unitsOf(length, encoding);
        if (next > wanted)
            break;
        units = next;
        at += length;
    }
    return at;
}

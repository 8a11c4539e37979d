// The mends of a loaded text. The log of constructs says where literals stand, which are
// copied as they are; everything else (code and comments) has its blanks mended. No mend adds
// or removes a line feed, so every line keeps its number.
#include "mend.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "block_reader.h"
#include "construct_spans.h"
#include "src_context.h"

namespace {

constexpr unsigned char kEndOfFileMark = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlankOrReturn(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// "line L, column C" of an offset of the text.
std::string placeOf(const char* text, int32_t offset)
{
    int32_t lineStart = offset;
    while (lineStart > 0 && text[lineStart - 1] != '\n')
        --lineStart;
    return "line " + std::to_string(lineOfPlace(text + offset)) + ", column " +
           std::to_string(offset - lineStart + 1);
}

// Why the literals of the text are not read with certainty: quillet reads them by its own
// rules, which a raw string, a digit separator or an apostrophe in a directive defeat, and
// then takes the blanks of a real literal for code. Empty when they are.
std::string uncertainLiteral(const char* text, const BcSpanLog& log)
{
    for (size_t i = 0; i < log.count; ++i) {
        const BcSpan& span = log.spans[i];
        if (span.kind != LC_DOUBLE_QUOTED && span.kind != LC_SINGLE_QUOTED)
            continue;
        const std::string literal =
            span.kind == LC_SINGLE_QUOTED ? "the single-quoted literal at " : "the literal at ";
        if (span.end < 0)
            return literal + placeOf(text, span.start) + " never closes";
        int32_t word = span.start;
        while (word > 0 && isWordByte(static_cast<unsigned char>(text[word - 1])))
            --word;
        const std::string_view prefix(text + word, static_cast<size_t>(span.start - word));
        if (!prefix.empty() && prefix != "L" && prefix != "u" && prefix != "U" && prefix != "u8")
            return literal + placeOf(text, span.start) +
                   " opens right after a letter, digit or underscore";
        const auto length = static_cast<size_t>(span.end - span.start + 1);
        if (std::memchr(text + span.start, '\n', length) != nullptr)
            return literal + placeOf(text, span.start) + " holds a line feed";
        if (span.kind == LC_SINGLE_QUOTED && length > 4)
            return literal + placeOf(text, span.start) + " holds more than two characters";
    }
    return {};
}

// After "word" at p, blanks aside, the '<' of a header name; else null.
const char* headerNameAfter(const char* p, std::string_view word, const char* end)
{
    if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
        return nullptr;
    p += word.size();
    if (p < end && isWordByte(static_cast<unsigned char>(*p)))
        return nullptr;
    while (p < end && isBlank(*p))
        ++p;
    return p < end && *p == '<' ? p : nullptr;
}

// The '>' that closes a header name opened at `open`, on its line; else null.
const char* headerNameEnd(const char* open, const char* end)
{
    for (const char* p = open + 1; p < end && *p != '\n'; ++p)
        if (*p == '>')
            return p;
    return nullptr;
}

// The '<' of the header name that a directive at '#' names ("#include <a.h>", with
// include_next and import too), or that __has_include at '_' asks about; else null.
const char* headerNameAt(const char* at, const char* text, const char* end)
{
    const char* open = nullptr;
    if (*at == '#') {
        const char* p = at + 1;
        while (p < end && isBlank(*p))
            ++p;
        for (const std::string_view word : {"include_next", "include", "import"})
            if (open == nullptr)
                open = headerNameAfter(p, word, end);
    } else if (at == text || !isWordByte(static_cast<unsigned char>(at[-1]))) {
        for (const std::string_view word : {"__has_include_next", "__has_include"}) {
            const char* p = at;
            if (open != nullptr || static_cast<size_t>(end - p) < word.size() ||
                std::string_view(p, word.size()) != word)
                continue;
            p += word.size();
            while (p < end && isBlank(*p))
                ++p;
            if (p < end && *p == '(')
                open = headerNameAfter(p, "(", end);
        }
    }
    return open;
}

class Mender {
public:
    Mender(const BcSpanLog& log, const char* text, const char* begin, const char* end,
           const char* readable, int tabWidth, std::string& out)
        : log_(log),
          text_(text),
          begin_(begin),
          end_(end),
          readable_(readable),
          tabWidth_(static_cast<size_t>(tabWidth)),
          out_(out)
    {
    }

    // Mends the code and comments from..to (exclusive), which hold no literal.
    void mendOutside(const char* from, const char* to)
    {
        const char* p = from;
        while (p < to) {
            const char* const stop = nextStop(p, to);
            out_.append(p, static_cast<size_t>(stop - p));
            if (stop == to)
                return;
            p = stop;
            if (*p == '#' || *p == '_') {
                const char* const open = inComment(p) ? nullptr : headerNameAt(p, text_, end_);
                const char* const close = open != nullptr ? headerNameEnd(open, end_) : nullptr;
                if (close != nullptr) {
                    headerOpen_ = open;
                    headerEnd_ = close;
                }
                out_ += *p++;
                continue;
            }
            p = mendBlanks(p, to);
        }
    }

    // A literal, closed at `last`: copied as it is.
    void copyLiteral(const char* first, const char* last, bool singleQuoted)
    {
        out_.append(first, static_cast<size_t>(last - first + 1));
        singleClose_ = singleQuoted ? last : nullptr;
    }

private:
    // Whether p, which only grows from call to call, stands in a comment.
    bool inComment(const char* p)
    {
        const auto offset = static_cast<int32_t>(p - text_);
        while (nextSpan_ < log_.count && log_.spans[nextSpan_].end >= 0 &&
               log_.spans[nextSpan_].end < offset)
            ++nextSpan_;
        if (nextSpan_ == log_.count)
            return false;
        const BcSpan& span = log_.spans[nextSpan_];
        return span.start <= offset && (span.kind == LC_LINE_COMMENT || span.kind == LC_BLOCK_COMMENT);
    }

    // The first byte from p on that may begin a mend or a header name: a blank or carriage
    // return that another one or a line feed follows (a single one elsewhere is never
    // mended), a '#', or the first of two underscores. Read a block at a time.
    const char* nextStop(const char* p, const char* to) const
    {
        for (; p < to; p += kBlockChars) {
            const auto left = static_cast<size_t>(to - p);
            // Read in place while the buffer holds the block, past `to` too.
            const auto block =
                readBlockAt<false, byteIs(' '), byteIs('\t'), byteIs('\r'), byteIs('\n'),
                            byteIs('#'), byteIs('_')>(p, 0, static_cast<size_t>(readable_ - p));
            const uint64_t gap = block.of<byteIs(' ')>() | block.of<byteIs('\t')>() |
                                 block.of<byteIs('\r')>();
            const uint64_t underscore = block.of<byteIs('_')>();
            uint64_t followed = (gap | block.of<byteIs('\n')>()) >> 1;
            uint64_t doubled = underscore >> 1;
            if (left > kBlockChars) {
                followed |= uint64_t{isBlankOrReturn(p[kBlockChars]) || p[kBlockChars] == '\n'} << 63;
                doubled |= uint64_t{p[kBlockChars] == '_'} << 63;
            }
            const uint64_t stops = ((gap & followed) | block.of<byteIs('#')>() | (underscore & doubled)) &
                                   firstChars(left);
            if (stops != 0)
                return p + __builtin_ctzll(stops);
        }
        return to;
    }

    // The blanks and carriage returns from p, which is one of them; where they end.
    const char* mendBlanks(const char* p, const char* to)
    {
        const char* runEnd = p;
        while (runEnd < to && isBlankOrReturn(*runEnd))
            ++runEnd;
        if (runEnd < end_ && *runEnd == '\n') {
            mendLineEnd(p, runEnd);
            return runEnd;
        }
        if (p == begin_ || p[-1] == '\n') {
            const char* blanksEnd = p;
            while (blanksEnd < runEnd && isBlank(*blanksEnd))
                ++blanksEnd;
            if (holdsTwoSpaces(p, blanksEnd)) {
                writeIndentation(p, blanksEnd);
                p = blanksEnd;
            }
        }
        squeezeSpaces(p, runEnd);
        return runEnd;
    }

    // Blanks and carriage returns from..to right before a line feed: all go, unless what
    // stands before them would then change the line end's meaning (a backslash or "??/"
    // would splice the next line on; a line feed may not follow a single-quoted literal).
    // Then only the carriage returns right before the line feed go.
    void mendLineEnd(const char* from, const char* to)
    {
        const bool splices =
            from > begin_ && (from[-1] == '\\' || (from - begin_ >= 3 && std::string_view(from - 3, 3) == "?" "?/"));
        if (!splices && from - 1 != singleClose_)
            return;
        const char* keep = to;
        while (keep > from && keep[-1] == '\r')
            --keep;
        squeezeSpaces(from, keep);
    }

    static bool holdsTwoSpaces(const char* from, const char* to)
    {
        for (const char* p = from; p + 1 < to; ++p)
            if (p[0] == ' ' && p[1] == ' ')
                return true;
        return false;
    }

    // Leading blanks as tabs to the last stop they reach, then a space for what is left over.
    void writeIndentation(const char* from, const char* to)
    {
        size_t width = 0;
        for (const char* p = from; p < to; ++p)
            width = *p == '\t' ? (width / tabWidth_ + 1) * tabWidth_ : width + 1;
        out_.append(width / tabWidth_, '\t');
        if (width % tabWidth_ != 0)
            out_ += ' ';
    }

    // Every run of spaces from..to as one space, but in a header name, which names a file.
    void squeezeSpaces(const char* from, const char* to)
    {
        if (from > headerOpen_ && from < headerEnd_) {
            out_.append(from, static_cast<size_t>(to - from));
            return;
        }
        for (const char* p = from; p < to; ++p)
            if (*p != ' ' || p == from || p[-1] != ' ')
                out_ += *p;
    }

    const BcSpanLog& log_;
    size_t nextSpan_ = 0;  // the first span that does not close before the place last asked about
    const char* text_;
    const char* begin_;
    const char* end_;
    const char* readable_;  // the end of the buffer, which may be read beyond end_
    size_t tabWidth_;
    std::string& out_;
    const char* headerOpen_ = nullptr;  // the '<' and '>' of the last header name met
    const char* headerEnd_ = nullptr;
    const char* singleClose_ = nullptr; // the closing quote of a single-quoted literal just copied
};

}  // namespace

bool mendText(int tabWidth, std::string& mended, std::string& whyNot)
{
    const char* const text = srcContext.buffer;
    const size_t size = srcContext.srcSize > 0 ? static_cast<size_t>(srcContext.srcSize) : 0;
    mended.clear();
    if (std::strlen(text) != size) {
        whyNot = "it holds a NUL byte, and the bytes after it would be lost";
        return false;
    }
    const BcSpanLog& log = bcConstructSpans();
    whyNot = uncertainLiteral(text, log);
    if (!whyNot.empty())
        return false;

    const char* begin = text;
    while (std::string_view(begin, static_cast<size_t>(text + size - begin)).starts_with(kByteOrderMark))
        begin += kByteOrderMark.size();
    const char* end = text + size;
    // The end-of-file mark of old editors, when it is the only one and the last byte.
    if (end > begin && static_cast<unsigned char>(end[-1]) == kEndOfFileMark &&
        std::memchr(text, kEndOfFileMark, size - 1) == nullptr)
        --end;

    mended.reserve(size);
    Mender mender(log, text, begin, end, text + srcContext.bufferSize, tabWidth, mended);
    // Every literal is closed, by then, and ends before the end-of-file mark.
    const char* p = begin;
    for (size_t i = 0; i < log.count; ++i) {
        const BcSpan& span = log.spans[i];
        if (span.kind != LC_DOUBLE_QUOTED && span.kind != LC_SINGLE_QUOTED)
            continue;
        mender.mendOutside(p, text + span.start);
        mender.copyLiteral(text + span.start, text + span.end, span.kind == LC_SINGLE_QUOTED);
        p = text + span.end + 1;
    }
    mender.mendOutside(p, end);
    return true;
}

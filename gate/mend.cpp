// The mends of a loaded text. The log of constructs says where literals stand, which are
// copied as they are; everything else (code and comments) has its blanks mended. No mend adds
// or removes a line feed, so every line keeps its number.
#include "mend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "block_reader.h"
#include "compiler_reading.h"
#include "construct_spans.h"
#include "indent_step.h"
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

// Puts `span` in place of span i of a log's spans, whether they are held as they are or
// packed.
template <typename Spans>
void setSpan(const Spans& spans, size_t i, const BcSpan& span)
{
    if constexpr (std::is_pointer_v<Spans>)
        spans[i] = span;
    else
        spans.set(i, span);
}

// The literals of a log one after another, picked a batch at a time without a branch on each
// span's kind, which follows no pattern.
class LiteralSpans {
public:
    explicit LiteralSpans(const BcSpanLog& log) : log_(log) {}

    // The next literal into `literal`; false after the last.
    bool next(BcSpan& literal)
    {
        while (at_ == count_) {
            if (base_ >= log_.count)
                return false;
            base_ += batch_;
            batch_ = std::min(kBatch, log_.count - std::min(base_, log_.count));
            count_ = 0;
            at_ = 0;
            for (size_t i = 0; i < batch_; ++i) {
                picked_[count_] = static_cast<uint32_t>(i);
                count_ += static_cast<size_t>(bcIsLiteral(log_.spans[base_ + i].kind));
            }
        }
        literal = log_.spans[base_ + picked_[at_++]];
        return true;
    }

private:
    static constexpr size_t kBatch = 256;
    const BcSpanLog& log_;
    size_t base_ = 0;   // the first span of the batch
    size_t batch_ = 0;  // the spans in it
    uint32_t picked_[kBatch];
    size_t count_ = 0;  // the literals among them
    size_t at_ = 0;     // the next of those
};

// Whether quillet's rules may have read a literal of the text otherwise than a compiler does:
// a raw string, a digit separator or an apostrophe in a directive defeat them, and they
// then show as a literal that opens right after a letter, digit, underscore or dot (other
// than a prefix), holds a line feed, holds more than two characters in single quotes, or never
// closes.
bool doubtedLiteral(const char* text, const BcSpanLog& log)
{
    LiteralSpans literals(log);
    BcSpan span{};
    while (literals.next(span)) {
        int32_t word = span.start;
        while (word > 0 && isWordByte(static_cast<unsigned char>(text[word - 1])))
            --word;
        const std::string_view prefix(text + word, static_cast<size_t>(span.start - word));
        const auto length = static_cast<size_t>(span.end - span.start + 1);
        if (span.end < 0 ||
            (!prefix.empty() && prefix != "L" && prefix != "u" && prefix != "U" && prefix != "u8") ||
            std::find(text + span.start, text + span.end, '\n') != text + span.end ||
            (span.kind == LC_SINGLE_QUOTED && length > 4) ||
            (span.start > 0 && text[span.start - 1] == '.'))
            return true;
    }
    return false;
}

// Past the blanks and block comments from p: a compiler reads each comment as a blank.
const char* pastBlanks(const char* p, const char* end)
{
    while (p < end) {
        if (isBlank(*p)) {
            ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            constexpr std::string_view kCloser = "*/";
            const char* close = std::search(p + 2, end, kCloser.begin(), kCloser.end());
            p = close == end ? end : close + 2;
        } else {
            break;
        }
    }
    return p;
}

// After "word" at p, blanks and comments aside, the '<' of a header name; else null.
const char* headerNameAfter(const char* p, std::string_view word, const char* end)
{
    if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
        return nullptr;
    p += word.size();
    if (p < end && isWordByte(static_cast<unsigned char>(*p)))
        return nullptr;
    p = pastBlanks(p, end);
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
// include_next, import and embed too), or that __has_include or __has_embed at '_' asks
// about; else null. `before` is the byte before `at`, NUL at the start.
const char* headerNameAt(const char* at, char before, const char* end)
{
    const char* open = nullptr;
    if (*at == '#') {
        const char* const p = pastBlanks(at + 1, end);
        for (const std::string_view word : {"include_next", "include", "import", "embed"})
            if (open == nullptr)
                open = headerNameAfter(p, word, end);
    } else if (!isWordByte(static_cast<unsigned char>(before))) {
        for (const std::string_view word : {"__has_include_next", "__has_include", "__has_embed"}) {
            const char* p = at;
            if (open != nullptr || static_cast<size_t>(end - p) < word.size() ||
                std::string_view(p, word.size()) != word)
                continue;
            p = pastBlanks(p + word.size(), end);
            if (p < end && *p == '(')
                open = headerNameAfter(p, "(", end);
        }
    }
    return open;
}

// One way of a compiler's reading, with the first of its pieces that a run to come may meet.
struct Reading {
    unsigned way;
    std::vector<ReadPiece> pieces;
    size_t next = 0;
};

// Why a place is left as it is.
constexpr const char* kLeftForCompilers =
    "the compilers read a literal or a header name there that quillet reads as code";
constexpr const char* kLeftForTrigraphs = "a literal there is read one way with trigraphs and another without";
constexpr const char* kLeftForLanguages = "a literal there is read one way in C and another in C++";
constexpr const char* kLeftForBlankSplices =
    "a literal there is read one way where a backslash and blanks splice a line and another where "
    "they do not";
constexpr const char* kLeftForByteOrderMarks = "a second byte order mark follows the first";

// Why the readings of `readBy` (one bit each) take a place for a literal and the others do
// not: the first choice of reading that parts them, or all of them against quillet's rules.
const char* causeOf(const std::vector<Reading>& readings, unsigned readBy)
{
    const struct {
        unsigned choice;
        const char* cause;
    } causes[] = {{kReadTrigraphs, kLeftForTrigraphs},
                  {kReadCplusplus, kLeftForLanguages},
                  {kReadBlankSplices, kLeftForBlankSplices}};
    for (const auto& c : causes)
        for (size_t i = 0; i < readings.size(); ++i)
            for (size_t j = 0; j < readings.size(); ++j)
                if ((readBy >> i & 1) != 0 && (readBy >> j & 1) == 0 &&
                    readings[j].way == (readings[i].way ^ c.choice))
                    return c.cause;
    return kLeftForCompilers;
}

class Mender {
public:
    Mender(BcSpanLog& log, std::vector<Reading>& readings, char* text, const char* begin,
           const char* end, const char* readable, Indentation indentation)
        : log_(log),
          readings_(readings),
          text_(text),
          end_(end),
          readable_(readable),
          tabColumns_(static_cast<size_t>(indentation.tabColumns)),
          step_(static_cast<size_t>(indentation.step)),
          out_(text),
          pending_(begin)
    {
    }

    // Mends the text from `begin` on: its code and comments, its literals kept as they are.
    // The stops come in the order of the text; one that stands in a literal is passed over
    // with the literal. The log's places that judge a stop are still the text's own: the
    // mend carries over only the places before the runs it mends, and none of a literal
    // not passed yet.
    void mendAll(const char* begin)
    {
        const char* p = begin;  // the first byte not judged yet
        BcSpan literal{};  // the first literal that p has not passed, while there is one
        bool more = literals_.next(literal);
        while (true) {
            const char* const stop = nextStop(p, end_);
            if (stop == end_)
                return;
            const auto offset = static_cast<int32_t>(stop - text_);
            // A literal that never closes runs to the end.
            for (; more && literal.end >= 0 && literal.end < offset; more = literals_.next(literal))
                singleClose_ = literal.kind == LC_SINGLE_QUOTED ? text_ + literal.end : nullptr;
            if (more && literal.start <= offset) {
                if (literal.end < 0)
                    return;
                p = text_ + literal.end + 1;
                continue;
            }
            if (*stop == '#' || *stop == '_') {
                // A '#' within a header name names no other.
                const char* const open = inComment(offset) || inHeaderName(stop)
                                             ? nullptr
                                             : headerNameAt(stop, behind(stop, 1), end_);
                const char* const close = open != nullptr ? headerNameEnd(open, end_) : nullptr;
                if (close != nullptr) {
                    headerOpen_ = open;
                    headerEnd_ = close;
                }
                p = stop + 1;
                continue;
            }
            // The stop may stand inside its run of blanks, whose start lies at or after p.
            const char* runStart = stop;
            while (runStart > p && isBlankOrReturn(runStart[-1]))
                --runStart;
            p = mendBlanks(runStart, end_);
        }
    }

    // Writes out what is kept up to `end`; the end of the mended text.
    const char* finish(const char* end)
    {
        flush(end);
        return out_;
    }

    bool changed() const { return changed_; }

    // The first line where a mend was left undone for a compiler's reading, 0 when none,
    // and why.
    int32_t leftLine() const { return leftLine_; }
    const char* leftCause() const { return leftCause_; }

private:
    // The text from pending_ up to `at` is kept as it is: written out before a mend there.
    // What the log says of it moves with it.
    void flush(const char* at)
    {
        carryLogOver(static_cast<int32_t>(at - text_), static_cast<int32_t>(pending_ - out_));
        std::memmove(out_, pending_, static_cast<size_t>(at - pending_));
        out_ += at - pending_;
        pending_ = at;
    }

    // Moves the places that the log holds before `limit`, and that the log does not hold for
    // the mended text yet, back by `shift`. They lie from pending_ on: each is an opener, a
    // closer or a '#', none of which a mend removes.
    void carryLogOver(int32_t limit, int32_t shift)
    {
        for (; carriedSpans_ < log_.count; ++carriedSpans_) {
            BcSpan span = log_.spans[carriedSpans_];
            const bool startMoves = !startCarried_;
            if (startMoves) {
                if (span.start >= limit)
                    break;
                span.start -= shift;
                startCarried_ = true;
            }
            // A construct that the text ends inside keeps its end of -1.
            const bool endMoves = span.end >= 0 && span.end < limit;
            if (endMoves)
                span.end -= shift;
            if ((startMoves || endMoves) && shift != 0)
                setSpan(log_.spans, carriedSpans_, span);
            if (!endMoves)
                break;
            startCarried_ = false;
        }
        for (; carriedIncludes_ < log_.includeCount && log_.includes[carriedIncludes_] < limit;
             ++carriedIncludes_)
            log_.includes[carriedIncludes_] -= shift;
    }

    // The text from..to is mended: what is kept before it goes out, and the mend's own
    // bytes are written next; the text is kept again from `to`.
    void replace(const char* from, const char* to)
    {
        flush(from);
        pending_ = to;
        changed_ = true;
    }

    // The k-th byte (1 to 3) before p in the text as mended so far, NUL before its start: the
    // bytes from pending_ on are still where they were, those before it went out already.
    char behind(const char* p, size_t k) const
    {
        const auto kept = static_cast<size_t>(p - pending_);
        if (k <= kept)
            return p[-static_cast<ptrdiff_t>(k)];
        const size_t back = k - kept;
        return static_cast<size_t>(out_ - text_) >= back ? out_[-static_cast<ptrdiff_t>(back)] : '\0';
    }

    // Whether the place at `offset`, which only grows from call to call, stands in a comment.
    // The places carried over to the mended text lie before it and only fell, which changes
    // no answer.
    bool inComment(int32_t offset)
    {
        while (nextSpan_ < log_.count && log_.spans[nextSpan_].end >= 0 &&
               log_.spans[nextSpan_].end < offset)
            ++nextSpan_;
        if (nextSpan_ == log_.count)
            return false;
        const BcSpan& span = log_.spans[nextSpan_];
        return span.start <= offset && !bcIsLiteral(span.kind);
    }

    // The first byte from p on, before `to`, that may call for a mend or begin a header name:
    // a space that another follows, a blank or carriage return that a line feed follows (a
    // run of blanks without either is never mended), a '#', or the first of two underscores;
    // else `to`.
    const char* nextStop(const char* p, const char* to)
    {
        while (p < to) {
            const auto offset = static_cast<size_t>(p - text_);
            const size_t start = offset & ~(kBlockChars - 1);
            if (start != stopsStart_) {
                stops_ = stopsOfBlock(start);
                stopsStart_ = start;
            }
            const uint64_t stops = stops_ & ~firstChars(offset - start);
            if (stops != 0) {
                const char* const stop = text_ + start + __builtin_ctzll(stops);
                return stop < to ? stop : to;
            }
            p = text_ + start + kBlockChars;
        }
        return to;
    }

    // The stops of the block of the text at `start`, read in place while the buffer holds it.
    uint64_t stopsOfBlock(size_t start) const
    {
        const auto readable = static_cast<size_t>(readable_ - text_);
        const auto block = readBlockAt<BaseChars, byteIs(' '), byteIs('\t'), byteIs('\r'), byteIs('\n'),
                                       byteIs('#'), byteIs('_')>(text_, start, readable);
        const uint64_t space = block.of<byteIs(' ')>();
        const uint64_t gap = space | block.of<byteIs('\t')>() | block.of<byteIs('\r')>();
        const uint64_t underscore = block.of<byteIs('_')>();
        uint64_t spaceNext = space >> 1;
        uint64_t lineFeedNext = block.of<byteIs('\n')>() >> 1;
        uint64_t underscoreNext = underscore >> 1;
        if (start + kBlockChars < readable) {
            const char next = text_[start + kBlockChars];
            spaceNext |= uint64_t{next == ' '} << 63;
            lineFeedNext |= uint64_t{next == '\n'} << 63;
            underscoreNext |= uint64_t{next == '_'} << 63;
        }
        uint64_t stops = (space & spaceNext) | (gap & lineFeedNext) | block.of<byteIs('#')>() |
                         (underscore & underscoreNext);
        // With a step of the file's own, every leading run that holds a tab is rewritten too:
        // a blank at a line's start is a stop.
        if (step_ != tabColumns_) {
            const bool afterLineFeed = start == 0 || text_[start - 1] == '\n';
            const uint64_t lineStart = block.of<byteIs('\n')>() << 1 | uint64_t{afterLineFeed};
            stops |= (space | block.of<byteIs('\t')>()) & lineStart;
        }
        return stops;
    }

    // The blanks and carriage returns from p, which is one of them; where they end. Their
    // mend is planned first, and made only where no reading of a compiler takes one of
    // their bytes for part of a literal or header name.
    const char* mendBlanks(const char* p, const char* to)
    {
        const char* runEnd = p;
        while (runEnd < to && isBlankOrReturn(*runEnd))
            ++runEnd;
        planned_.clear();
        const bool allGo = runEnd < end_ && *runEnd == '\n' ? planLineEnd(p, runEnd) : (planRun(p, runEnd), false);
        if (!allGo && std::string_view(planned_) == std::string_view(p, static_cast<size_t>(runEnd - p)))
            return runEnd;
        if (const unsigned readBy = readings_.empty() ? 0 : readAsLiteral(p, runEnd); readBy != 0) {
            noteLeft(p, readBy);
            return runEnd;
        }
        replace(p, runEnd);
        if (!allGo) {
            std::memcpy(out_, planned_.data(), planned_.size());
            out_ += planned_.size();
        }
        return runEnd;
    }

    // A run that no line feed follows: leading blanks as tabs, then every run of spaces as
    // one. Blanks between a backslash and the carriage return it splices stay.
    void planRun(const char* p, const char* runEnd)
    {
        const char* const firstReturn = std::find(p, runEnd, '\r');
        if (firstReturn != runEnd && followsBackslash(p)) {
            keep(p, firstReturn);
            p = firstReturn;
        } else if (behind(p, 1) == '\n' || behind(p, 1) == '\0') {
            const char* blanksEnd = p;
            while (blanksEnd < runEnd && isBlank(*blanksEnd))
                ++blanksEnd;
            if (holdsTwoSpaces(p, blanksEnd) ||
                (step_ != tabColumns_ && std::find(p, blanksEnd, '\t') != blanksEnd)) {
                writeIndentation(p, blanksEnd);
                p = blanksEnd;
            }
        }
        if (holdsTwoSpaces(p, runEnd) && !inHeaderName(p))
            squeezeSpaces(p, runEnd);
        else
            keep(p, runEnd);
    }

    // Blanks and carriage returns from..to right before a line feed. The carriage return of
    // a CR LF pair goes unless it follows a backslash, "??/" or another carriage return: the
    // line end or the splice would then move. Every other carriage return is a line end of
    // its own and stays, so the blanks around it are only squeezed. The blanks go unless
    // what stands before them would then change the line end's meaning (a backslash or
    // "??/", after which some compilers splice across blanks; a line feed may not follow a
    // single-quoted literal).
    // True when every byte of the run goes.
    bool planLineEnd(const char* from, const char* to)
    {
        const char* keepEnd = to;
        if (to[-1] == '\r' && behind(to - 1, 1) != '\r' && !followsBackslash(to - 1))
            --keepEnd;
        const char* const firstReturn = std::find(from, keepEnd, '\r');
        const bool splices = followsBackslash(from);
        if (firstReturn == keepEnd && !splices && from - 1 != singleClose_)
            return true;
        if (splices) {
            keep(from, firstReturn);
            from = firstReturn;
        }
        if (inHeaderName(from))
            keep(from, keepEnd);
        else
            squeezeSpaces(from, keepEnd);
        return false;
    }

    // Whether a backslash, itself or as "??/", stands right before `at`.
    bool followsBackslash(const char* at) const
    {
        return behind(at, 1) == '\\' ||
               (behind(at, 1) == '/' && behind(at, 2) == '?' && behind(at, 3) == '?');
    }

    // The readings that take a byte of from..to for part of a literal or a header name, one
    // bit each. The runs asked about come in the order of the text.
    unsigned readAsLiteral(const char* from, const char* to)
    {
        const auto start = static_cast<int32_t>(from - text_);
        const auto end = static_cast<int32_t>(to - text_);
        unsigned readBy = 0;
        for (size_t i = 0; i < readings_.size(); ++i) {
            Reading& reading = readings_[i];
            while (reading.next < reading.pieces.size() && reading.pieces[reading.next].end <= start)
                ++reading.next;
            if (reading.next < reading.pieces.size() && reading.pieces[reading.next].start < end)
                readBy |= 1u << i;
        }
        return readBy;
    }

    void noteLeft(const char* at, unsigned readBy)
    {
        if (leftLine_ != 0)
            return;
        leftLine_ = static_cast<int32_t>(1 + std::count(text_, static_cast<const char*>(out_), '\n') +
                                         std::count(pending_, at, '\n'));
        leftCause_ = causeOf(readings_, readBy);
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
            width = *p == '\t' ? (width / tabColumns_ + 1) * tabColumns_ : width + 1;
        planned_.append(width / step_, '\t');
        if (width % step_ != 0)
            planned_ += ' ';
    }

    // A header name names a file: its blanks are kept.
    bool inHeaderName(const char* p) const { return p > headerOpen_ && p < headerEnd_; }

    void keep(const char* from, const char* to) { planned_.append(from, static_cast<size_t>(to - from)); }

    // Every run of spaces from..to as one space.
    void squeezeSpaces(const char* from, const char* to)
    {
        for (const char* p = from; p < to; ++p)
            if (*p != ' ' || p == from || p[-1] != ' ')
                planned_ += *p;
    }

    BcSpanLog& log_;
    std::vector<Reading>& readings_;
    std::string planned_;  // the mend of the run at hand
    int32_t leftLine_ = 0;
    const char* leftCause_ = nullptr;
    LiteralSpans literals_{log_};
    size_t nextSpan_ = 0;  // the first span that does not close before the place last asked about
    size_t carriedSpans_ = 0;  // the spans whose places are carried over to the mended text
    bool startCarried_ = false;  // of the first span not carried over whole
    size_t carriedIncludes_ = 0;
    size_t stopsStart_ = SIZE_MAX;  // the offset of the block whose stops are at hand
    uint64_t stops_ = 0;
    const char* text_;
    const char* end_;
    const char* readable_;  // the end of the buffer, which may be read beyond end_
    size_t tabColumns_;  // where a tab in leading blanks reaches: the next multiple of this
    size_t step_;        // the columns that one tab of a rewritten leading run stands for
    char* out_;            // where the next byte of the mended text goes, never after pending_
    bool changed_ = false;
    const char* pending_;  // the first byte kept as it is that has not gone out yet
    const char* headerOpen_ = nullptr;  // the '<' and '>' of the last header name met
    const char* headerEnd_ = nullptr;
    const char* singleClose_ = nullptr; // the closing quote of a single-quoted literal just copied
};

// The readings of a compiler that may part from quillet's rules in the text, one for every
// combination of the choices that can make a difference to it; none when a look at its
// bytes and its literals finds nothing that can part them.
std::vector<Reading> compilerReadings(std::string_view text, const BcSpanLog& log)
{
    const ReadingScan scan = scanForReading(text);
    const bool doubted = doubtedLiteral(text.data(), log);
    std::vector<Reading> readings;
    if (!scan.mayDiffer && !doubted)
        return readings;
    // Where the rules doubt a literal, or a splice may hide a raw string's R or a digit
    // separator from them, C++ may part from C.
    const unsigned choices = scan.choices | kReadCplusplus;
    for (unsigned way = 0; way < kReadingWays; ++way)
        if ((way & ~choices) == 0)
            readings.push_back({way, compilerPieces(text, way)});
    return readings;
}

// The readings that take the last byte of the text for part of a literal, one bit each.
unsigned lastByteReadBy(const std::vector<Reading>& readings, size_t size)
{
    unsigned readBy = 0;
    for (size_t i = 0; i < readings.size(); ++i)
        if (!readings[i].pieces.empty() && static_cast<size_t>(readings[i].pieces.back().end) == size)
            readBy |= 1u << i;
    return readBy;
}

std::string partlyMended(int32_t line, const char* cause)
{
    return "partly mended: line " + std::to_string(line) + " is left as it is: " + cause;
}

}  // namespace

Indentation indentationOf(int tabWidth)
{
    if (tabWidth != 0)
        return {tabWidth, tabWidth};
    const size_t size = srcContext.srcSize > 0 ? static_cast<size_t>(srcContext.srcSize) : 0;
    return {kTabColumns, indentationStepOf(srcContext.buffer, size, bcConstructSpans())};
}

bool mendText(int tabWidth, bool& changed, std::string& whyNot, std::string& left)
{
    return mendText(indentationOf(tabWidth), changed, whyNot, left);
}

bool mendText(Indentation indentation, bool& changed, std::string& whyNot, std::string& left)
{
    char* const text = srcContext.buffer;
    const size_t size = srcContext.srcSize > 0 ? static_cast<size_t>(srcContext.srcSize) : 0;
    changed = false;
    left.clear();
    if (std::strlen(text) != size) {
        whyNot = "it holds a NUL byte, and the bytes after it would be lost";
        return false;
    }
    bcConstructSpans();
    BcSpanLog& log = bcSpanLog;
    std::vector<Reading> readings = compilerReadings(std::string_view(text, size), log);

    // The compilers take the first byte order mark for none and a second for part of the
    // first token: the first goes only alone.
    const std::string_view whole(text, size);
    const bool twoMarks = whole.starts_with(std::string(kByteOrderMark) + std::string(kByteOrderMark));
    const char* begin = text + (whole.starts_with(kByteOrderMark) && !twoMarks ? kByteOrderMark.size() : 0);
    const char* end = text + size;
    // The end-of-file mark of old editors, when it is the only one and the last byte, and no
    // literal left open holds it.
    const bool endMark = end > begin && static_cast<unsigned char>(end[-1]) == kEndOfFileMark &&
                         std::memchr(text, kEndOfFileMark, size - 1) == nullptr;
    const unsigned endMarkReadBy = endMark ? lastByteReadBy(readings, size) : 0;
    const bool endMarkRead = endMarkReadBy != 0;
    const bool endMarkInLiteral = log.count > 0 && bcIsLiteral(log.spans[log.count - 1].kind) &&
                                  log.spans[log.count - 1].end < 0;
    if (endMark && !endMarkRead && !endMarkInLiteral)
        --end;

    // In place: no mend makes the text longer, so the mended text never overtakes the text
    // still to be read.
    Mender mender(log, readings, text, begin, end, text + srcContext.bufferSize, indentation);
    mender.mendAll(begin);
    if (twoMarks)
        left = partlyMended(1, kLeftForByteOrderMarks);
    else if (mender.leftLine() != 0)
        left = partlyMended(mender.leftLine(), mender.leftCause());
    else if (endMarkRead)
        left = partlyMended(static_cast<int32_t>(1 + std::count(text, text + size, '\n')),
                            causeOf(readings, endMarkReadBy));
    changed = mender.changed() || begin != text || end != text + size;
    if (!changed)
        return true;
    const auto mended = static_cast<size_t>(mender.finish(end) - text);
    std::memset(text + mended, 0, size - mended);
    changeText();
    srcContext.srcSize = static_cast<int32_t>(mended);
    // The walk ended at the terminator, the text holding no NUL: it now stands after the
    // mended text, and the log is the mended text's.
    log.walkEnd = static_cast<int32_t>(mended);
    bcCarrySpanLogOver();
    bcRewind();
    return true;
}

// The line comment pass: every "//" comment in code becomes a block comment, and runs of
// equally indented comment-only lines become one block comment. The comments are the
// cursor's: those that the checks logged, or that a walk of the pass's own finds.
#include <cstring>

#include "block_reader.h"
#include "construct_spans.h"
#include "rewrite_edits.h"
#include "rewrite_passes.h"

namespace {

using namespace rewrite;

constexpr Format kNoRoomMessage =
    "convertLineComments(): can't allocate dynamic memory for the converted text.";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// What the pass needs of a comment's tail: where its line ends, whether the tail is blank,
// and whether an asterisk stands in it.
struct Tail {
    const char* lineEnd;
    bool blank;
    bool star;
};

// Reads the tail from `tail` to its line end, where the logged comment ends: a line feed, or
// the terminator. Most tails are shorter than a block, which is read whole while `end` lies a
// block or more ahead.
Tail readTail(const char* tail, const char* lineEnd, const char* end)
{
    const char* p = tail;
    bool blank = true;
    bool star = false;
    for (; p < lineEnd && end - p >= static_cast<ptrdiff_t>(kBlockChars); p += kBlockChars) {
        const auto block = readBlock<BaseChars, byteIs('*'), byteIs(' '), byteIs('\t')>(p);
        const auto left = static_cast<size_t>(lineEnd - p);
        const uint64_t before = firstChars(left);
        star = star || (block.of<byteIs('*')>() & before) != 0;
        blank = blank && (~(block.of<byteIs(' ')>() | block.of<byteIs('\t')>()) & before) == 0;
    }
    for (; p < lineEnd; ++p) {
        star = star || *p == '*';
        blank = blank && isBlank(*p);
    }
    return {lineEnd, blank, star};
}

// Whether the tail would close the block comment that opened at `blockOpen`, once the
// slashes before it are replaced by a pair that ends in an asterisk: by the cursor's rule
// for the end of a block comment.
bool endsBlockEarly(const char* blockOpen, const char* tail, const Tail& facts)
{
    if (!facts.star && (tail == facts.lineEnd || *tail != '/'))
        return false;
    for (const char* p = tail; p < facts.lineEnd; ++p) {
        const auto before = static_cast<unsigned char>(p == tail ? '*' : p[-1]);
        if (*p == '/' && bcCloserEndsAt(LC_BLOCK_COMMENT, before, p - blockOpen))
            return true;
    }
    return false;
}

// Whether the tail ends with a backslash, spelt as one or as the trigraph of two question
// marks and a slash: the compiler splices the next line into the comment. The trigraph is
// written in two pieces, so that it stays one here.
bool endsWithSplice(const char* tail, const char* lineEnd)
{
    const auto length = static_cast<size_t>(lineEnd - tail);
    return (length >= 1 && lineEnd[-1] == '\\') ||
           (length >= 3 && std::memcmp(lineEnd - 3, "??" "/", 3) == 0);
}

// Whether the line at next begins with the indentation of `indent` characters at indentFrom,
// directly followed by two slashes. A terminator matches neither a blank nor a slash, so the
// comparison stops at the text's end even when `end` lies beyond it.
bool continuesGroup(const char* next, const char* indentFrom, size_t indent, const char* end)
{
    if (static_cast<size_t>(end - next) < indent + 2)
        return false;
    for (size_t i = 0; i < indent; ++i)
        if (next[i] != indentFrom[i])
            return false;
    return next[indent] == '/' && next[indent + 1] == '/';
}

// The scan's state between comments: whether a group is open, and where it opened; and
// whether a comment was refused.
struct Group {
    bool open;
    const char* firstSlash;
    bool refused;
};

// Converts the line comment whose first slash is at slash and whose line ends at lineEnd.
// Its line and the start of the next are read before anything of it is replaced.
template <typename Sink>
void convertComment(const char* text, const char* end, const char* slash, const char* lineEnd,
                    Group& group, Sink& sink)
{
    const char* tail = slash + 2;
    const Tail facts = readTail(tail, lineEnd, end);
    const bool blankTail = facts.blank;

    const char* indentFrom = slash;
    while (indentFrom > text && isBlank(indentFrom[-1]))
        --indentFrom;
    const bool standsAlone = indentFrom == text || indentFrom[-1] == '\n';
    const auto indent = static_cast<size_t>(slash - indentFrom);

    const bool lastLine = *lineEnd == '\0';
    const bool groupEnds = !standsAlone || lastLine ||
                           !continuesGroup(lineEnd + 1, indentFrom, indent, end);
    if (!group.open)
        group.firstSlash = slash;

    if (endsBlockEarly(group.firstSlash, tail, facts)) {
        group.refused = true;
        sink.refuse(slash, RuleId::commentEndsEarly);
    }
    if (groupEnds && !lastLine && endsWithSplice(tail, lineEnd)) {
        group.refused = true;
        sink.refuse(slash, RuleId::commentSplicesLine);
    }

    const Edit first = !group.open                ? Edit::openBlock
                       : groupEnds && blankTail ? Edit::closeBlock
                                                : Edit::continueBlock;
    const bool endsBlock = groupEnds && (!group.open || !blankTail);
    sink.convert(slash, first, endsBlock ? lineEnd : nullptr);
    group.open = !groupEnds;
}

// The plan of the first run: a code for each line comment, in text order, the edit at its
// slashes in the low bits and kEndsBlock when a " */" follows its line; and the growth.
class CommentCodes {
public:
    static constexpr uint8_t kEndsBlock = 8;

    explicit CommentCodes(size_t comments)
        : codes_(editCodeRoom(comments)), room_(codes_ == nullptr ? 0 : comments)
    {
    }

    void convert(const char* /*slash*/, Edit first, const char* lineEnd)
    {
        growth_ += growthOf(first) + (lineEnd != nullptr ? growthOf(Edit::endBlock) : 0);
        if (count_ < room_)
            codes_[count_] = static_cast<uint8_t>(static_cast<uint8_t>(first) |
                                                  (lineEnd != nullptr ? kEndsBlock : 0));
        ++count_;
    }

    // A text the pass will not convert: the scan reads the buffer itself, so at points into
    // it, and the text is still unchanged.
    void refuse(const char* at, RuleId rule) { reportAt(at, rule); }

    size_t count() const { return count_; }
    size_t growth() const { return growth_; }
    bool whole() const { return count_ <= room_; }

    // Applies the codes, last comment first.
    void apply(const BcSpanLog& log, EditsFromTheEnd& editor) const
    {
        size_t code = count_;
        bcEachSpanOfFromTheEnd(log, LC_LINE_COMMENT, [&](const BcSpan& span) {
            const uint8_t bits = codes_[--code];
            if ((bits & kEndsBlock) != 0)
                editor.edit(static_cast<size_t>(span.end < 0 ? log.walkEnd : span.end),
                            Edit::endBlock);
            editor.edit(static_cast<size_t>(span.start), static_cast<Edit>(bits & ~kEndsBlock));
        });
        assert(code == 0);
    }

private:
    uint8_t* const codes_;
    const size_t room_;
    size_t count_ = 0;
    size_t growth_ = 0;
};

// The second run's sink: the edits written forward. The first run has already reported
// every text that it refuses.
struct CommentWriter {
    TextWriter& writer;

    void convert(const char* slash, Edit first, const char* lineEnd)
    {
        writer.replace(slash, first);
        if (lineEnd != nullptr)
            writer.replace(lineEnd, Edit::endBlock);
    }

    void refuse(const char* /*at*/, RuleId /*rule*/) {}
};

// Brings the log of the text before the conversion up to date with it: each group of line
// comments is now one block comment, which ends at the " */" put after its last tail or at
// the "*/" that took the place of its last slashes; what follows a " */" stands three places
// further on. The converted text tells each comment's part: the pair at its place ("/*"
// opens a group, "*/" closes it), and what stands where its line ended (its line feed, or
// the terminator, unless a " */" came first).
void carrySpansOver(const char* text)
{
    BcSpanLog& log = bcSpanLog;
    int32_t shift = 0;
    size_t kept = 0;
    size_t include = 0;
    for (size_t i = 0; i < log.count; ++i) {
        const BcSpan span = log.spans[i];
        for (; include < log.includeCount && log.includes[include] < span.start; ++include)
            log.includes[include] += shift;
        if (span.kind != LC_LINE_COMMENT) {
            log.spans.set(kept++,
                          {span.kind, span.start + shift, span.end < 0 ? -1 : span.end + shift});
            continue;
        }
        const int32_t at = span.start + shift;
        if (text[at] == '/')
            log.spans.set(kept++, {LC_BLOCK_COMMENT, at, -1});
        const int32_t lineEnd = (span.end < 0 ? log.walkEnd : span.end) + shift;
        if (text[at] == '*') {
            log.spans.close(kept - 1, at + 1);
        } else if (text[lineEnd] != '\n' && text[lineEnd] != '\0') {
            log.spans.close(kept - 1, lineEnd + 2);
            shift += 3;
        }
    }
    for (; include < log.includeCount; ++include)
        log.includes[include] += shift;
    log.count = kept;
    log.lineComments = 0;
    log.walkEnd += shift;
    bcCarrySpanLogOver();
}

// The sink of a scan that only judges: it reports what the pass would refuse, and edits
// nothing.
struct RefusalsOnly {
    void convert(const char* /*slash*/, Edit /*first*/, const char* /*lineEnd*/) {}
    void refuse(const char* at, RuleId rule) { reportAt(at, rule); }
};

// Converts each logged line comment of the text into the sink, in text order; true when one
// was refused.
template <typename Sink>
bool scanComments(const BcSpanLog& spans, const char* text, const char* end, Sink& sink)
{
    Group group{false, nullptr, false};
    bcEachSpanOf(spans, LC_LINE_COMMENT, [&](const BcSpan& span) {
        convertComment(text, end, text + span.start,
                       text + (span.end < 0 ? spans.walkEnd : span.end), group, sink);
    });
    return group.refused;
}

}  // namespace

void reportLineCommentRefusals()
{
    const BcSpanLog& spans = bcConstructSpans();
    const ptrdiff_t bound = textBound();
    if (bound < 0)
        return;
    RefusalsOnly sink;
    scanComments(spans, srcContext.buffer, srcContext.buffer + bound, sink);
}

void convertLineComments()
{
    const BcSpanLog& spans = bcConstructSpans();
    const ptrdiff_t bound = textBound();
    if (bound < 0)
        return;
    bool refused = false;
    const auto scan = [&spans, &refused](const char* text, const char* end, auto& sink) {
        refused = scanComments(spans, text, end, sink) || refused;
    };
    CommentCodes codes(spans.lineComments);
    scan(srcContext.buffer, srcContext.buffer + bound, codes);
    if (codes.count() == 0)
        return;
    const auto length = static_cast<size_t>(spans.walkEnd);
    applyPlan(
        length, codes.growth(), codes.whole(),
        [&](EditsFromTheEnd& editor) { codes.apply(spans, editor); },
        [&](const char* source, TextWriter& writer) {
            CommentWriter sink{writer};
            scan(source, source + length, sink);
        },
        kNoRoomMessage);
    if (!refused)
        carrySpansOver(srcContext.buffer);
}

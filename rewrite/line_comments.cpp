// The line comment pass: every "//" comment in code becomes a block comment, and runs of
// equally indented comment-only lines become one block comment.
#include "construct_spans.h"
#include "rewrite_edits.h"
#include "rewrite_scan.h"
#include "src_context.h"

namespace {

using namespace rewrite;

constexpr const char* kEarlyEndMessage =
    "convertLineComments(): There is a line comment whose text would end its block comment "
    "early. A line comment may not hold \"*/\", and a line continuing a comment block may not "
    "start with three slashes.";
constexpr const char* kSpliceMessage =
    "convertLineComments(): There is a line comment ending with a backslash, which splices the "
    "next line into the comment. As a block comment it would bring that line to life.";
constexpr const char* kNoRoomMessage =
    "convertLineComments(): can't allocate dynamic memory for the converted text.";

// What the scan needs of a comment's tail: where its line ends, whether the tail is blank,
// and whether "*/" stands in it.
struct Tail {
    const char* lineEnd;
    bool blank;
    bool holdsClose;
};

// The first line feed or NUL at or after p, where `end` holds a NUL; whether an asterisk
// comes before it is noted.
const char* findLineEnd(const char* p, [[maybe_unused]] const char* end, bool& starBefore)
{
#if defined(QUILLET_SSE2)
    while (end - p >= 64) {
        uint64_t feeds = 0;
        uint64_t stars = 0;
        for (size_t at = 0; at < 64; at += 16) {
            const __m128i chunk = loadChunk(p + at);
            feeds |= uint64_t{bitsOf(chunk, '\n') | bitsOf(chunk, '\0')} << at;
            stars |= uint64_t{bitsOf(chunk, '*')} << at;
        }
        const uint64_t ahead = (feeds & (0 - feeds)) - 1;  // all ones when there is no feed
        starBefore = starBefore || (stars & ahead) != 0;
        if (feeds != 0)
            return p + __builtin_ctzll(feeds);
        p += 64;
    }
#endif
    for (; *p != '\n' && *p != '\0'; ++p)
        starBefore = starBefore || *p == '*';
    return p;
}

// Whether "*/" stands in the characters from `from` up to `to`.
bool holdsCommentClose(const char* from, const char* to)
{
    for (const char* p = from + 1; p < to; ++p)
        if (p[-1] == '*' && p[0] == '/')
            return true;
    return false;
}

// Reads the tail that begins at `from`, up to its line end: a line feed, or the terminator.
// Most tails are shorter than 64 characters, hold no asterisk and begin with no blanks.
Tail readTail(const char* from, const char* end)
{
    bool star = false;
    const char* lineEnd = findLineEnd(from, end, star);
    const char* p = from;
    while (p < lineEnd && isBlank(*p))
        ++p;
    return {lineEnd, p == lineEnd, star && holdsCommentClose(from, lineEnd)};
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

// Converts the line comment whose first slash is at slash; returns where the scan goes on.
// Its line and the start of the next are read before anything of it is replaced. Kept out
// of the scan's loop, so that the loop keeps its state in registers.
template <typename Sink>
[[gnu::noinline]] const char* convertComment(const char* text, const char* end,
                                             const char* slash, bool& groupOpen, Sink& sink)
{
    const char* tail = slash + 2;
    const Tail facts = readTail(tail, end);
    const char* lineEnd = facts.lineEnd;

    const char* indentFrom = slash;
    while (indentFrom > text && isBlank(indentFrom[-1]))
        --indentFrom;
    const bool standsAlone = indentFrom == text || indentFrom[-1] == '\n';
    const auto indent = static_cast<size_t>(slash - indentFrom);

    const bool lastLine = *lineEnd == '\0';
    const bool groupEnds = !standsAlone || lastLine ||
                           !continuesGroup(lineEnd + 1, indentFrom, indent, end);
    const bool blankTail = facts.blank;

    // A later line's " *" followed by a slash reads " */".
    if (facts.holdsClose || (groupOpen && *tail == '/'))
        sink.refuse(slash, kEarlyEndMessage);
    if (groupEnds && !lastLine && lineEnd > tail && lineEnd[-1] == '\\')
        sink.refuse(slash, kSpliceMessage);

    if (!groupOpen)
        sink.replace(slash, Edit::openBlock);
    else if (groupEnds && blankTail)
        sink.replace(slash, Edit::closeBlock);
    else
        sink.replace(slash, Edit::continueBlock);

    if (!groupEnds) {
        groupOpen = true;
        return lineEnd + 1;
    }
    if (!groupOpen || !blankTail)
        sink.replace(lineEnd, Edit::endBlock);
    groupOpen = false;
    return lineEnd;
}

// The one action of the scan: a line comment begins at the stop.
constexpr unsigned kLineComment = 1;

constexpr unsigned nextStep(unsigned state, unsigned stop)
{
    if (state != kCode)
        return stepInside(state, stop, 0);
    if (kindOf(stop) == kSlash && (stop & kBeforeSlash) != 0)
        return kCode + kLineComment;
    return stepInCode(stop, 0);
}

constexpr StopMachine kMachine = makeStopMachine(nextStep);

// Returns the length of the text: it ends at its first NUL, at `end` at the latest.
template <typename Sink>
size_t scanLineComments(const char* text, const char* end, Sink& sink)
{
    StopList<'/', '"', '\''> stops(text, end);
    unsigned state = kCode;
    bool groupOpen = false;
    ptrdiff_t before = -1;
    size_t from = 0;
    while (stops.fill(from)) {
        from = stops.end();
        for (size_t k = 0; k < stops.count(); ++k) {
            const size_t at = stops.at(k);
            const unsigned step = kMachine.step(state, stops.classify(at, before));
            before = static_cast<ptrdiff_t>(at);
            state = step & ~7u;
            if ((step & 7u) != kLineComment)
                continue;
            // The scan goes on in code, after the comment.
            const auto resume =
                static_cast<size_t>(convertComment(text, end, text + at, groupOpen, sink) - text);
            before = static_cast<ptrdiff_t>(resume) - 1;
            if (!stops.skipBelow(k, resume)) {
                from = resume;
                break;
            }
        }
    }
    return stops.length();
}

// scanLineComments for a text whose constructs the checks logged: its line comments are
// known, in order, and the text ends where their walk stopped.
template <typename Sink>
size_t convertLoggedComments(const char* text, const char* end, const BcSpanLog& logged,
                             Sink& sink)
{
    bool groupOpen = false;
    bcEachSpanOf(logged, LC_LINE_COMMENT, [&](const BcSpan& span) {
        convertComment(text, end, text + span.start, groupOpen, sink);
    });
    return static_cast<size_t>(logged.walkEnd);
}

}  // namespace

void convertLineComments()
{
    // A copy: the log is forgotten once the text starts to change, but its spans stay.
    const BcSpanLog* const log = bcLogOfText();
    const BcSpanLog logged = log != nullptr ? *log : BcSpanLog{};
    rewriteText(
        [log, &logged](const char* text, const char* end, auto& sink) {
            return log != nullptr ? convertLoggedComments(text, end, logged, sink)
                                  : scanLineComments(text, end, sink);
        },
        kNoRoomMessage);
}

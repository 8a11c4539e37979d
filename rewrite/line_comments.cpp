// The line comment pass: every "//" comment in code becomes a block comment, and runs of
// equally indented comment-only lines become one block comment.
#include <cstring>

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

// Whether "*/" stands in the characters from `from` up to `to`.
bool holdsCommentClose(const char* from, const char* to)
{
    for (const char* p = from; to - p >= 2; ++p) {
        const void* star = std::memchr(p, '*', static_cast<size_t>(to - p - 1));
        if (star == nullptr)
            return false;
        p = static_cast<const char*>(star);
        if (p[1] == '/')
            return true;
    }
    return false;
}

// Whether the characters from `from` up to `to` are blanks only, or none.
bool isBlankRun(const char* from, const char* to)
{
    while (from < to && isBlank(*from))
        ++from;
    return from == to;
}

// Whether the line at next begins with the indentation of `indent` characters at indentFrom,
// directly followed by two slashes.
bool continuesGroup(const char* next, const char* indentFrom, size_t indent, const char* end)
{
    if (static_cast<size_t>(end - next) < indent + 2)
        return false;
    return std::memcmp(next, indentFrom, indent) == 0 && next[indent] == '/' &&
           next[indent + 1] == '/';
}

// Converts the line comment whose first slash is at slash; returns where the scan goes on.
// Its line and the start of the next are read before anything of it is replaced.
template <typename Sink>
const char* convertComment(const char* text, const char* end, const char* slash,
                           bool& groupOpen, Sink& sink)
{
    const char* tail = slash + 2;
    const char* lineEnd = skipTo<'\n'>(tail, end);

    const char* indentFrom = slash;
    while (indentFrom > text && isBlank(indentFrom[-1]))
        --indentFrom;
    const bool standsAlone = indentFrom == text || indentFrom[-1] == '\n';
    const auto indent = static_cast<size_t>(slash - indentFrom);

    const bool groupEnds = !standsAlone || lineEnd == end ||
                           !continuesGroup(lineEnd + 1, indentFrom, indent, end);
    const bool blankTail = isBlankRun(tail, lineEnd);

    // A later line's " *" followed by a slash reads " */".
    if (holdsCommentClose(tail, lineEnd) || (groupOpen && *tail == '/'))
        sink.refuse(slash, kEarlyEndMessage);
    if (groupEnds && lineEnd != end && lineEnd > tail && lineEnd[-1] == '\\')
        sink.refuse(slash, kSpliceMessage);

    if (!groupOpen)
        sink.replace(slash, 2, "/*");
    else if (groupEnds && blankTail)
        sink.replace(slash, 2, "*/");
    else
        sink.replace(slash, 2, " *");

    if (!groupEnds) {
        groupOpen = true;
        return lineEnd + 1;
    }
    if (!groupOpen || !blankTail)
        sink.replace(lineEnd, 0, " */");
    groupOpen = false;
    return lineEnd;
}

template <typename Sink>
void scanLineComments(const char* text, const char* end, Sink& sink)
{
    bool groupOpen = false;
    const char* p = text;
    for (;;) {
        p = skipTo<'/', '"', '\''>(p, end);
        if (p == end)
            return;
        if (*p != '/') {
            const char* close = findLiteralEnd(p, end);
            if (close == nullptr)
                return;
            p = close + 1;
        } else if (p[1] == '/') {
            p = convertComment(text, end, p, groupOpen, sink);
        } else if (p[1] == '*') {
            const char* close = findBlockCommentEnd(p, end);
            if (close == nullptr)
                return;
            p = close + 1;
        } else {
            ++p;
        }
    }
}

}  // namespace

void convertLineComments()
{
    rewriteText([](const char* text, const char* end,
                   auto& sink) { scanLineComments(text, end, sink); },
                kNoRoomMessage);
}

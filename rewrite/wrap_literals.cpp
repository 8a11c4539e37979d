// The literal wrapping pass: every literal in code becomes _T(literal). It reads the text
// by the cursor's rules, with no line comments: this pass runs after the line comment
// pass, which leaves none, so that a "//" it meets can only stand inside a literal or a
// block comment, where nothing looks for it. It wraps from a log of the constructs: the
// one the line comment pass hands on, or, without it, the log of a walk of its own, the
// log it would have been handed. Its plan is that log, cut down to the literals it wraps.
#include <cstring>

#include "construct_spans.h"
#include "rewrite_edits.h"
#include "rewrite_passes.h"

namespace {

using namespace rewrite;

constexpr Format kNoRoomMessage =
    "wrapQuotedStrings(): can't allocate dynamic memory for the wrapped text.";

// Keeps in the log only the literals to wrap, in order: those in code, except the literals of
// include lines; returns how many. An include line runs from an include word in code to the
// next line feed in code, or to a block comment that opens on it; it is searched for its line
// feed only in the code between its constructs. The log is then no log of the text.
size_t keepLiteralsToWrap(const char* text, BcSpanLog& log)
{
    size_t kept = 0;
    size_t include = 0;
    int32_t includeFrom = -1;  // where the code of the include line in progress goes on
    const auto endsBefore = [text, &includeFrom](int32_t at) {
        const auto from = static_cast<size_t>(includeFrom);
        return std::memchr(text + from, '\n', static_cast<size_t>(at) - from) != nullptr;
    };
    for (size_t i = 0; i < log.count; ++i) {
        const BcSpan span = log.spans[i];
        for (; include < log.includeCount && log.includes[include] < span.start; ++include)
            includeFrom = log.includes[include];
        if (includeFrom >= 0 && endsBefore(span.start))
            includeFrom = -1;
        const bool literal = bcIsLiteral(span.kind);
        if (includeFrom < 0) {
            if (literal && span.end >= 0)
                log.spans.set(kept++, span);
        } else if (!literal || span.end < 0) {
            includeFrom = -1;
        } else {
            includeFrom = span.end + 1;
        }
    }
    bcGiveUpSpanLog(kept);
    return kept;
}

}  // namespace

void wrapQuotedStrings()
{
    // A walk reads the character after a slash: the text must end inside the buffer.
    if (textBound() < 0)
        return;
    bcSpansWithoutLineComments();
    const auto length = static_cast<size_t>(bcSpanLog.walkEnd);
    const size_t literals = keepLiteralsToWrap(srcContext.buffer, bcSpanLog);
    const BcSpanPointer spans = bcSpanLog.spans;
    if (literals == 0)
        return;
    const size_t growth = literals * (growthOf(Edit::openMacro) + growthOf(Edit::closeMacro));
    applyPlan(
        length, growth, true,
        [spans, literals](EditsFromTheEnd& editor) {
            for (size_t i = literals; i-- > 0;) {
                const BcSpan span = spans[i];
                editor.edit(static_cast<size_t>(span.end) + 1, Edit::closeMacro);
                editor.edit(static_cast<size_t>(span.start), Edit::openMacro);
            }
        },
        [spans, literals](const char* source, TextWriter& writer) {
            for (size_t i = 0; i < literals; ++i) {
                const BcSpan span = spans[i];
                writer.replace(source + span.start, Edit::openMacro);
                writer.replace(source + span.end + 1, Edit::closeMacro);
            }
        },
        kNoRoomMessage);
}

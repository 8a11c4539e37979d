// The literal wrapping pass: every literal in code becomes _T(literal). It reads the text
// by the cursor's rules, with no line comments: this pass runs after the line comment
// pass, which leaves none, so that a "//" it meets can only stand inside a literal or a
// block comment, where nothing looks for it. It wraps from a log of the constructs: the
// one the line comment pass hands on, or, without it, the log of a walk of its own, the
// log it would have been handed.
#include <cstring>

#include "construct_spans.h"
#include "rewrite_edits.h"
#include "rewrite_passes.h"

namespace {

using namespace rewrite;

constexpr Format kNoRoomMessage =
    "wrapQuotedStrings(): can't allocate dynamic memory for the wrapped text.";

// Wraps the literals of a logged text in batches, the places of a batch's edits logged at
// once.
template <typename Sink>
class Wrapper {
public:
    explicit Wrapper(Sink& sink) : sink_(sink) {}
    ~Wrapper() { flush(); }

    void wrap(const BcSpan& literal)
    {
        if (count_ == kBatch)
            flush();
        places_[count_++] = {static_cast<uint32_t>(literal.start),
                             static_cast<uint32_t>(literal.end) + 1};
    }

private:
    static constexpr size_t kBatch = 256;

    void flush()
    {
        sink_.replacePairs(places_, count_, Edit::openMacro, Edit::closeMacro);
        count_ = 0;
    }

    Sink& sink_;
    EditPlaces places_[kBatch];
    size_t count_ = 0;
};

// Wraps the literals of the log in code, in order, and keeps those of include lines. An
// include line runs from an include word in code to the next line feed in code, or to a
// block comment that opens on it; it is searched for its line feed only in the code
// between its constructs.
template <typename Sink>
size_t wrapLoggedLiterals(const char* text, const BcSpanLog& log, Sink& sink)
{
    Wrapper<Sink> wrapper(sink);
    size_t include = 0;
    int32_t includeFrom = -1;  // where the code of the include line in progress goes on
    const auto endsBefore = [text, &includeFrom](int32_t at) {
        const auto from = static_cast<size_t>(includeFrom);
        return std::memchr(text + from, '\n', static_cast<size_t>(at) - from) != nullptr;
    };
    for (size_t i = 0; i < log.count; ++i) {
        const BcSpan& span = log.spans[i];
        for (; include < log.includeCount && log.includes[include] < span.start; ++include)
            includeFrom = log.includes[include];
        if (includeFrom >= 0 && endsBefore(span.start))
            includeFrom = -1;
        const bool literal = bcIsLiteral(span.kind);
        if (includeFrom < 0) {
            if (literal && span.end >= 0)
                wrapper.wrap(span);
        } else if (!literal || span.end < 0) {
            includeFrom = -1;
        } else {
            includeFrom = span.end + 1;
        }
    }
    return static_cast<size_t>(log.walkEnd);
}

}  // namespace

void wrapQuotedStrings()
{
    // A walk reads the character after a slash: the text must end inside the buffer.
    if (textBound() < 0)
        return;
    const BcSpanLog& log = bcSpansWithoutLineComments();
    rewriteText([&log](const char* text, const char*,
                       auto& sink) { return wrapLoggedLiterals(text, log, sink); },
                kNoRoomMessage);
}

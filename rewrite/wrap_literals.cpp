// The literal wrapping pass: every literal in code becomes _T(literal). It reads the text
// by the cursor's rules, with no line comments: this pass runs after the line comment
// pass, which leaves none, so that a "//" it meets can only stand inside a literal or a
// block comment, where nothing looks for it. The line comment pass hands on the log of
// the constructs of the text it leaves; without such a log, the pass walks the text with
// a state of its own.
#include <cstring>

#include "construct_spans.h"
#include "cursor_blocks.h"
#include "rewrite_edits.h"
#include "rewrite_passes.h"

namespace {

using namespace rewrite;

constexpr Format kNoRoomMessage =
    "wrapQuotedStrings(): can't allocate dynamic memory for the wrapped text.";

// The literals of the text and the include lines that keep theirs. An include line runs
// from a "#include" in code to the next line feed in code, or to a block comment that
// opens on it.
template <typename Sink>
size_t scanLiterals(char* text, const char* end, Sink& sink)
{
    BcState state{text, LC_CODE, nullptr, nullptr};
    bool onInclude = false;
    bool openedOnInclude = false;
    // Line feeds matter only on include lines: they are watched in the blocks that may
    // hold one.
    const auto watch = [&onInclude](const auto& block) {
        const uint64_t hashes = block.template of<byteIs('#')>();
        const uint64_t feeds = hashes != 0 || onInclude ? block.template of<byteIs('\n')>() : 0;
        return BcStateMasks{hashes | feeds, 0, 0, 0, 0};
    };
    const auto visit = [&](const BcState& at, unsigned char c) {
        if (at.langCons == LC_CODE) {
            if (c == '#')
                onInclude = onInclude || bcIsIncludeWord(at.cursor);
            else if (c == '\n')
                onInclude = false;
        } else if (at.consStart == at.cursor) {
            onInclude = onInclude && at.langCons != LC_BLOCK_COMMENT;
            openedOnInclude = onInclude;
        } else if (at.consEnd != nullptr && at.langCons != LC_BLOCK_COMMENT && !openedOnInclude) {
            sink.replace(at.consStart, Edit::openMacro);
            sink.replace(at.consEnd + 1, Edit::closeMacro);
        }
    };
    BcWalk<false, byteIs('#')>::over(state, text, static_cast<size_t>(end - text) + 1, watch,
                                     visit);
    return static_cast<size_t>(state.cursor - text);
}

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

// scanLiterals from the log of the text: its literals in order, and its include words.
// An include line is searched for its line feed only in the code between its constructs.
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
        const bool literal = span.kind == LC_DOUBLE_QUOTED || span.kind == LC_SINGLE_QUOTED;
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
    const BcSpanLog* const log = bcLogOfText();
    if (log != nullptr && log->lineComments == 0) {
        rewriteText([log](const char* text, const char*,
                          auto& sink) { return wrapLoggedLiterals(text, *log, sink); },
                    kNoRoomMessage);
        return;
    }
    rewriteText([](const char* text, const char* end,
                   auto& sink) { return scanLiterals(const_cast<char*>(text), end, sink); },
                kNoRoomMessage);
}

// The literal wrapping pass: every literal in code becomes _T(literal).
#include <cstring>

#include "rewrite_scan.h"
#include "src_context.h"

namespace {

using namespace rewrite;

constexpr const char* kNoRoomMessage =
    "wrapQuotedStrings(): can't allocate dynamic memory for the wrapped text.";

// "#include", or any longer word that begins with it.
bool startsInclude(const char* hash, const char* end)
{
    return end - hash >= 8 && std::memcmp(hash + 1, "include", 7) == 0;
}

// Skips an include line from after its "#include": its literals stay as they are. Returns
// where code goes on (after its line feed, or at a "/*" that ends it), or null at the end.
const char* skipIncludeLine(const char* p, const char* end)
{
    for (;;) {
        p = skipTo<'/', '"', '\'', '\n'>(p, end);
        if (p == end)
            return nullptr;
        if (*p == '\n')
            return p + 1;
        if (*p == '/') {
            if (p[1] == '*')
                return p;
            ++p;
            continue;
        }
        const char* close = findLiteralEnd(p, end);
        if (close == nullptr)
            return nullptr;
        p = close + 1;
    }
}

// The states of the scan, and its actions: a literal opens at the stop, or closes there,
// or a '#' in code may begin an include line.
enum : unsigned {
    kCode = 0,
    kDoubleQuoted = 8,
    kSingleQuoted = 16,
    kCommentStart = 24,  // right after "/*", whose asterisk closes nothing
    kComment = 32,
    kStates = 5,
    kOpens = 1,
    kCloses = 2,
    kHashInCode = 3,
};

constexpr unsigned nextStep(unsigned state, unsigned stop)
{
    const unsigned kind = kindOf(stop);
    const bool closesComment = kind == kSlash && (stop & kAfterStar) != 0;
    switch (state) {
    case kCode:
        if (kind == kDouble)
            return kDoubleQuoted + kOpens;
        if (kind == kSingle)
            return kSingleQuoted + kOpens;
        if (kind == kHash)
            return kCode + kHashInCode;
        if (kind == kSlash && (stop & kBeforeStar) != 0)
            return kCommentStart;
        return kCode;
    case kDoubleQuoted:
        return kind == kDouble && (stop & kEscaped) == 0 ? kCode + kCloses : kDoubleQuoted;
    case kSingleQuoted:
        return kind == kSingle && (stop & kEscaped) == 0 ? kCode + kCloses : kSingleQuoted;
    case kCommentStart:
        return closesComment && (stop & kTwoAfterStop) == 0 ? kCode : kComment;
    default:
        return closesComment ? kCode : kComment;
    }
}

constexpr StopMachine kMachine = makeStopMachine(kStates, nextStep);

// A literal found in a window: the offsets of its opening and closing quotes.
struct Literal {
    uint32_t open;
    uint32_t close;
};

template <typename Sink>
void scanLiterals(const char* text, const char* end, Sink& sink)
{
    StopList<'/', '#', '"', '\''> stops(text, end);
    Literal found[StopList<'/', '#', '"', '\''>::kMaxStops / 2 + 1];
    unsigned state = kCode;
    uint32_t open = 0;
    ptrdiff_t before = -1;
    size_t from = 0;
    bool ends = false;
    while (!ends && stops.fill(from)) {
        from = stops.end();
        size_t literals = 0;
        for (size_t k = 0; k < stops.count(); ++k) {
            const size_t at = stops.at(k);
            const unsigned step = kMachine.step(state, stops.classify(at, before));
            before = static_cast<ptrdiff_t>(at);
            state = step & ~7u;
            const unsigned action = step & 7u;
            // Written for every stop and kept at a close, so that the loop needs no branch.
            const auto here = static_cast<uint32_t>(at);
            open += (here - open) & (0u - static_cast<uint32_t>(action == kOpens));
            found[literals] = {open, here};
            literals += action == kCloses ? 1 : 0;
            if (action != kHashInCode || !startsInclude(text + at, end))
                continue;
            const char* next = skipIncludeLine(text + at + 8, end);
            if (next == nullptr) {
                ends = true;
                break;
            }
            const auto resume = static_cast<size_t>(next - text);
            before = static_cast<ptrdiff_t>(resume) - 1;
            if (resume >= from) {
                from = resume;
                break;
            }
            while (k + 1 < stops.count() && stops.at(k + 1) < resume)
                ++k;
        }
        for (size_t i = 0; i < literals; ++i) {
            sink.replace(text + found[i].open, Edit::openMacro);
            sink.replace(text + found[i].close + 1, Edit::closeMacro);
        }
    }
}

}  // namespace

void wrapQuotedStrings()
{
    rewriteText([](const char* text, const char* end,
                   auto& sink) { scanLiterals(text, end, sink); },
                kNoRoomMessage);
}

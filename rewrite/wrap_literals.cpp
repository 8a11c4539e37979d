// The literal wrapping pass: every literal in code becomes _T(literal).
#include <cstring>

#include "rewrite_edits.h"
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
// where code goes on (after its line feed, or at a "/*" that ends it), or the terminator
// when the text ends first.
const char* skipIncludeLine(const char* p, const char* end)
{
    for (;;) {
        p = skipTo<'/', '"', '\'', '\n', '\0'>(p, end);
        if (*p == '\0')
            return p;
        if (*p == '\n')
            return p + 1;
        if (*p == '/') {
            if (p[1] == '*')
                return p;
            ++p;
            continue;
        }
        const char* close = findLiteralEnd(p, end);
        if (*close == '\0')
            return close;
        p = close + 1;
    }
}

// The actions of the scan, as flags: a literal opens at the stop, or closes there, or a '#'
// in code may begin an include line. The loop reads them as numbers, without branches.
constexpr unsigned kOpens = 1;
constexpr unsigned kCloses = 2;
constexpr unsigned kHashInCode = 4;

constexpr unsigned nextStep(unsigned state, unsigned stop)
{
    if (state != kCode)
        return stepInside(state, stop, kCloses);
    if (kindOf(stop) == kHash)
        return kCode + kHashInCode;
    return stepInCode(stop, kOpens);
}

constexpr StopMachine kMachine = makeStopMachine(nextStep);

using Stops = StopList<'/', '#', '"', '\''>;

// Returns the length of the text: it ends at its first NUL, at `end` at the latest.
template <typename Sink>
size_t scanLiterals(const char* text, const char* end, Sink& sink)
{
    Stops stops(text, end);
    // Where the literals that close in a window get "_T(" and ")". A literal that opens in one
    // window can close in the next, so a window holds at most one more than half its stops.
    EditPlaces found[Stops::kMaxStops / 2 + 1];
    unsigned state = kCode;
    uint32_t open = 0;
    ptrdiff_t before = -1;
    size_t from = 0;
    const char* terminator = nullptr;  // met by an include line that runs to the end
    while (terminator == nullptr && stops.fill(from)) {
        from = stops.end();
        size_t literals = 0;
        for (size_t k = 0; k < stops.count(); ++k) {
            const size_t at = stops.at(k);
            const unsigned step = kMachine.step(state, stops.classify(at, before));
            before = static_cast<ptrdiff_t>(at);
            state = step & ~7u;
            // Written at every stop and kept at a close, so that the loop needs no branch.
            const auto here = static_cast<uint32_t>(at);
            open += (here - open) & (0u - (step & kOpens));
            found[literals] = {open, here + 1};
            literals += (step & kCloses) >> 1;
            if ((step & kHashInCode) == 0 || !startsInclude(text + at, end))
                continue;
            const char* next = skipIncludeLine(text + at + 8, end);
            if (*next == '\0') {
                terminator = next;
                break;
            }
            // The scan goes on in code, after the include line.
            const auto resume = static_cast<size_t>(next - text);
            before = static_cast<ptrdiff_t>(resume) - 1;
            if (!stops.skipBelow(k, resume)) {
                from = resume;
                break;
            }
        }
        sink.replacePairs(found, literals, Edit::openMacro, Edit::closeMacro);
    }
    return terminator != nullptr ? static_cast<size_t>(terminator - text) : stops.length();
}

}  // namespace

void wrapQuotedStrings()
{
    rewriteText([](const char* text, const char* end,
                   auto& sink) { return scanLiterals(text, end, sink); },
                kNoRoomMessage);
}

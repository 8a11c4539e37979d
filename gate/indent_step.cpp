// The indentation step of a text.
#include "indent_step.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMinStep = 2;
constexpr int kMaxStep = 8;
constexpr int kMinIncreases = 10;
// A text keeps its style: its first lines tell the step, and a file of millions of lines costs
// no more than one of these.
constexpr size_t kLinesRead = 10000;

// The lines of a text in order, each judged by whether it begins inside a construct that
// the line before opened and has not closed (a block comment or a literal across lines).
class LineStarts {
public:
    LineStarts(const BcSpanLog& log) : log_(log) {}

    // Whether the line that begins at `offset` (offsets only grow) begins inside a construct.
    bool insideConstruct(int32_t offset)
    {
        while (next_ < log_.count && log_.spans[next_].end >= 0 && log_.spans[next_].end < offset)
            ++next_;
        return next_ < log_.count && log_.spans[next_].start < offset;
    }

private:
    const BcSpanLog& log_;
    size_t next_ = 0;
};

}  // namespace

int indentationStepOf(const char* text, size_t size, const BcSpanLog& log)
{
    std::array<int, kMaxStep + 1> increases{};
    int counted = 0;
    int before = -1;  // the width of the non-blank line before, none yet
    LineStarts lines(log);
    size_t read = 0;
    for (size_t start = 0; start < size && read < kLinesRead; ++read) {
        size_t at = start;
        int width = 0;
        for (; at < size && (text[at] == ' ' || text[at] == '\t'); ++at)
            width = text[at] == '\t' ? (width / kTabColumns + 1) * kTabColumns : width + 1;
        // A lone space that ends the run after tabs, or is the whole run, aligns and does not
        // nest: a mended text, whose runs are tabs and at most such a space, so has a step of 8.
        if (at > start && text[at - 1] == ' ' && (at - 1 == start || text[at - 2] == '\t'))
            --width;
        // The line's end, found by the library's search: most of a text is past its blanks.
        const void* const feed = std::memchr(text + at, '\n', size - at);
        const size_t end = feed == nullptr ? size : static_cast<size_t>(static_cast<const char*>(feed) - text);
        const bool blank = at == end || (at + 1 == end && text[at] == '\r');
        if (!blank && !lines.insideConstruct(static_cast<int32_t>(start))) {
            const int increase = width - before;
            if (before >= 0 && increase >= kMinStep && increase <= kMaxStep) {
                ++increases[static_cast<size_t>(increase)];
                ++counted;
            }
            before = width;
        }
        start = end + 1;
    }
    int step = kMaxStep;
    int most = 0;
    for (int increase = kMinStep; increase <= kMaxStep; ++increase)
        if (increases[static_cast<size_t>(increase)] > most) {
            most = increases[static_cast<size_t>(increase)];
            step = increase;
        }
    return counted < kMinIncreases || 2 * most < counted ? kMaxStep : step;
}

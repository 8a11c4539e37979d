// What both rewriting passes share: the rules for literals and block comments, and the
// two sinks that one scanner drives, first to count the growth, then to write the text.
//
// A pass scans twice. The first run counts how much longer the text gets (and may refuse
// it); the text is then moved up by that growth, and the second run reads the moved text
// while it writes the converted one forward from the buffer start. Every replacement adds
// at least as many characters as it drops, so the writer never overtakes the reader, and
// the moved text stays intact from the first character not yet copied onwards. A scanner
// therefore reads nothing before that character: it looks back only over what follows its
// last replacement.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src_context.h"

namespace rewrite {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first of the characters Stops at or after p, or end when none comes before it.
template <char... Stops>
inline const char* skipTo(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Stops)))), ...);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && ((*p != Stops) && ...))
        ++p;
    return p;
}

// The closing quote of the literal whose opening quote is at open, or null when the text
// ends first. A quote closes it when an even number of backslashes, all inside the literal,
// stands right before it.
inline const char* findLiteralEnd(const char* open, const char* end)
{
    const bool doubleQuoted = *open == '"';
    const char* p = open + 1;
    for (;;) {
        const char* q = doubleQuoted ? skipTo<'"'>(p, end) : skipTo<'\''>(p, end);
        if (q == end)
            return nullptr;
        const char* run = q;
        while (run - 1 > open && run[-1] == '\\')
            --run;
        if (((q - run) & 1) == 0)
            return q;
        p = q + 1;
    }
}

// The closing slash of the block comment opened by the "/*" at open, or null when the text
// ends first. The closing slash stands three characters after the opening one at the
// earliest, so "/*/" closes nothing.
inline const char* findBlockCommentEnd(const char* open, const char* end)
{
    if (end - open < 4)
        return nullptr;
    const char* p = open + 3;
    for (;;) {
        const char* slash = skipTo<'/'>(p, end);
        if (slash == end)
            return nullptr;
        if (slash[-1] == '*')
            return slash;
        p = slash + 1;
    }
}

// The length of the text in the buffer, or -1 when there is no text within its capacity.
inline ptrdiff_t textLength()
{
    if (srcContext.buffer == nullptr || srcContext.bufferSize <= 0)
        return -1;
    const void* nul =
        std::memchr(srcContext.buffer, '\0', static_cast<size_t>(srcContext.bufferSize));
    return nul == nullptr ? -1 : static_cast<const char*>(nul) - srcContext.buffer;
}

// First run: counts the replacements and the growth, and reports a refused text.
struct GrowthCounter {
    int64_t growth = 0;
    int64_t changes = 0;

    void replace(const char* /*at*/, size_t dropped, std::string_view with)
    {
        growth += static_cast<int64_t>(with.size()) - static_cast<int64_t>(dropped);
        ++changes;
    }

    // The first run scans the buffer itself, so at points into it.
    [[noreturn]] void refuse(const char* at, const char* message)
    {
        srcContext.cursor = const_cast<char*>(at);
        abortApp(message);
    }
};

// Second run: copies the moved text down to the buffer start, with the replacements.
class TextWriter {
public:
    TextWriter(char* out, const char* source) : out_(out), pending_(source) {}

    // Drops `dropped` characters at `at` and writes `with` in their place.
    void replace(const char* at, size_t dropped, std::string_view with)
    {
        copyUpTo(at);
        std::memcpy(out_, with.data(), with.size());
        out_ += with.size();
        pending_ = at + dropped;
    }

    // The first run has already refused every text that could be refused.
    void refuse(const char* /*at*/, const char* /*message*/) {}

    // Copies the rest, terminator included; returns where the terminator landed.
    char* finish(const char* end)
    {
        copyUpTo(end + 1);
        return out_ - 1;
    }

private:
    void copyUpTo(const char* at)
    {
        const auto count = static_cast<size_t>(at - pending_);
        if (out_ != pending_)
            std::memmove(out_, pending_, count);
        out_ += count;
        pending_ = at;
    }

    char* out_;
    const char* pending_;
};

// Makes room for the text of `length` characters grown by `growth`, and moves it with its
// terminator up by `growth`; returns the moved text.
inline char* moveTextUp(size_t length, int64_t growth, const char* failMessage)
{
    growBuffer(static_cast<int64_t>(length) + 1 + growth, failMessage);
    char* buffer = srcContext.buffer;
    if (growth != 0)
        std::memmove(buffer + growth, buffer, length + 1);
    return buffer + growth;
}

// Runs scan(text, end, sink) to count, then again to write the text in place.
template <typename Scan>
void rewriteText(Scan scan, const char* failMessage)
{
    const ptrdiff_t length = textLength();
    if (length < 0)
        return;
    GrowthCounter counter;
    scan(srcContext.buffer, srcContext.buffer + length, counter);
    if (counter.changes == 0)
        return;
    const char* source = moveTextUp(static_cast<size_t>(length), counter.growth, failMessage);
    TextWriter writer(srcContext.buffer, source);
    scan(source, source + length, writer);
    [[maybe_unused]] const char* terminator = writer.finish(source + length);
    assert(terminator == srcContext.buffer + length + counter.growth);
}

}  // namespace rewrite

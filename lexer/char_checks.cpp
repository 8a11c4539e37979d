// The character checks: the character set, backslashes, blanks.
#include <algorithm>
#include <array>
#include <cstdint>

#include "cpu_features.h"
#if defined(QUILLET_SSE2)
#include <emmintrin.h>
#endif

#include "construct_spans.h"
#include "cursor_blocks.h"

namespace {

// Tab, line feed and space to tilde; every other byte, NUL included, is refused.
constexpr std::array<bool, 256> kAllowedChars = [] {
    std::array<bool, 256> allowed{};
    allowed['\t'] = true;
    allowed['\n'] = true;
    for (int c = ' '; c <= '~'; ++c)
        allowed[static_cast<size_t>(c)] = true;
    return allowed;
}();

// The blanks that offend outside literals: a space after a space, a line feed
// after a space or a tab. carry holds the last character of the block before:
// 1 a space, 2 a tab.
uint64_t blankOffences(const BcBlock& block, uint64_t& carry)
{
    const uint64_t afterSpace = block.space << 1 | (carry & 1);
    const uint64_t afterTab = block.tab << 1 | carry >> 1;
    carry = block.space >> 63 | (block.tab >> 63) << 1;
    return (afterSpace & (block.space | block.lineFeed)) | (afterTab & block.lineFeed);
}

// Reports the offence at `at` unless it stands in a literal. `next` is the first
// logged construct that does not close before the offences still to come.
void judgeOffence(const BcSpanLog& log, size_t& next, char* at)
{
    const auto offset = static_cast<int32_t>(at - srcContext.buffer);
    while (next < log.count && log.spans[next].end >= 0 && log.spans[next].end < offset)
        ++next;
    const BcSpan* const span =
        next < log.count && log.spans[next].start <= offset ? &log.spans[next] : nullptr;
    if (span != nullptr && (span->kind == LC_DOUBLE_QUOTED || span->kind == LC_SINGLE_QUOTED))
        return;
    // A blank never opens nor closes a construct: the character before shares this one's.
    char* const reported = *at == ' ' ? at - 1 : at;
    if (span != nullptr)
        bcStoreStateIn(*span, reported);
    else
        bcStoreCodeState(reported);
    if (*at == '\n')
        abortApp("checkExcessSpaces(): There is an redundant space character in the end of "
                 "line.");
    abortApp("checkExcessSpaces(): There is two consecutive spaces in the code.");
}

#if defined(QUILLET_SSE2)
// Offset of the first refused byte of the 16 at `at`, or 16 when all are allowed.
int firstRefusedOf16(const unsigned char* at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed compares see space to tilde as one range once the high bit is flipped.
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(-128));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(' ' - 1 - 128)),
                                            _mm_cmplt_epi8(flipped, _mm_set1_epi8(127 - 128)));
    const __m128i tabOrLineFeed = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    const __m128i allowed = _mm_or_si128(printable, tabOrLineFeed);
    const auto refused = ~static_cast<unsigned>(_mm_movemask_epi8(allowed)) & 0xffffu;
    return refused == 0 ? 16 : __builtin_ctz(refused);
}
#endif

// Offset of the first refused byte among the first `size`, or `size`.
int32_t findRefusedChar(const unsigned char* text, int32_t size)
{
    int32_t i = 0;
#if defined(QUILLET_SSE2)
    for (; i + 16 <= size; i += 16) {
        const int offset = firstRefusedOf16(text + i);
        if (offset != 16)
            return i + offset;
    }
#endif
    while (i < size && kAllowedChars[text[i]])
        ++i;
    return i;
}

}  // namespace

void checkNonPrintChars()
{
    bcRewind();
    // The file's own length, not the first NUL: a NUL inside the file would
    // otherwise cut the text short unnoticed.
    const int32_t size = std::min(srcContext.srcSize, srcContext.bufferSize);
    const auto* text = reinterpret_cast<const unsigned char*>(srcContext.buffer);
    const int32_t refused = findRefusedChar(text, size);
    if (refused != size) {
        srcContext.cursor = srcContext.buffer + refused;
        abortApp("checkNonPrintChars(): There is an invalid character in input file. It is "
                 "allowed only spaces, horizontal tabulations, newlines and visible printable "
                 "ASCII characters in the source code.");
    }
    bcRewind();
}

// The first walk over the text: it logs the constructs for the checks after it.
void checkEscapedChars()
{
    // The only characters on which it can fail.
    const auto backslashInCode = [](const BcBlock& block) {
        return BcStateMasks{block.backslash, 0, 0, 0, 0};
    };
    bcForgetSpans();
    const char* const buffer = srcContext.buffer;
    bcWalkBlocks(backslashInCode, [buffer](const BcState& state, unsigned char c) {
        if (c == '\\' && state.langCons == LC_CODE)
            bcReport(state, "checkEscapedChars(): There is an escaped character outside of a "
                            "comment or string. Backslashes can be used for escaping only in "
                            "comments and strings.");
        bcLogStep(state, buffer);
    });
    bcCompleteSpanLog();
    bcRewind();
}

void checkExcessSpaces()
{
    const BcSpanLog& log = bcConstructSpans();
    uint64_t carry = 0;
    size_t next = 0;
    char* const buffer = srcContext.buffer;
    bcEachBlock([&](const BcBlock& block, size_t start, uint64_t inText) {
        for (uint64_t offences = blankOffences(block, carry) & inText; offences != 0;
             offences &= offences - 1)
            judgeOffence(log, next, buffer + start + __builtin_ctzll(offences));
    });
    bcRewind();
}

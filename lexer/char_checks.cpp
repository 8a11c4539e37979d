// The character checks: the character set, backslashes, blanks.
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The blanks that offend: a space after a space, a line feed after a space or
// a tab. carry holds the last character of the block before: 1 a space, 2 a tab.
BcStateMasks blankOffences(const BcBlock& block, uint64_t& carry)
{
    const uint64_t afterSpace = block.space << 1 | (carry & 1);
    const uint64_t afterTab = block.tab << 1 | carry >> 1;
    carry = block.space >> 63 | (block.tab >> 63) << 1;
    const uint64_t offences =
        (afterSpace & (block.space | block.lineFeed)) | (afterTab & block.lineFeed);
    // Literals keep their blanks.
    return {offences, offences, offences, 0, 0};
}

#if defined(__SSE2__)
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
#if defined(__SSE2__)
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

void checkEscapedChars()
{
    // The only characters on which it can fail.
    const auto backslashInCode = [](const BcBlock& block) {
        return BcStateMasks{block.backslash, 0, 0, 0, 0};
    };
    bcWalkBlocks(backslashInCode, [](const BcState& state, unsigned char c) {
        if (c == '\\' && state.langCons == LC_CODE)
            bcReport(state, "checkEscapedChars(): There is an escaped character outside of a "
                            "comment or string. Backslashes can be used for escaping only in "
                            "comments and strings.");
    });
    bcRewind();
}

void checkExcessSpaces()
{
    uint64_t carry = 0;
    const auto offences = [&carry](const BcBlock& block) { return blankOffences(block, carry); };
    const char* const buffer = srcContext.buffer;
    // Visited on the offences the masks found and on the cursor's own stops, each
    // character is judged with the one before it. A blank never opens nor closes a
    // construct, so the character before the cursor shares its construct.
    bcWalkBlocks(offences, [buffer](const BcState& state, unsigned char c) {
        if (state.langCons == LC_DOUBLE_QUOTED || state.langCons == LC_SINGLE_QUOTED)
            return;
        if ((c != ' ' && c != '\n') || state.cursor == buffer)
            return;
        const char before = state.cursor[-1];
        if (c == '\n' && (before == ' ' || before == '\t'))
            bcReport(state, "checkExcessSpaces(): There is an redundant space character in "
                            "the end of line.");
        if (c == ' ' && before == ' ') {
            BcState first = state;
            --first.cursor;
            bcReport(first, "checkExcessSpaces(): There is two consecutive spaces in the code.");
        }
    });
    bcRewind();
}

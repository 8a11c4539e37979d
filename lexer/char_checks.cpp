// The character checks: the character set, backslashes, blanks.
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "buffer_cursor.h"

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

// What a character is to the blank rules (low bits), and what would offend
// right after it (the same bits, shifted up by kThreatShift).
constexpr uint8_t kIsSpace = 1;
constexpr uint8_t kIsLineFeed = 2;
constexpr unsigned kThreatShift = 4;

constexpr std::array<uint8_t, 256> kBlankRules = [] {
    std::array<uint8_t, 256> rules{};
    rules[' '] = kIsSpace | (kIsSpace | kIsLineFeed) << kThreatShift;
    rules['\t'] = kIsLineFeed << kThreatShift;
    rules['\n'] = kIsLineFeed;
    return rules;
}();

constexpr BcPassBits kBlankBits = bcPassBits(kBlankRules);

// The only characters on which checkEscapedChars can fail.
constexpr BcWakes kBackslashInCode = bcWatching(LC_CODE, {'\\'});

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
    bcWalkWatching<kBackslashInCode>([](const BcState& state, unsigned char c) {
        if (c == '\\' && state.langCons == LC_CODE)
            bcReport(state, "checkEscapedChars(): There is an escaped character outside of a "
                            "comment or string. Backslashes can be used for escaping only in "
                            "comments and strings.");
    });
    bcRewind();
}

void checkExcessSpaces()
{
    const auto threatAfter = [](unsigned rules) { return rules >> kThreatShift; };
    bcWalk<kBlankBits>(threatAfter, [](const BcState& state, unsigned char, unsigned offence) {
        if (offence == 0)
            return;
        // A blank never opens nor closes a construct, so the character before
        // the cursor shares its construct.
        if (state.langCons == LC_DOUBLE_QUOTED || state.langCons == LC_SINGLE_QUOTED)
            return;
        if (offence == kIsLineFeed)
            bcReport(state, "checkExcessSpaces(): There is an redundant space character in "
                            "the end of line.");
        BcState first = state;
        --first.cursor;
        bcReport(first, "checkExcessSpaces(): There is two consecutive spaces in the code.");
    });
    bcRewind();
}

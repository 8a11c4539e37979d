// The character checks: the character set, backslashes, blanks.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "checks.h"
#include "construct_bits.h"
#include "construct_spans.h"
#include "cursor_blocks.h"
#include "problems.h"

namespace {

// The blanks that offend outside literals: a space after a space, a line feed after a
// space or a tab. carry holds the last character of the block before: 1 a space, 2 a tab.
template <typename AnyBlock>
uint64_t blankOffences(const AnyBlock& block, uint64_t& carry)
{
    const uint64_t space = block.template of<byteIs(' ')>();
    const uint64_t tab = block.template of<byteIs('\t')>();
    const uint64_t lineFeed = block.template of<byteIs('\n')>();
    const uint64_t afterSpace = space << 1 | (carry & 1);
    const uint64_t afterTab = tab << 1 | carry >> 1;
    carry = space >> 63 | (tab >> 63) << 1;
    return (afterSpace & (space | lineFeed)) | (afterTab & lineFeed);
}

// Reports the offence at `at`, on `line`, unless it stands in a literal. `next` is the first
// logged construct that does not close before the offences still to come.
void judgeOffence(const BcSpanLog& log, size_t& next, char* at, int32_t line)
{
    const auto offset = static_cast<int32_t>(at - srcContext.buffer);
    while (next < log.count && log.spans[next].end >= 0 && log.spans[next].end < offset)
        ++next;
    if (next < log.count && log.spans[next].start <= offset && bcIsLiteral(log.spans[next].kind))
        return;
    if (*at == '\n') {
        noteLineOfPlace(at, line);
        reportAt(at, RuleId::trailingBlank);
    } else {
        // The offence is the second space; the report points at the first.
        noteLineOfPlace(at - 1, line);
        reportAt(at - 1, RuleId::doubleSpace);
    }
}

}  // namespace

void checkNonPrintChars()
{
    // The file's own length, not the first NUL: a NUL inside the file would otherwise cut
    // the text short unnoticed.
    const int32_t size = std::min(srcContext.srcSize, srcContext.bufferSize);
    const char* const buffer = srcContext.buffer;
    BcEachBlock<BcTextEnd::bufferEnd, ByteRange{' ', '~'}, byteIs('\t'), byteIs('\n')>::over(
        buffer, size > 0 ? static_cast<size_t>(size) : 0,
        [buffer](const auto& block, size_t start, uint64_t inText) {
            const uint64_t allowed = block.template of<ByteRange{' ', '~'}>() |
                                     block.template of<byteIs('\t')>() |
                                     block.template of<byteIs('\n')>();
            for (uint64_t refused = ~allowed & inText; refused != 0;
                 refused = withoutLowestBit(refused))
                reportAt(buffer + start + lowestBitIndex(refused), RuleId::invalidCharacter);
        });
    bcRewind();
}

// The first walk over the text: it logs the constructs for the checks after it.
void checkEscapedChars()
{
    bcStartSpanLog();
    const char* const buffer = srcContext.buffer;
    // Backslashes are the only characters on which it can fail.
    bcWalkBits<byteIs('\\'), kBcLoggedWatch>([buffer](const BcState& state, unsigned char c) {
        if (c == '\\' && state.langCons == LC_CODE)
            reportAt(state.cursor, RuleId::backslashInCode);
        bcLogVisit(state, c, buffer);
    });
    bcCompleteSpanLog(srcContext.cursor);
    bcRewind();
}

void checkExcessSpaces()
{
    const BcSpanLog& log = bcConstructSpans();
    uint64_t carry = 0;
    size_t next = 0;
    int32_t line = 1;
    char* const buffer = srcContext.buffer;
    const size_t size = srcContext.bufferSize > 0 ? static_cast<size_t>(srcContext.bufferSize) : 0;
    BcEachBlock<BcTextEnd::firstNul, byteIs(' '), byteIs('\t'), byteIs('\n')>::over(
        buffer, size, [&](const auto& block, size_t start, uint64_t inText) {
            // The line feeds are counted here, where they are at hand, for the lines of the
            // offences.
            const uint64_t lineFeed = block.template of<byteIs('\n')>() & inText;
            for (uint64_t offences = blankOffences(block, carry) & inText; offences != 0;
                 offences = withoutLowestBit(offences))
                judgeOffence(log, next, buffer + start + lowestBitIndex(offences),
                             line + std::popcount(lineFeed & bitsBelowLowest(offences)));
            line += std::popcount(lineFeed);
        });
    bcRewind();
}

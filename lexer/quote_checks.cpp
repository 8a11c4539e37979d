// The quoted literal checks: each rule of a literal is judged at its closing quote, in
// the rules' order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "block_reader.h"
#include "checks.h"
#include "construct_spans.h"
#include "literal_escapes.h"

namespace {

// A set of characters as a table; the NUL is never in it.
using CharSet = std::array<bool, 256>;

constexpr CharSet charSet(std::string_view chars)
{
    CharSet set{};
    for (const char c : chars)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

constexpr CharSet kAcceptedBefore = charSet("\t ({");
constexpr CharSet kAcceptedAfterDouble = charSet(",);} \n");
constexpr CharSet kAcceptedAfterSingle = charSet(",);} :");

bool isOneOf(char c, const CharSet& set)
{
    return set[static_cast<unsigned char>(c)];
}

// Calls report(backslash) on each escape of the double-quoted literal between open and close
// that the literal refuses, as forEachBadEscape does. Most literals are shorter than a block,
// which is read whole where it lies in the buffer, and walked from backslash to backslash.
template <typename Report>
void forEachBadDoubleEscape(const char* open, const char* close, Report report)
{
    const auto length = static_cast<size_t>(close - open);
    const auto room = static_cast<size_t>(srcContext.buffer + srcContext.bufferSize - open);
    if (length >= kBlockChars || room < kBlockChars) {
        forEachBadEscape(open, close, kDoubleQuotedEscapes, report);
        return;
    }
    uint64_t backslashes = readBlock<BaseChars, byteIs('\\')>(open).of<byteIs('\\')>() &
                           firstChars(length) & ~uint64_t{1};
    while (backslashes != 0) {
        const size_t at = lowestBitIndex(backslashes);
        if (!acceptsEscape(kDoubleQuotedEscapes, open[at + 1]))
            report(open + at);
        // The escaped character starts no escape of its own.
        backslashes &= ~firstChars(at + 2);
    }
}

void applyDoubleQuotedRules(const char* open, const char* close)
{
    if (close - open == 1)
        reportAt(close, RuleId::emptyDoubleQuoted);
    forEachBadDoubleEscape(open, close, [](const char* backslash) {
        reportAt(backslash, RuleId::doubleQuotedEscape,
                 static_cast<int>(static_cast<unsigned char>(backslash[1])));
    });
    if (open == srcContext.buffer)
        reportAt(open, RuleId::doubleQuotedAtStart);
    else if (!isOneOf(open[-1], kAcceptedBefore))
        reportAt(open, RuleId::beforeDoubleQuoted);
    if (!isOneOf(close[1], kAcceptedAfterDouble))
        reportAt(close, RuleId::afterDoubleQuoted);
}

void applySingleQuotedRules(const char* open, const char* close)
{
    const ptrdiff_t span = close - open;
    if (span == 1)
        reportAt(close, RuleId::emptySingleQuoted);
    else if (span == 2 && (open[1] < ' ' || open[1] > '~'))
        reportAt(open, RuleId::singleQuotedNonPrintable);
    else if (span > 3)
        reportAt(open, RuleId::singleQuotedTooLong);
    else if (span == 3 && open[1] != '\\')
        reportAt(open, RuleId::singleQuotedTwoCharacters);
    else if (span == 3 && !acceptsEscape(kSingleQuotedEscapes, open[2]))
        reportAt(open, RuleId::singleQuotedEscape);
    if (open == srcContext.buffer)
        reportAt(open, RuleId::singleQuotedAtStart);
    else if (!isOneOf(open[-1], kAcceptedBefore))
        reportAt(open, RuleId::beforeSingleQuoted);
    if (!isOneOf(close[1], kAcceptedAfterSingle))
        reportAt(close, RuleId::afterSingleQuoted);
}

// Judges each closed literal of the kind in the order of the text, then reports a
// literal still open where the walk stopped (only the last can be) at its opening quote.
template <typename Apply>
void checkLiterals(int32_t kind, Apply apply, RuleId unclosed)
{
    const BcSpanLog& log = bcConstructSpans();
    const char* const buffer = srcContext.buffer;
    bcEachSpanOf(log, kind, [buffer, apply](const BcSpan& span) {
        if (span.end >= 0)
            apply(buffer + span.start, buffer + span.end);
    });
    const BcSpan last = log.count != 0 ? log.spans[log.count - 1] : BcSpan{LC_CODE, 0, 0};
    if (last.kind == kind && last.end < 0)
        reportAt(buffer + last.start, unclosed);
    bcRewind();
}

}  // namespace

void checkDoubleQuotes()
{
    checkLiterals(LC_DOUBLE_QUOTED,
                  [](const char* open, const char* close) { applyDoubleQuotedRules(open, close); },
                  RuleId::unclosedDoubleQuoted);
}

void checkSingleQuotes()
{
    checkLiterals(LC_SINGLE_QUOTED, applySingleQuotedRules, RuleId::unclosedSingleQuoted);
}

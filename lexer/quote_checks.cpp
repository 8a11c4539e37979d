// The quoted literal checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "construct_spans.h"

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
constexpr CharSet kDoubleQuotedEscapes = charSet("\"nt");
constexpr CharSet kSingleQuotedEscapes = charSet("'0\\nrt");
constexpr CharSet kAcceptedAfterDouble = charSet(",);} \n");
constexpr CharSet kAcceptedAfterSingle = charSet(",);} :");

bool isOneOf(char c, const CharSet& set)
{
    return set[static_cast<unsigned char>(c)];
}

[[noreturn]] void reportAt(char* at, const char* message)
{
    srcContext.cursor = at;
    abortApp(message);
}

// The literal's first backslash followed by a refused character, or null. Each
// backslash is an escape of its own, so "\\\\" is refused.
char* firstBadEscape(char* open, char* close)
{
    for (char* at = open + 1; at < close; ++at) {
        at = static_cast<char*>(std::memchr(at, '\\', static_cast<size_t>(close - at)));
        if (at == nullptr)
            return nullptr;
        if (!isOneOf(at[1], kDoubleQuotedEscapes))
            return at;
    }
    return nullptr;
}

// badEscape: the literal's first backslash followed by a refused character, or null.
void applyDoubleQuotedRules(char* open, char* close, char* badEscape)
{
    if (close - open == 1)
        abortApp("checkDoubleQuotes(): There is an empty double-quoted string. It is not allowed "
                 "to define a string without any content.");
    if (badEscape != nullptr) {
        srcContext.cursor = badEscape;
        abortApp("checkDoubleQuotes(): There is a double-quoted string containing an invalid "
                 "escaped character (ASCII-code: %d). It is allowed only \"\\n\", \"\\t\" and "
                 "\"\\\"\" escape sequences in the string.",
                 static_cast<int>(static_cast<unsigned char>(badEscape[1])));
    }
    if (open == srcContext.buffer)
        reportAt(open, "checkDoubleQuotes(): There is a double-quoted string having non suitable "
                       "position in the source file.");
    if (!isOneOf(open[-1], kAcceptedBefore))
        reportAt(open, "checkDoubleQuotes(): There is an invalid character before double-quoted "
                       "string. It is allowed only '(', '{', ' ' and '\\t' just before opening "
                       "quotes.");
    if (!isOneOf(close[1], kAcceptedAfterDouble))
        abortApp("checkDoubleQuotes(): There is an invalid character after double-quoted string. "
                 "It is allowed only ',', ')', ';', '}', ' ' and '\\n' right after closing quotes.");
}

void applySingleQuotedRules(char* open, char* close)
{
    const ptrdiff_t span = close - open;
    if (span == 1)
        abortApp("checkSingleQuotes(): there is an empty single quoted string.");
    if (span == 2 && (open[1] < ' ' || open[1] > '~'))
        reportAt(open, "checkSingleQuotes(): there is a single quoted string containing a "
                       "non-printable character.");
    if (span > 3)
        reportAt(open, "checkSingleQuotes(): there is a single quoted string containing too many "
                       "characters.");
    if (span == 3 && open[1] != '\\')
        reportAt(open, "checkSingleQuotes(): there is a single quoted string containing two "
                       "invalid characters.");
    if (span == 3 && !isOneOf(open[2], kSingleQuotedEscapes))
        reportAt(open, "checkSingleQuotes(): there is a single quoted string containing an invalid "
                       "escaped character.");
    if (open == srcContext.buffer)
        reportAt(open, "checkSingleQuotes(): There is a single-quoted string having non suitable "
                       "position in the source file.");
    if (!isOneOf(open[-1], kAcceptedBefore))
        reportAt(open, "checkSingleQuotes(): There is an invalid character before single-quoted "
                       "string. It is allowed only '(', '{', ' ' and '\\t' just before opening "
                       "quotes.");
    if (!isOneOf(close[1], kAcceptedAfterSingle))
        abortApp("checkSingleQuotes(): There is an invalid character after single-quoted string. "
                 "It is allowed only ',', ')', ';', '}', ' ' and ':' right after closing quotes.");
}

// A literal still open where the walk stopped is reported at its opening quote.
void reportUnclosed(const BcSpanLog& log, int32_t kind, const char* message)
{
    bcStoreWalkEnd(log);
    if (srcContext.langCons == kind && srcContext.consEnd == nullptr)
        reportAt(srcContext.consStart, message);
    bcRewind();
}

}  // namespace

// Every closed literal is judged at its closing quote, in the order of the text;
// only the last can be open.
void checkDoubleQuotes()
{
    const BcSpanLog& log = bcConstructSpans();
    char* const buffer = srcContext.buffer;
    bcEachSpanOf(log, LC_DOUBLE_QUOTED, [buffer](const BcSpan& span) {
        if (span.end < 0)
            return;
        char* const open = buffer + span.start;
        char* const close = buffer + span.end;
        bcStoreStateIn(span, close);
        applyDoubleQuotedRules(open, close, firstBadEscape(open, close));
    });
    reportUnclosed(log, LC_DOUBLE_QUOTED,
                   "checkDoubleQuotes(): There is an opening double quotes without closing pair.");
}

void checkSingleQuotes()
{
    const BcSpanLog& log = bcConstructSpans();
    char* const buffer = srcContext.buffer;
    bcEachSpanOf(log, LC_SINGLE_QUOTED, [buffer](const BcSpan& span) {
        if (span.end < 0)
            return;
        bcStoreStateIn(span, buffer + span.end);
        applySingleQuotedRules(buffer + span.start, buffer + span.end);
    });
    reportUnclosed(log, LC_SINGLE_QUOTED,
                   "checkSingleQuotes(): there is an opening single quotes without closing pair.");
}

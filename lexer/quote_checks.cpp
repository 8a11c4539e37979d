// The quoted literal checks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "buffer_cursor.h"

namespace {

// A literal's rules, given its opening and closing quotes.
using LiteralRules = void (*)(char* open, char* close);

bool isOneOf(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

bool isAcceptedBefore(char c)
{
    return isOneOf(c, "\t ({");
}

[[noreturn]] void reportAt(char* at, const char* message)
{
    srcContext.cursor = at;
    abortApp(message);
}

// The next backslash from `from` on that stands before `close`, or null.
char* findBackslash(char* from, char* close)
{
    if (from >= close)
        return nullptr;
    return static_cast<char*>(std::memchr(from, '\\', static_cast<size_t>(close - from)));
}

void applyDoubleQuotedRules(char* open, char* close)
{
    if (close - open == 1)
        abortApp("checkDoubleQuotes(): There is an empty double-quoted string. It is not allowed "
                 "to define a string without any content.");
    // Each backslash is looked at again as a possible escape, so "\\\\" is refused.
    for (char* slash = findBackslash(open + 1, close); slash != nullptr;
         slash = findBackslash(slash + 1, close)) {
        if (!isOneOf(slash[1], "\"nt")) {
            srcContext.cursor = slash;
            abortApp("checkDoubleQuotes(): There is a double-quoted string containing an invalid "
                     "escaped character (ASCII-code: %d). It is allowed only \"\\n\", \"\\t\" and "
                     "\"\\\"\" escape sequences in the string.",
                     static_cast<int>(static_cast<unsigned char>(slash[1])));
        }
    }
    if (open == srcContext.buffer)
        reportAt(open, "checkDoubleQuotes(): There is a double-quoted string having non suitable "
                       "position in the source file.");
    if (!isAcceptedBefore(open[-1]))
        reportAt(open, "checkDoubleQuotes(): There is an invalid character before double-quoted "
                       "string. It is allowed only '(', '{', ' ' and '\\t' just before opening "
                       "quotes.");
    if (!isOneOf(close[1], ",);} \n"))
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
    if (span == 3 && !isOneOf(open[2], "'0\\nrt"))
        reportAt(open, "checkSingleQuotes(): there is a single quoted string containing an invalid "
                       "escaped character.");
    if (open == srcContext.buffer)
        reportAt(open, "checkSingleQuotes(): There is a single-quoted string having non suitable "
                       "position in the source file.");
    if (!isAcceptedBefore(open[-1]))
        reportAt(open, "checkSingleQuotes(): There is an invalid character before single-quoted "
                       "string. It is allowed only '(', '{', ' ' and '\\t' just before opening "
                       "quotes.");
    if (!isOneOf(close[1], ",);} :"))
        abortApp("checkSingleQuotes(): There is an invalid character after single-quoted string. "
                 "It is allowed only ',', ')', ';', '}', ' ' and ':' right after closing quotes.");
}

// One pass: every closed literal of the kind is judged at its closing quote,
// and one still open at the end is reported at its opening quote.
void checkLiterals(int32_t kind, LiteralRules applyRules, const char* unclosedMessage)
{
    bcRewind();
    for (; *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePosInline();
        if (srcContext.langCons == kind && srcContext.consEnd != nullptr)
            applyRules(srcContext.consStart, srcContext.consEnd);
    }
    if (srcContext.langCons == kind && srcContext.consEnd == nullptr)
        reportAt(srcContext.consStart, unclosedMessage);
    bcRewind();
}

}  // namespace

void checkDoubleQuotes()
{
    checkLiterals(LC_DOUBLE_QUOTED, applyDoubleQuotedRules,
                  "checkDoubleQuotes(): There is an opening double quotes without closing pair.");
}

void checkSingleQuotes()
{
    checkLiterals(LC_SINGLE_QUOTED, applySingleQuotedRules,
                  "checkSingleQuotes(): there is an opening single quotes without closing pair.");
}

// The quoted literal checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cursor_blocks.h"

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

// Besides the cursor's, checkDoubleQuotes watches the backslashes inside
// double-quoted literals, whose escapes it judges on the way.
BcStateMasks backslashInDoubleQuoted(const BcBlock& block)
{
    return {0, 0, 0, block.backslash, 0};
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

// A literal still open at the end of the pass is reported at its opening quote.
void reportUnclosed(int32_t kind, const char* message)
{
    if (srcContext.langCons == kind && srcContext.consEnd == nullptr)
        reportAt(srcContext.consStart, message);
    bcRewind();
}

}  // namespace

// Every closed literal is judged at its closing quote.
void checkDoubleQuotes()
{
    char* badEscape = nullptr;
    bcWalkBlocks(backslashInDoubleQuoted, [&badEscape](const BcState& state, unsigned char c) {
        if (state.langCons != LC_DOUBLE_QUOTED)
            return;
        if (c == '\\') {
            // Each backslash is an escape of its own, so "\\\\" is refused.
            if (badEscape == nullptr && !isOneOf(state.cursor[1], kDoubleQuotedEscapes))
                badEscape = state.cursor;
        } else if (state.consEnd != nullptr) {
            bcStoreState(state);
            applyDoubleQuotedRules(state.consStart, state.consEnd, badEscape);
        }
    });
    reportUnclosed(LC_DOUBLE_QUOTED,
                   "checkDoubleQuotes(): There is an opening double quotes without closing pair.");
}

void checkSingleQuotes()
{
    bcWalkBlocks(bcWatchNothing, [](const BcState& state, unsigned char) {
        if (state.consEnd != nullptr && state.langCons == LC_SINGLE_QUOTED) {
            bcStoreState(state);
            applySingleQuotedRules(state.consStart, state.consEnd);
        }
    });
    reportUnclosed(LC_SINGLE_QUOTED,
                   "checkSingleQuotes(): there is an opening single quotes without closing pair.");
}

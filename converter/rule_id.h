// The rules a problem can break, by id: one per row of the table of rules, in its order.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RuleId : uint8_t {
    invalidCharacter,
    backslashInCode,
    trailingBlank,
    doubleSpace,
    doubleQuotedEscape,
    emptyDoubleQuoted,
    doubleQuotedAtStart,
    beforeDoubleQuoted,
    afterDoubleQuoted,
    unclosedDoubleQuoted,
    emptySingleQuoted,
    singleQuotedNonPrintable,
    singleQuotedTooLong,
    singleQuotedTwoCharacters,
    singleQuotedEscape,
    singleQuotedAtStart,
    beforeSingleQuoted,
    afterSingleQuoted,
    unclosedSingleQuoted,
    commentEndsEarly,
    commentSplicesLine,
    emptyFile,
    textModeBytes,
    fileTooLarge,
    runOverwritesSource,
    unreadableFile,
    none,  // a message of no rule
};

inline constexpr size_t kRuleCount = static_cast<size_t>(RuleId::none);

constexpr size_t indexOf(RuleId rule)
{
    return static_cast<size_t>(rule);
}

// The messages of the rules, written once: what the checks, the rewriting passes and the
// loader raise by a rule's id, and what every report of the rule says.
#pragma once

#include <cstddef>

#include "message_format.h"
#include "rule_id.h"

// Keeps the wording of the rules' messages in one table made at compile time, with a row for each
// RuleId in the order of the ids. A RuleMessage names a rule and which of its two texts is meant,
// and ruleFormat turns that into the format by using the id as the row's index, with no search.
// That works only while rows and ids run in step, so a static_assert stops the build when they
// don't.
struct RuleFormats {
    RuleId rule;
    Format text;         // empty for a rule that no check raises
    Format second = "";  // a second message of the same rule, or empty
};

// A new rule needs its id and its row at the same position. Neighbouring literals join with
// nothing between them, so each piece carries its own space at the break. The placeholders set the
// order of the arguments: both texts of runOverwritesSource take a path, a number and a path, so a
// caller can switch between them with the same arguments.
inline constexpr RuleFormats kRuleFormats[] = {
    {RuleId::invalidCharacter,
     "checkNonPrintChars(): There is an invalid character in input file. It is allowed "
     "only spaces, horizontal tabulations, newlines and visible printable ASCII "
     "characters in the source code."},
    {RuleId::backslashInCode,
     "checkEscapedChars(): There is an escaped character outside of a comment or "
     "string. Backslashes can be used for escaping only in comments and strings."},
    {RuleId::trailingBlank,
     "checkExcessSpaces(): There is an redundant space character in the end of line."},
    {RuleId::doubleSpace,
     "checkExcessSpaces(): There is two consecutive spaces in the code."},
    {RuleId::doubleQuotedEscape,
     "checkDoubleQuotes(): There is a double-quoted string containing an invalid "
     "escaped character (ASCII-code: %d). It is allowed only \"\\n\", \"\\t\" and "
     "\"\\\"\" escape sequences in the string."},
    {RuleId::emptyDoubleQuoted,
     "checkDoubleQuotes(): There is an empty double-quoted string. It is not allowed to "
     "define a string without any content."},
    {RuleId::doubleQuotedAtStart,
     "checkDoubleQuotes(): There is a double-quoted string having non suitable position "
     "in the source file."},
    {RuleId::beforeDoubleQuoted,
     "checkDoubleQuotes(): There is an invalid character before double-quoted string. "
     "It is allowed only '(', '{', ' ' and '\\t' just before opening quotes."},
    {RuleId::afterDoubleQuoted,
     "checkDoubleQuotes(): There is an invalid character after double-quoted string. "
     "It is allowed only ',', ')', ';', '}', ' ' and '\\n' right after closing quotes."},
    {RuleId::unclosedDoubleQuoted,
     "checkDoubleQuotes(): There is an opening double quotes without closing pair."},
    {RuleId::emptySingleQuoted,
     "checkSingleQuotes(): there is an empty single quoted string."},
    {RuleId::singleQuotedNonPrintable,
     "checkSingleQuotes(): there is a single quoted string containing a non-printable "
     "character."},
    {RuleId::singleQuotedTooLong,
     "checkSingleQuotes(): there is a single quoted string containing too many "
     "characters."},
    {RuleId::singleQuotedTwoCharacters,
     "checkSingleQuotes(): there is a single quoted string containing two invalid "
     "characters."},
    {RuleId::singleQuotedEscape,
     "checkSingleQuotes(): there is a single quoted string containing an invalid "
     "escaped character."},
    {RuleId::singleQuotedAtStart,
     "checkSingleQuotes(): There is a single-quoted string having non suitable "
     "position in the source file."},
    {RuleId::beforeSingleQuoted,
     "checkSingleQuotes(): There is an invalid character before single-quoted string. "
     "It is allowed only '(', '{', ' ' and '\\t' just before opening quotes."},
    {RuleId::afterSingleQuoted,
     "checkSingleQuotes(): There is an invalid character after single-quoted string. "
     "It is allowed only ',', ')', ';', '}', ' ' and ':' right after closing quotes."},
    {RuleId::unclosedSingleQuoted,
     "checkSingleQuotes(): there is an opening single quotes without closing pair."},
    {RuleId::commentEndsEarly,
     "convertLineComments(): There is a line comment whose text would end its block "
     "comment early. A line comment may not hold \"*/\", and a line continuing a "
     "comment block may not start with three slashes."},
    {RuleId::commentSplicesLine,
     "convertLineComments(): There is a line comment ending with a backslash, which "
     "splices the next line into the comment. As a block comment it would bring that "
     "line to life."},
    {RuleId::emptyFile,
     "readSrcFile(): can't allocate dynamic memory (%d bytes) for the buffer."},
    {RuleId::textModeBytes,
     "readSrcFile(): can't copy content of the source file into the buffer."},
    {RuleId::fileTooLarge,
     "readSrcFile(): the source file is too large (%s bytes); at most %d bytes can be "
     "converted."},
    {RuleId::runOverwritesSource,
     "writeModFile(): the destination path (%s) was written in this run from source "
     "file #%d (%s); it is not overwritten.",
     "writeModFile(): the destination path (%s) is source file #%d (%s) of this "
     "run; it is not overwritten."},
    {RuleId::unreadableFile,
     ""},
};

// Compares each row's id with its position. If rows 3 and 4 were swapped, the row at 3 would hold
// id 4 and the check would fail there.
consteval bool formatsInOrderOfIds()
{
    size_t i = 0;
    for (const RuleFormats& formats : kRuleFormats)
        if (indexOf(formats.rule) != i++)
            return false;
    // Catches rows missing at the end, which the loop can't see: with 26 rules and 25 rows in
    // order, each row matches but i stops at 25.
    return i == kRuleCount;
}
static_assert(formatsInOrderOfIds(), "one message row per rule, in the order of the ids");

// A rule's message: its first, or the second of a rule of two.
struct RuleMessage {
    // Not explicit, so a bare RuleId can be passed where a RuleMessage is wanted and means the
    // first text; {RuleId::runOverwritesSource, true} asks for the second.
    constexpr RuleMessage(RuleId id, bool secondOfTwo = false) : rule(id), second(secondOfTwo) {}
    RuleId rule;
    bool second;
};

// The id must be that of a real rule: RuleId::none equals the number of rows, so it would index
// one past the last. Asking for the second text of a rule that has just one gives the empty
// format, as does the first text of unreadableFile.
constexpr Format ruleFormat(RuleMessage message)
{
    const RuleFormats& formats = kRuleFormats[indexOf(message.rule)];
    return message.second ? formats.second : formats.text;
}

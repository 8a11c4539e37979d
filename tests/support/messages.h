// The exact text of every message a broken rule reports, written out once by hand: the
// unit tests compare the program's reports with these, and tests/docs/doc_messages.py
// holds the README's table of rules and the manual against them. Each row is one message
// template; a rule name and a code per row can join it here.
#pragma once

#include <string>


namespace pinned {

inline const std::string kInvalidChar =
    "checkNonPrintChars(): There is an invalid character in input file. It is allowed only spaces, "
    "horizontal tabulations, newlines and visible printable ASCII characters in the source code.";
inline const std::string kBackslash =
    "checkEscapedChars(): There is an escaped character outside of a comment or string. "
    "Backslashes can be used for escaping only in comments and strings.";
inline const std::string kTrailingBlank =
    "checkExcessSpaces(): There is an redundant space character in the end of line.";
inline const std::string kTwoSpaces =
    "checkExcessSpaces(): There is two consecutive spaces in the code.";

inline const std::string kEmptyDouble =
    "checkDoubleQuotes(): There is an empty double-quoted string. It is not allowed to define a "
    "string without any content.";
// %d: the code of the character after the backslash.
inline const std::string kBadDoubleEscape =
    "checkDoubleQuotes(): There is a double-quoted string containing an invalid escaped "
    "character (ASCII-code: %d). It is allowed only \"\\n\", \"\\t\" and \"\\\"\" escape "
    "sequences in the string.";
inline const std::string kDoubleFirst =
    "checkDoubleQuotes(): There is a double-quoted string having non suitable position in the "
    "source file.";
inline const std::string kBeforeDouble =
    "checkDoubleQuotes(): There is an invalid character before double-quoted string. It is "
    "allowed only '(', '{', ' ' and '\\t' just before opening quotes.";
inline const std::string kAfterDouble =
    "checkDoubleQuotes(): There is an invalid character after double-quoted string. It is "
    "allowed only ',', ')', ';', '}', ' ' and '\\n' right after closing quotes.";
inline const std::string kUnclosedDouble =
    "checkDoubleQuotes(): There is an opening double quotes without closing pair.";

inline const std::string kEmptySingle =
    "checkSingleQuotes(): there is an empty single quoted string.";
inline const std::string kNonPrintableSingle =
    "checkSingleQuotes(): there is a single quoted string containing a non-printable character.";
inline const std::string kTooLongSingle =
    "checkSingleQuotes(): there is a single quoted string containing too many characters.";
inline const std::string kTwoCharsSingle =
    "checkSingleQuotes(): there is a single quoted string containing two invalid characters.";
inline const std::string kBadSingleEscape =
    "checkSingleQuotes(): there is a single quoted string containing an invalid escaped "
    "character.";
inline const std::string kSingleFirst =
    "checkSingleQuotes(): There is a single-quoted string having non suitable position in the "
    "source file.";
inline const std::string kBeforeSingle =
    "checkSingleQuotes(): There is an invalid character before single-quoted string. It is "
    "allowed only '(', '{', ' ' and '\\t' just before opening quotes.";
inline const std::string kAfterSingle =
    "checkSingleQuotes(): There is an invalid character after single-quoted string. It is "
    "allowed only ',', ')', ';', '}', ' ' and ':' right after closing quotes.";
inline const std::string kUnclosedSingle =
    "checkSingleQuotes(): there is an opening single quotes without closing pair.";

inline const std::string kEarlyEnd =
    "convertLineComments(): There is a line comment whose text would end its block comment "
    "early. A line comment may not hold \"*/\", and a line continuing a comment block may not "
    "start with three slashes.";
inline const std::string kSplice =
    "convertLineComments(): There is a line comment ending with a backslash, which splices the "
    "next line into the comment. As a block comment it would bring that line to life.";

// One row per message template of a rule: the place for more columns of a rule, such as
// a name and a code.
struct RuleMessage {
    const std::string* text;
};

// The messages of the rules, in the order the pipeline judges them: the README's table of
// rules and the manual's RULES list each of them.
inline const RuleMessage kRuleMessages[] = {
    {&kInvalidChar},       {&kBackslash},      {&kTrailingBlank}, {&kTwoSpaces},
    {&kEmptyDouble},       {&kBadDoubleEscape}, {&kDoubleFirst},  {&kBeforeDouble},
    {&kAfterDouble},       {&kUnclosedDouble}, {&kEmptySingle},   {&kNonPrintableSingle},
    {&kTooLongSingle},     {&kTwoCharsSingle}, {&kBadSingleEscape}, {&kSingleFirst},
    {&kBeforeSingle},      {&kAfterSingle},    {&kUnclosedSingle}, {&kEarlyEnd},
    {&kSplice},
};

// The format with its %d filled by the number.
inline std::string filled(const std::string& format, int number)
{
    std::string text = format;
    text.replace(text.find("%d"), 2, std::to_string(number));
    return text;
}

}  // namespace pinned

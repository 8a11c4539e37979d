// The rules, in the order of the checks that report them.
#include "rules.h"

#include <cstring>

// Holds the rules in one table and finds a rule by the message format that raises it. A rule's
// position is its identity elsewhere: the report counts problems by it and writes it as the sarif
// ruleIndex, while the startSarif list follows the same order. The format serves as a lookup key,
// so its text must equal the one passed when the problem is raised, placeholders and odd wording
// included; changing one side alone leaves the problem without a rule. The name, code and
// description go into reports, so rewording them changes what readers of those reports see.
const std::vector<Rule> kRules = {
    {"invalid-character", "Q101",
     "checkNonPrintChars(): There is an invalid character in input file. It is allowed only "
     "spaces, horizontal tabulations, newlines and visible printable ASCII characters in the "
     "source code.",
     "Only tab, line feed and the characters 32 to 126 may stand in a source."},
    {"backslash-in-code", "Q102",
     "checkEscapedChars(): There is an escaped character outside of a comment or string. "
     "Backslashes can be used for escaping only in comments and strings.",
     "A backslash may stand only in a comment or a literal."},
    {"trailing-blank", "Q103",
     "checkExcessSpaces(): There is an redundant space character in the end of line.",
     "No blank may stand before a line end outside literals."},
    {"double-space", "Q104", "checkExcessSpaces(): There is two consecutive spaces in the code.",
     "No two spaces in a row outside literals."},
    {"double-quoted-escape", "Q201",
     "checkDoubleQuotes(): There is a double-quoted string containing an invalid escaped "
     "character (ASCII-code: %d). It is allowed only \"\\n\", \"\\t\" and \"\\\"\" escape "
     "sequences in the string.",
     "A double-quoted literal may hold only the escapes \\n, \\t and \\\"."},
    {"empty-double-quoted", "Q202",
     "checkDoubleQuotes(): There is an empty double-quoted string. It is not allowed to define "
     "a string without any content.",
     "A double-quoted literal may not be empty."},
    {"double-quoted-at-start", "Q203",
     "checkDoubleQuotes(): There is a double-quoted string having non suitable position in the "
     "source file.",
     "A double-quoted literal may not open the file."},
    {"before-double-quoted", "Q204",
     "checkDoubleQuotes(): There is an invalid character before double-quoted string. It is "
     "allowed only '(', '{', ' ' and '\\t' just before opening quotes.",
     "Only (, {, a space or a tab may stand before a double-quoted literal."},
    {"after-double-quoted", "Q205",
     "checkDoubleQuotes(): There is an invalid character after double-quoted string. It is "
     "allowed only ',', ')', ';', '}', ' ' and '\\n' right after closing quotes.",
     "Only a comma, ), ;, }, a space or a line end may follow a double-quoted literal."},
    {"unclosed-double-quoted", "Q206",
     "checkDoubleQuotes(): There is an opening double quotes without closing pair.",
     "Every double-quoted literal must close."},
    {"empty-single-quoted", "Q211", "checkSingleQuotes(): there is an empty single quoted string.",
     "A single-quoted literal may not be empty."},
    {"single-quoted-non-printable", "Q212",
     "checkSingleQuotes(): there is a single quoted string containing a non-printable "
     "character.",
     "A single-quoted literal may not hold a control character."},
    {"single-quoted-too-long", "Q213",
     "checkSingleQuotes(): there is a single quoted string containing too many characters.",
     "A single-quoted literal holds one character or one escape."},
    {"single-quoted-two-characters", "Q214",
     "checkSingleQuotes(): there is a single quoted string containing two invalid characters.",
     "A single-quoted literal of two characters must be an escape."},
    {"single-quoted-escape", "Q215",
     "checkSingleQuotes(): there is a single quoted string containing an invalid escaped "
     "character.",
     "A single-quoted literal may hold only the escapes \\', \\0, \\\\, \\n, \\r and \\t."},
    {"single-quoted-at-start", "Q216",
     "checkSingleQuotes(): There is a single-quoted string having non suitable position in the "
     "source file.",
     "A single-quoted literal may not open the file."},
    {"before-single-quoted", "Q217",
     "checkSingleQuotes(): There is an invalid character before single-quoted string. It is "
     "allowed only '(', '{', ' ' and '\\t' just before opening quotes.",
     "Only (, {, a space or a tab may stand before a single-quoted literal."},
    {"after-single-quoted", "Q218",
     "checkSingleQuotes(): There is an invalid character after single-quoted string. It is "
     "allowed only ',', ')', ';', '}', ' ' and ':' right after closing quotes.",
     "Only a comma, ), ;, }, a space or a colon may follow a single-quoted literal."},
    {"unclosed-single-quoted", "Q219",
     "checkSingleQuotes(): there is an opening single quotes without closing pair.",
     "Every single-quoted literal must close."},
    {"comment-ends-early", "Q301",
     "convertLineComments(): There is a line comment whose text would end its block comment "
     "early. A line comment may not hold \"*/\", and a line continuing a comment block may not "
     "start with three slashes.",
     "A line comment must not end the block comment it becomes."},
    {"comment-splices-line", "Q302",
     "convertLineComments(): There is a line comment ending with a backslash, which splices the "
     "next line into the comment. As a block comment it would bring that line to life.",
     "A line comment may not end with a backslash."},
    {"empty-file", "Q401", "readSrcFile(): can't allocate dynamic memory (%d bytes) for the buffer.",
     "A source may not be empty."},
    {"text-mode-bytes", "Q402",
     "readSrcFile(): can't copy content of the source file into the buffer.",
     "A source may not hold the bytes that a text-mode read drops: CR LF line ends, a Ctrl-Z."},
    {"file-too-large", "Q403",
     "readSrcFile(): the source file is too large (%s bytes); at most %d bytes can be converted.",
     "A source must fit the conversion's buffer."},
    // The write step's refusal of a destination that an earlier file of the run wrote, or
    // that is another source of the run.
    {"run-overwrites-source", "Q501",
     "writeModFile(): the destination path (%s) was written in this run from source file #%d "
     "(%s); it is not overwritten.",
     "A file's destination may not be another source of the run, or the destination of an "
     "earlier file.",
     "writeModFile(): the destination path (%s) is source file #%d (%s) of this run; it is not "
     "overwritten."},
};

// Takes the format itself, not the finished message: a text where %d has already been replaced by
// a number equals no entry. Both formats raised by refuseWritingOverRunFiles lead to the last
// entry, index 24, the first through `format` and the second through `otherFormat`, so the two
// refusals share code Q501 and one count. The search runs from the top and stops at the first
// match, so if two entries held the same format, the later one would never be found. `format` must
// not be null, since it goes straight to strcmp.
size_t ruleOfFormat(const char* format)
{
    // The texts are compared rather than the pointers, because equal literals in different source
    // files need not share an address. The comparison is exact, so "There is" and "there is"
    // differ, and both spellings occur in the table. otherFormat is tested for null before it is
    // compared, as entries that leave it out get null by default. A lookup walks the table in
    // order, which stays cheap with 25 entries.
    for (size_t i = 0; i < kRules.size(); ++i)
        if (std::strcmp(kRules[i].format, format) == 0 ||
            (kRules[i].otherFormat != nullptr && std::strcmp(kRules[i].otherFormat, format) == 0))
            return i;
    // No entry matched. The value is the largest size_t, far outside the table, so callers must
    // compare with kNoRule before they use the result as an index, as reportProblems does before
    // it counts.
    return kNoRule;
}

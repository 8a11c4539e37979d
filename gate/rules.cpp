// The rules, in the order of the checks that report them; the code of a file that could not
// be read comes last, so that the rules of content keep their places in the SARIF log.
#include "rules.h"

#include <cctype>
#include <cstring>

// Holds the rules as rows of one table and answers lookups into it by id, by code or by name. A
// rule is handed around as its row number, so the report writers take its code and texts by plain
// indexing. The order of the rows therefore carries meaning: it must follow the ids, which a check
// at compile time enforces, and the row with ofContent false must come after the others. The
// number of rows must equal kRuleCount, because std::to_array makes an array of exactly the rows
// written, and an array of another size does not convert.
constexpr std::array<Rule, kRuleCount> kRules = std::to_array<Rule>({
    {.id = RuleId::invalidCharacter,
     .name = "invalid-character",
     .code = "Q101",
     .description = "Only tab, line feed and the characters 32 to 126 may stand in a source.",
     .pass = RulePass::invalidChars,
     .refuses = "Every byte but a tab, a line feed and the characters from space to tilde (32 to "
                "126), in code, comments and literals alike: a carriage return, another control "
                "character, a NUL byte, delete, and every byte above 127, so UTF-8 text, a byte "
                "order mark and UTF-16 too. The conversion reads the text as ASCII, one byte a "
                "character, and carries every byte over as it is; it could not tell where such "
                "a byte begins or ends a character.",
     .refused = "puts(\"caf\xc3\xa9\");\n",
     .accepted = "puts(\"cafe\");\n",
     .remedy = "keep to ASCII; quillet --fix mends a carriage return before a line end, a byte "
               "order mark and a last Ctrl-Z"},
    {.id = RuleId::backslashInCode,
     .name = "backslash-in-code",
     .code = "Q102",
     .description = "A backslash may stand only in a comment or a literal.",
     .pass = RulePass::backslashes,
     .refuses = "A backslash in code, outside comments and literals: most often a line "
                "continuation that carries a macro over several lines. The conversion reads the "
                "text line by line as it stands, while the compiler joins the lines first, so a "
                "comment or a literal on a continued line would not be the one the conversion "
                "rewrites.",
     .refused = "#define TWICE(x) \\\n\t((x) * 2)\n",
     .accepted = "#define TWICE(x) ((x) * 2)\n",
     .remedy = "join the continued lines into one, or write a function instead of the macro"},
    {.id = RuleId::trailingBlank,
     .name = "trailing-blank",
     .code = "Q103",
     .description = "No blank may stand before a line end outside literals.",
     .pass = RulePass::blanks,
     .refuses = "A space or a tab right before a line end, in code and in comments. The "
                "conversion carries blanks over as they are, into the block comments that line "
                "comments become too, where nobody sees them.",
     .refused = "int a; \n",
     .accepted = "int a;\n",
     .mended = true,
     .remedy = "delete the blanks at the end of the line"},
    {.id = RuleId::doubleSpace,
     .name = "double-space",
     .code = "Q104",
     .description = "No two spaces in a row outside literals.",
     .pass = RulePass::blanks,
     .refuses = "Two spaces in a row outside literals, in code and in comments, so lines are "
                "indented with tabs. The conversion joins a group of line comments by their "
                "indentation, character for character, and keeps every blank as it is.",
     .refused = "int  b;\n",
     .accepted = "int b;\n",
     .mended = true,
     .remedy = "indent with tabs, and put one space between words"},
    {.id = RuleId::doubleQuotedEscape,
     .name = "double-quoted-escape",
     .code = "Q201",
     .description = "A double-quoted literal may hold only the escapes \\n, \\t and \\\".",
     .pass = RulePass::doubleQuoted,
     .refuses = "A backslash in a double-quoted literal followed by anything but n, t or a "
                "double quote: \\r, \\\\, \\0, a hexadecimal or octal escape, or a backslash "
                "that goes on to the next line. The conversion wraps the literal as "
                "_T(literal) and carries its text as it is; only these three escapes mean the "
                "same to every reader of the converted text.",
     .refused = "puts(\"done\\r\\n\");\n",
     .accepted = "puts(\"done\\n\");\n",
     .remedy = "keep to \\n, \\t and \\\" in a double-quoted literal; a single-quoted literal "
               "may hold \\r, \\0 or \\\\"},
    {.id = RuleId::emptyDoubleQuoted,
     .name = "empty-double-quoted",
     .code = "Q202",
     .description = "A double-quoted literal may not be empty.",
     .pass = RulePass::doubleQuoted,
     .refuses = "A double-quoted literal with nothing between its quotes. The conversion would "
                "wrap it as _T(\"\"), a literal without content, which the rules do not let "
                "through.",
     .refused = "strcpy(name, \"\");\n",
     .accepted = "name[0] = '\\0';\n",
     .remedy = "write the empty text another way, such as a terminating '\\0'"},
    {.id = RuleId::doubleQuotedAtStart,
     .name = "double-quoted-at-start",
     .code = "Q203",
     .description = "A double-quoted literal may not open the file.",
     .pass = RulePass::doubleQuoted,
     .refuses = "A double-quoted literal as the very first character of the file. A literal is "
                "judged by the character before it, and here there is none.",
     .refused = "\"usage\",\n",
     .accepted = "\t\"usage\",\n",
     .remedy = "put something before the literal, such as a comment line or a tab"},
    {.id = RuleId::beforeDoubleQuoted,
     .name = "before-double-quoted",
     .code = "Q204",
     .description = "Only (, {, a space or a tab may stand before a double-quoted literal.",
     .pass = RulePass::doubleQuoted,
     .refuses = "A double-quoted literal right after any character but an opening parenthesis, "
                "an opening brace, a space or a tab: after =, a letter (a prefix such as L or "
                "u8), another literal, or at the start of a line. The conversion puts _T( right "
                "before the opening quote, which must then stand where a call can.",
     .refused = "name=\"quillet\";\n",
     .accepted = "name = \"quillet\";\n",
     .remedy = "put a space before the opening quote"},
    {.id = RuleId::afterDoubleQuoted,
     .name = "after-double-quoted",
     .code = "Q205",
     .description = "Only a comma, ), ;, }, a space or a line end may follow a double-quoted "
                    "literal.",
     .pass = RulePass::doubleQuoted,
     .refuses = "A double-quoted literal followed by any character but a comma, a closing "
                "parenthesis, a semicolon, a closing brace, a space or a line end. The "
                "conversion puts ) right after the closing quote, which must then end the "
                "wrapped literal where nothing else is glued to it.",
     .refused = "f(\"a\"+b);\n",
     .accepted = "f(\"a\" + b);\n",
     .remedy = "put a space after the closing quote"},
    {.id = RuleId::unclosedDoubleQuoted,
     .name = "unclosed-double-quoted",
     .code = "Q206",
     .description = "Every double-quoted literal must close.",
     .pass = RulePass::doubleQuoted,
     .refuses = "A double quote that opens a literal that never closes. The conversion would "
                "not know where to close the _T( that wraps it.",
     .refused = "f(\"a);\n",
     .accepted = "f(\"a\");\n",
     .remedy = "close the literal on its line"},
    {.id = RuleId::emptySingleQuoted,
     .name = "empty-single-quoted",
     .code = "Q211",
     .description = "A single-quoted literal may not be empty.",
     .pass = RulePass::singleQuoted,
     .refuses = "Two single quotes with nothing between them, which is no character. The "
                "conversion would wrap it as _T('').",
     .refused = "c = '';\n",
     .accepted = "c = '\\0';\n",
     .remedy = "write the character the literal stands for, such as '\\0'"},
    {.id = RuleId::singleQuotedNonPrintable,
     .name = "single-quoted-non-printable",
     .code = "Q212",
     .description = "A single-quoted literal may not hold a control character.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted literal whose one character is a tab, a line feed or another "
                "control character. The conversion carries it as it is, where nobody sees what "
                "it holds.",
     .refused = "c = '\t';\n",
     .accepted = "c = '\\t';\n",
     .remedy = "write the character as an escape, such as '\\t'"},
    {.id = RuleId::singleQuotedTooLong,
     .name = "single-quoted-too-long",
     .code = "Q213",
     .description = "A single-quoted literal holds one character or one escape.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted literal of more than two characters: a multi-character "
                "constant such as 'RIFF', or an escape longer than two, such as '\\x1b'. Its "
                "value is the compiler's own choice, and the conversion wraps one character "
                "only.",
     .refused = "tag = 'RIFF';\n",
     .accepted = "tag = 0x52494646;\n",
     .remedy = "write the value as a number, or one character at a time"},
    {.id = RuleId::singleQuotedTwoCharacters,
     .name = "single-quoted-two-characters",
     .code = "Q214",
     .description = "A single-quoted literal of two characters must be an escape.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted literal of two characters that do not begin with a backslash, "
                "most often a slash typed for a backslash. Two characters stand for one only "
                "as an escape.",
     .refused = "c = '/n';\n",
     .accepted = "c = '\\n';\n",
     .remedy = "make it one character, or an escape that begins with a backslash"},
    {.id = RuleId::singleQuotedEscape,
     .name = "single-quoted-escape",
     .code = "Q215",
     .description = "A single-quoted literal may hold only the escapes \\', \\0, \\\\, \\n, \\r "
                    "and \\t.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted escape other than \\', \\0, \\\\, \\n, \\r and \\t, such as "
                "\\a, \\\" or \\e. The conversion carries the literal as it is; only these "
                "escapes mean the same to every reader of the converted text.",
     .refused = "c = '\\\"';\n",
     .accepted = "c = '\"';\n",
     .remedy = "keep to \\', \\0, \\\\, \\n, \\r and \\t, or write the character's number"},
    {.id = RuleId::singleQuotedAtStart,
     .name = "single-quoted-at-start",
     .code = "Q216",
     .description = "A single-quoted literal may not open the file.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted literal as the very first character of the file. A literal is "
                "judged by the character before it, and here there is none.",
     .refused = "'a', 'b',\n",
     .accepted = "\t'a', 'b',\n",
     .remedy = "put something before the literal, such as a comment line or a tab"},
    {.id = RuleId::beforeSingleQuoted,
     .name = "before-single-quoted",
     .code = "Q217",
     .description = "Only (, {, a space or a tab may stand before a single-quoted literal.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted literal right after any character but an opening parenthesis, "
                "an opening brace, a space or a tab: after =, a letter (a prefix such as L or "
                "u), or at the start of a line. The conversion puts _T( right before the "
                "opening quote, which must then stand where a call can.",
     .refused = "c='a';\n",
     .accepted = "c = 'a';\n",
     .remedy = "put a space before the opening quote"},
    {.id = RuleId::afterSingleQuoted,
     .name = "after-single-quoted",
     .code = "Q218",
     .description = "Only a comma, ), ;, }, a space or a colon may follow a single-quoted "
                    "literal.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single-quoted literal followed by any character but a comma, a closing "
                "parenthesis, a semicolon, a closing brace, a space or a colon (as in a case "
                "label). The conversion puts ) right after the closing quote, which must then "
                "end the wrapped literal where nothing else is glued to it.",
     .refused = "f('a'+b);\n",
     .accepted = "f('a' + b);\n",
     .remedy = "put a space after the closing quote"},
    {.id = RuleId::unclosedSingleQuoted,
     .name = "unclosed-single-quoted",
     .code = "Q219",
     .description = "Every single-quoted literal must close.",
     .pass = RulePass::singleQuoted,
     .refuses = "A single quote that opens a literal that never closes on its line, as an "
                "apostrophe in code does. The conversion would not know where to close the _T( "
                "that wraps it.",
     .refused = "f('a);\n",
     .accepted = "f('a');\n",
     .remedy = "close the literal, or move the apostrophe into a comment"},
    {.id = RuleId::commentEndsEarly,
     .name = "comment-ends-early",
     .code = "Q301",
     .description = "A line comment must not end the block comment it becomes.",
     .pass = RulePass::lineComments,
     .refuses = "A line comment whose text holds */, or a later line of a group of line "
                "comments whose text begins with a slash. The conversion makes it a block "
                "comment, which that */ (or the \" */\" it would write for the slash) would end "
                "early, bringing the rest of the comment to life as code.",
     .refused = "x; // ends with */\n",
     .accepted = "x; // ends with * /\n",
     .remedy = "break the */ in the comment's text apart, as * /"},
    {.id = RuleId::commentSplicesLine,
     .name = "comment-splices-line",
     .code = "Q302",
     .description = "A line comment may not end with a backslash.",
     .pass = RulePass::lineComments,
     .refuses = "A line comment that ends with a backslash (or the trigraph ?""?/), which joins "
                "the next line to the comment, so that the compiler never sees it. The "
                "conversion makes it a block comment that ends on its own line, and the next "
                "line would then be compiled.",
     .refused = "n = 0; // in C:\\docs\\\nn++;\n",
     .accepted = "n = 0; // in C:\\docs\nn++;\n",
     .remedy = "end the comment with another character than a backslash"},
    {.id = RuleId::emptyFile,
     .name = "empty-file",
     .code = "Q401",
     .description = "A source may not be empty.",
     .pass = RulePass::loading,
     .refuses = "A source of no bytes. The conversion allocates its buffer by the file's size "
                "and refuses a buffer of none, which is why the message speaks of memory.",
     .example = "Refused: a file of no bytes. Accepted: a file that holds anything, such as a "
                "comment.",
     .remedy = "give the file some content, such as a comment, or leave it out of the run"},
    {.id = RuleId::textModeBytes,
     .name = "text-mode-bytes",
     .code = "Q402",
     .description = "A source may not hold the bytes that a text-mode read drops: CR LF line "
                    "ends, a Ctrl-Z.",
     .pass = RulePass::loading,
     .refuses = "CR LF line ends or a Ctrl-Z where the C library reads a source in text mode "
                "(Windows): the read gives fewer bytes than the file holds, CR LF becoming a line "
                "feed and a Ctrl-Z ending the text, and the conversion stops. So \"can't copy "
                "content of the source file into the buffer.\" means CR LF line ends or a Ctrl-Z. "
                "Elsewhere the carriage returns are problems of characters (Q101). quillet --fix "
                "FILE mends them.",
     .refused = "int a;\r\n",
     .accepted = "int a;\n",
     .mended = true,
     .remedy = "run quillet --fix FILE, which mends CR LF line ends and a last Ctrl-Z"},
    {.id = RuleId::fileTooLarge,
     .name = "file-too-large",
     .code = "Q403",
     .description = "A source must fit the conversion's buffer.",
     .pass = RulePass::loading,
     .refuses = "A source larger than the conversion's buffer can hold: it reads the whole file "
                "into a buffer of twice its size, whose size must fit 31 bits.",
     .example = "Refused: a source of more than 1073741823 bytes. Accepted: the same text in "
                "files below that size.",
     .remedy = "split the file into smaller ones"},
    // The write step's refusal of a destination that an earlier file of the run wrote, or
    // that is another source of the run.
    {.id = RuleId::runOverwritesSource,
     .name = "run-overwrites-source",
     .code = "Q501",
     .description = "A file's destination may not be another source of the run, or the "
                    "destination of an earlier file.",
     .pass = RulePass::writing,
     .refuses = "A run whose file's destination is another source of the run, or the "
                "destination of an earlier file: foo.cpp and foo.c together, or foo.c and "
                "foo.h, whose destination is foo.c too. The conversion writes each destination "
                "in turn and would lose a source before converting it, or one converted file "
                "under another. --check and --fix judge each file alone and never report it; a "
                "conversion and --diff do.",
     .example = "Refused: quillet foo.cpp foo.c. Accepted: quillet foo.cpp, with foo.c renamed "
                "or kept out of the run.",
     .remedy = "give each file a destination of its own, or convert such files in runs of "
               "their own"},
    {.id = RuleId::unreadableFile,
     .name = "unreadable-file",
     .code = "Q001",
     .description = "A file that could not be read at all: no rule of its content.",
     .pass = RulePass::loading,
     .refuses = "No text: the code of a file that could not be read (missing, a directory, no "
                "permission, a failed read). The message gives the reason; the file is not "
                "judged, and the run's status is 2.",
     .example = "Refused: quillet --check missing.c. Accepted: the path of a file that can be "
                "read.",
     .remedy = "check the path and the file's permissions",
     .ofContent = false},
});

// Compares each row's id with the row's own position and gives up at the first that differs. Being
// consteval, it runs only while compiling, and it can read the table there because kRules is
// constexpr. Example: with trailing-blank (row 2) and double-space (row 3) swapped, i = 2 would
// meet the id whose index is 3, and the result would be false. Only ids are compared, not codes,
// names or texts.
consteval bool rowsInOrderOfIds()
{
    // The loop takes in the last row as well, since unreadableFile is looked up by its id like the
    // rest. An id used twice is caught too: two rows cannot both stand at the one index of that
    // id, so at least one of them differs from its position.
    for (size_t i = 0; i < kRules.size(); ++i)
        if (indexOf(kRules[i].id) != i)
            return false;
    // Reached only when each row stands at the index of its id. It follows that no id is repeated
    // and that a lookup by id needs no search.
    return true;
}
// Stops the build on a row out of place, which would otherwise show only as a wrong code or text
// in a report: ruleRow and unreadableFileRule turn an id into a position without looking at the
// row they reach. A new rule's row goes where its id stands in RuleId, before the unreadable-file
// row, and kRuleCount has to agree. The rows after it move down by one, and with them the
// ruleIndex values in SARIF results, which are row numbers.
static_assert(rowsInOrderOfIds(), "row i of the table of rules is the rule of id i");

// Finds the row whose code or name is the given word, letter case aside, and returns its index, or
// kNoRule. q103 and Trailing-Blank both give 2. The whole word must match: hyphens count, and no
// blanks are trimmed from its ends. The word must point to a text that ends in a NUL, as it is
// read without a null test. An empty word finds nothing, since no code or name in the table is
// empty.
size_t ruleNamed(const char* word)
{
    // The standard library has no comparison of C strings that ignores case; strcasecmp belongs to
    // POSIX and _stricmp to Windows. This one needs neither length in advance: it walks the two
    // texts in step, and the first pair that differs settles the answer.
    const auto sameInAnyCase = [](const char* a, const char* b) {
        // Stops at the end of the shorter text, so neither pointer runs past its NUL. The casts
        // are needed because std::tolower takes an int that must be EOF or fit an unsigned char:
        // where char is signed, a byte e9 in the word would arrive as -23, for which the behaviour
        // is undefined. tolower follows the C locale in force, while the table's codes and names
        // hold only ASCII letters, digits and hyphens.
        for (; *a != '\0' && *b != '\0'; ++a, ++b)
            if (std::tolower(static_cast<unsigned char>(*a)) !=
                std::tolower(static_cast<unsigned char>(*b)))
                return false;
        // The loop ends once either text is used up, so it is here that a shared beginning is told
        // from a full match. For the code Q103 and the word Q10, three pairs agree, then '3' is
        // compared with the NUL and the answer is false. The longer word Q1030 fails the same way
        // from the other side. Only two texts that end together compare equal.
        return *a == *b;
    };
    // One pass tries both the code and the name of a row before going on to the next. If two rows
    // shared a code or a name, the upper one would win and that word could not reach the other;
    // the check at compile time does not cover this, so new codes and names must be distinct, case
    // aside. The unreadable-file row is searched as well: q001 gives 25, the last index, and a
    // caller that wants only rules of content has to look at ofContent.
    for (size_t i = 0; i < kRules.size(); ++i)
        if (sameInAnyCase(kRules[i].code, word) || sameInAnyCase(kRules[i].name, word))
            return i;
    // kNoRule stands for no row, so a caller must test for it before indexing kRules with the
    // result, as ruleOf does with the index it gets from a message.
    return kNoRule;
}

// Gives the index that marks an unreadable file among the notifications of a run. The SARIF writer
// compares each notification's rule with it to choose the level error over note, and finishSarif
// writes executionSuccessful as false if one matches. The same index picks the single descriptor
// written under the driver's notifications, which is why such a notification refers to index 0
// there and not to 25.
size_t unreadableFileRule()
{
    // The index comes from the id and not from the table's size, so this lookup would survive a
    // move of the row. The SARIF log would not: startSarif skips this row in its list of rules,
    // while results give their row number as ruleIndex. With this row in front, trailing-blank
    // would be row 3 in its results but stand at position 2 in the written list.
    return indexOf(RuleId::unreadableFile);
}

// Leads from an id to its whole row in one step. The reference is to the constant table itself,
// which lasts as long as the program, so it may be kept. The rows do not all fill the same fields:
// emptyFile, fileTooLarge, runOverwritesSource and unreadableFile set example and leave out
// refused and accepted, and the other rows do the reverse, so code that shows a sample has to
// handle both.
const Rule& ruleRow(RuleId rule)
{
    // operator[] tests no range. The index is good for each id in the table because the check at
    // compile time has shown that the row of an id stands at that id's index.
    return kRules[indexOf(rule)];
}

// The exact text of every message quillet and quillet-lcmap report, written out once by
// hand, not taken from the code: the unit tests compare the program's reports with these,
// and tests/docs/doc_messages.py holds the README's table of rules and the manuals against
// them. The internal errors of bcLocatePos and abortApp are left to their own tests.
#pragma once

#include <string>


namespace pinned {

// Each text begins with the name of the function that reports it, and that prefix is part of what
// is compared. Renaming such a function in the program therefore means editing its texts here as
// well. The variables are `inline`, so all the test files that include this header share one
// object per message, and the addresses in kPinnedRows mean the same string everywhere.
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

// Adjacent literals are joined with nothing between them, so a piece that breaks between words
// must carry the space itself: "to define a " and "string" would otherwise give "astring".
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
// The doubled backslash puts a backslash and a `t` into the message, two printed characters and
// not a tab. Reducing it to one would change the text compared.
inline const std::string kBeforeDouble =
    "checkDoubleQuotes(): There is an invalid character before double-quoted string. It is "
    "allowed only '(', '{', ' ' and '\\t' just before opening quotes.";
// This list differs from kAfterSingle in one place: a line end may follow a double-quoted string,
// while a colon may follow a single-quoted one. The two are not interchangeable.
inline const std::string kAfterDouble =
    "checkDoubleQuotes(): There is an invalid character after double-quoted string. It is "
    "allowed only ',', ')', ';', '}', ' ' and '\\n' right after closing quotes.";
inline const std::string kUnclosedDouble =
    "checkDoubleQuotes(): There is an opening double quotes without closing pair.";

// Several single-quote messages start with a small "there" and others with "There". A comparison
// of whole strings sees the difference, so the case must stay as written.
inline const std::string kEmptySingle =
    "checkSingleQuotes(): there is an empty single quoted string.";
inline const std::string kNonPrintableSingle =
    "checkSingleQuotes(): there is a single quoted string containing a non-printable character.";
inline const std::string kTooLongSingle =
    "checkSingleQuotes(): there is a single quoted string containing too many characters.";
inline const std::string kTwoCharsSingle =
    "checkSingleQuotes(): there is a single quoted string containing two invalid characters.";
// Unlike kBadDoubleEscape this has no placeholder, so it is compared as it stands; passing it to
// filled() with a value would throw.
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

// The messages of the command line, the files and the memory: %d is a number, %s a path
// or a number too large for an int.
inline const std::string kNoInputFiles = "main(): no input files are specified.";
inline const std::string kSourcePathTooLong =
    "readSrcFile(): length of the source file's path is too long (%d characters).";
inline const std::string kNoDot = "readSrcFile(): there is no dot in source file's path.";
inline const std::string kDestPathTooLong =
    "readSrcFile(): length of the destination path is too long (%d characters).";
inline const std::string kOpenSource = "readSrcFile(): can't open the source file.";
inline const std::string kFindEnd = "readSrcFile(): can't find end of the source file.";
inline const std::string kSourceSize =
    "readSrcFile(): can't calculate the size of the source file.";
// Placeholders are filled by position, so the file's size comes first, as a string, and the limit
// second, as an int.
inline const std::string kTooLarge =
    "readSrcFile(): the source file is too large (%s bytes); at most %d bytes can be converted.";
inline const std::string kNoBufferMemory =
    "readSrcFile(): can't allocate dynamic memory (%d bytes) for the buffer.";
inline const std::string kCopySource =
    "readSrcFile(): can't copy content of the source file into the buffer.";
inline const std::string kNoLogMemory =
    "checkEscapedChars(): can't allocate dynamic memory for the constructs found.";
inline const std::string kNoCommentMemory =
    "convertLineComments(): can't allocate dynamic memory for the converted text.";
inline const std::string kNoWrapMemory =
    "wrapQuotedStrings(): can't allocate dynamic memory for the wrapped text.";
// Both placeholders are %s, so swapped arguments compile and give a wrong text: the destination
// goes first, the source second.
inline const std::string kDestIsSource =
    "writeModFile(): the destination path (%s) is another name of the source file (%s); the "
    "source is not overwritten.";
inline const std::string kOpenDest =
    "writeModFile(): can't open the destination path for writing (%s).";
inline const std::string kWriteDest =
    "writeModFile(): can't write the buffer to the destination path (%s).";
// The write step's refusals of a destination that is another file of the run; %s: a path,
// %d: a file's number.
inline const std::string kWrittenInRun =
    "writeModFile(): the destination path (%s) was written in this run from source file #%d "
    "(%s); it is not overwritten.";
// Three values in this order: destination path, number, source path. The `#` is literal text, and
// only the two characters after it are replaced. kWrittenInRun takes the same three.
inline const std::string kSourceOfRun =
    "writeModFile(): the destination path (%s) is source file #%d (%s) of this run; it is not "
    "overwritten.";

// The notes at 1:1 of a text of a kind the rules do not take, before its problems.
inline const std::string kCrLfNote =
    "the file has CR LF line ends, where the rules take a line feed alone; quillet --fix mends "
    "them";
inline const std::string kLoneCrNote =
    "the file holds a carriage return that is no part of a CR LF line end (an old Mac line end); "
    "put a line feed in its place";
inline const std::string kByteOrderMarkNote =
    "the file begins with a byte order mark, which the rules do not take; quillet --fix takes it "
    "away";
inline const std::string kUtf16Note =
    "the file is UTF-16 text, which the rules do not read as characters; save it as ASCII text";
// The notes of --fix at 1:1 of a file: %d the first line left as it is, %s why.
inline const std::string kPartlyMended = "partly mended: line %d is left as it is: %s";
inline const std::string kLeftForCompilers =
    "the compilers read a literal or a header name there that quillet reads as code";
inline const std::string kLeftForTrigraphs =
    "a literal there is read one way with trigraphs and another without";
// For example, `R"(a"b)"` is one raw string in C++, while standard C reads the name `R` followed
// by the literal `"(a"`.
inline const std::string kLeftForLanguages = "a literal there is read one way in C and another in C++";
// GCC, for one, splices a line even when blanks stand between the backslash and the line end; a
// compiler that does not will end the literal's line there.
inline const std::string kLeftForBlankSplices =
    "a literal there is read one way where a backslash and blanks splice a line and another "
    "where they do not";
inline const std::string kLeftForByteOrderMarks = "a second byte order mark follows the first";

// The messages of the construct map.
inline const std::string kMapEmptyBuffer = "debugLangCons(): the buffer is empty.";
// The wording matches kNoDot except for the prefix, so the two need separate constants and rows.
inline const std::string kMapNoDot = "debugLangCons(): there is no dot in source file's path.";
inline const std::string kMapPathTooLong =
    "debugLangCons(): length of the debugging file's path is too long (%d characters).";
inline const std::string kMapIsSource =
    "debugLangCons(): the debugging file's path (%s) is another name of the source file (%s); "
    "the source is not overwritten.";
inline const std::string kMapOpen = "debugLangCons(): can't open the debugging file (%s).";
inline const std::string kMapWrite = "debugLangCons(): can't write the debugging file (%s).";

// One row per message template: the place for more columns, such as a rule's name and
// code. `documents` says where the message is listed.
enum Documents : unsigned {
    // The values are single bits, so that a row can name several places: kReadmeRules |
    // kQuilletManual is 3, kQuilletManual | kLcmapManual is 6. A further document would take 8,
    // not 5.
    kReadmeRules = 1,     // the README's table of rules
    kQuilletManual = 2,   // man/quillet.1.in
    kLcmapManual = 4,     // man/quillet-lcmap.1.in
};

struct PinnedRow {
    // Only the address is stored, so the table can be set up before the strings are built. Reading
    // a text through it from another file's static initialiser could come too early. Nothing ties
    // the constants to the table: a new constant without a row still compiles and is missed by any
    // loop over kPinnedRows.
    const std::string* text;
    // An OR of Documents bits; it is a plain unsigned because the OR of two enumerators is an
    // integer that does not convert back to the enum.
    unsigned documents;
};

// The messages of the rules in the order the pipeline judges them, then the others.
inline const PinnedRow kPinnedRows[] = {
    {&kInvalidChar, kReadmeRules | kQuilletManual},
    {&kBackslash, kReadmeRules | kQuilletManual},
    {&kTrailingBlank, kReadmeRules | kQuilletManual},
    {&kTwoSpaces, kReadmeRules | kQuilletManual},
    {&kEmptyDouble, kReadmeRules | kQuilletManual},
    {&kBadDoubleEscape, kReadmeRules | kQuilletManual},
    {&kDoubleFirst, kReadmeRules | kQuilletManual},
    {&kBeforeDouble, kReadmeRules | kQuilletManual},
    {&kAfterDouble, kReadmeRules | kQuilletManual},
    {&kUnclosedDouble, kReadmeRules | kQuilletManual},
    {&kEmptySingle, kReadmeRules | kQuilletManual},
    {&kNonPrintableSingle, kReadmeRules | kQuilletManual},
    {&kTooLongSingle, kReadmeRules | kQuilletManual},
    {&kTwoCharsSingle, kReadmeRules | kQuilletManual},
    {&kBadSingleEscape, kReadmeRules | kQuilletManual},
    {&kSingleFirst, kReadmeRules | kQuilletManual},
    {&kBeforeSingle, kReadmeRules | kQuilletManual},
    {&kAfterSingle, kReadmeRules | kQuilletManual},
    {&kUnclosedSingle, kReadmeRules | kQuilletManual},
    {&kEarlyEnd, kReadmeRules | kQuilletManual},
    {&kSplice, kReadmeRules | kQuilletManual},
    {&kNoInputFiles, kQuilletManual | kLcmapManual},
    {&kSourcePathTooLong, kQuilletManual | kLcmapManual},
    {&kNoDot, kQuilletManual},
    {&kDestPathTooLong, kQuilletManual},
    {&kOpenSource, kQuilletManual | kLcmapManual},
    {&kFindEnd, kQuilletManual | kLcmapManual},
    {&kSourceSize, kQuilletManual | kLcmapManual},
    {&kTooLarge, kQuilletManual | kLcmapManual},
    {&kNoBufferMemory, kQuilletManual | kLcmapManual},
    {&kCopySource, kQuilletManual | kLcmapManual},
    {&kNoLogMemory, kQuilletManual},
    {&kNoCommentMemory, kQuilletManual},
    {&kNoWrapMemory, kQuilletManual},
    {&kDestIsSource, kQuilletManual},
    {&kOpenDest, kQuilletManual},
    {&kWriteDest, kQuilletManual},
    {&kWrittenInRun, kQuilletManual},
    {&kSourceOfRun, kQuilletManual},
    {&kCrLfNote, kQuilletManual},
    {&kLoneCrNote, kQuilletManual},
    {&kByteOrderMarkNote, kQuilletManual},
    {&kUtf16Note, kQuilletManual},
    {&kPartlyMended, kQuilletManual},
    {&kLeftForCompilers, kQuilletManual},
    {&kLeftForTrigraphs, kQuilletManual},
    {&kLeftForLanguages, kQuilletManual},
    {&kLeftForBlankSplices, kQuilletManual},
    {&kLeftForByteOrderMarks, kQuilletManual},
    {&kMapEmptyBuffer, kLcmapManual},
    {&kMapNoDot, kLcmapManual},
    {&kMapPathTooLong, kLcmapManual},
    {&kMapIsSource, kLcmapManual},
    {&kMapOpen, kLcmapManual},
    {&kMapWrite, kLcmapManual},
};

// A char is promoted and lands here, so 'q' is written as "113", which suits a placeholder for a
// character code. A wider integer would be narrowed to int without an error, so a larger number
// has to be passed as a string. Both overloads must stay above filled(), since a call with an int
// finds only those declared before the template.
inline std::string placeholderText(int number)
{
    return std::to_string(number);
}

// Also takes string literals, through the conversion to std::string. The overload is chosen by the
// value's type, not by the placeholder's letter, so a string passed for a %d is inserted without
// complaint.
inline std::string placeholderText(const std::string& text)
{
    return text;
}

// The format with its placeholders (%d, %s) filled by the values, in order.
template <typename... Values>
std::string filled(const std::string& format, const Values&... values)
{
    std::string text = format;
    size_t from = 0;
    // Called once per value by the comma fold below, which runs from left to right, so the first
    // value takes the first placeholder. Both captures are references because each call continues
    // from where the last one stopped.
    const auto fill = [&text, &from](const std::string& value) {
        // With more values than placeholders find() gives npos and replace() throws
        // std::out_of_range. With fewer, the remaining placeholders stay in the text.
        from = text.find('%', from);
        // Exactly two characters go, the `%` and its letter. Forms such as `%%` or `%5d` are not
        // understood, so the messages must not use them.
        text.replace(from, 2, value);
        // Stepping over the inserted value keeps a `%` inside a path from being taken for the next
        // placeholder.
        from += value.size();
    };
    (fill(placeholderText(values)), ...);
    return text;
}

}  // namespace pinned

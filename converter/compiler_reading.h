// The text as a C or C++ compiler reads it in its first translation phases: trigraphs,
// line splices, then comments, literals and header names. quillet's own rules read the text
// by its construct table alone; this reading is what a mend must never disagree with.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The choices in which compilers read a text differently. A way of reading is a set of them.
enum ReadingChoice : unsigned {
    kReadTrigraphs = 1,     // ??/ and the other trigraphs replaced first (C before C23, C++ before 17)
    kReadCplusplus = 2,     // raw strings R"d(...)d" and digit separators 1'000
    kReadBlankSplices = 4,  // a backslash, blanks, then a line end splice (GCC and clang)
};
constexpr unsigned kReadingChoices = 3;
constexpr unsigned kReadingWays = 1u << kReadingChoices;

// Bytes [start, end) of the text that a reading takes for one literal (its prefix, quotes and
// all) or one header name (its angle brackets too). A literal left open runs to its line end.
struct ReadPiece {
    int32_t start;
    int32_t end;
};

// The literals and header names of `text` read in `way`, in the order of the text, none
// overlapping another.
std::vector<ReadPiece> compilerPieces(std::string_view text, unsigned way);

// What a cheap look at the bytes finds. `mayDiffer`: the text holds one of the bytes whose
// reading quillet's rules do not share (a line splice, a carriage return, a trigraph, a raw
// string's R before a quote, a %: directive, an apostrophe between two word characters as
// in a digit separator); without them, and without a literal that its own rules doubt,
// quillet's reading is the compiler's. `choices`: the reading choices that can make a
// difference in this text (those whose bytes it holds).
struct ReadingScan {
    bool mayDiffer;
    unsigned choices;
};
ReadingScan scanForReading(std::string_view text);

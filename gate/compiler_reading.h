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
// reading quillet's rules do not share (a line splice, a carriage return, a trigraph, a %:
// directive); without them, quillet's rules read the text as a C compiler does, and C++
// only parts from C where those rules doubt a literal (a raw string's R"( opens a literal
// right after a letter, a digit separator 1'000 one right after a digit). `choices`: the
// reading choices whose bytes the text holds (trigraphs, blanks in a splice).
struct ReadingScan {
    bool mayDiffer;
    unsigned choices;
};
ReadingScan scanForReading(std::string_view text);

// A generator of valid C sources for the benchmarks and their size test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the generator wrote, and how much the conversion will add to it.
struct GenCounts {
    int64_t bytes = 0;
    int64_t commentGroups = 0;     // every line comment group, trailing comments included
    int64_t blankEndedGroups = 0;  // groups of two or more lines whose last tail is blank
    int64_t literals = 0;          // literals in code, the ones that get wrapped
    int64_t includeLiterals = 0;   // literals on include lines, left alone
    int64_t commentLiterals = 0;   // quoted words inside comments, left alone

    // Each group grows by " */" except a longer one closed by its blank last line;
    // each literal grows by "_T(" and ")".
    int64_t expectedGrowth() const { return 3 * (commentGroups - blankEndedGroups) + 4 * literals; }
};

// A source of about targetBytes (never more than one top-level item beyond it) that keeps
// every rule of the checks. The same seed and size give the same text on every platform.
std::string generateSource(uint64_t seed, size_t targetBytes, GenCounts& counts);

// The same kind of source, of about targetBytes with the blanks, but with a space before
// every line feed: every line, empty ones included, breaks the rule against a blank before
// a line end, once, and no other rule. Sets `lines` to the number of lines.
std::string generateBlankEndedSource(uint64_t seed, size_t targetBytes, int64_t& lines);

// The steps of a file between loading and writing, in their order: the checks, each a
// full pass that changes nothing, then the two rewriting passes. Written once, here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "checks.h"
#include "rewrite_passes.h"

// What a pass does to the text: a check judges it and changes nothing; a rewriting pass
// changes it, and may refuse what it cannot rewrite or not.
enum class PassRole : uint8_t { check, refusingRewrite, rewrite };

struct Pass {
    const char* name;
    void (*run)();
    PassRole role = PassRole::check;
};

inline constexpr Pass kPipeline[] = {
    {"checkNonPrintChars", checkNonPrintChars, PassRole::check},
    {"checkEscapedChars", checkEscapedChars, PassRole::check},
    {"checkExcessSpaces", checkExcessSpaces, PassRole::check},
    {"checkDoubleQuotes", checkDoubleQuotes, PassRole::check},
    {"checkSingleQuotes", checkSingleQuotes, PassRole::check},
    // It refuses the comments that a block comment cannot hold.
    {"convertLineComments", convertLineComments, PassRole::refusingRewrite},
    {"wrapQuotedStrings", wrapQuotedStrings, PassRole::rewrite},
};

// The number of passes from the start whose role is at most `last` in the order check,
// refusing rewrite, rewrite.
constexpr size_t countPassesUpTo(PassRole last)
{
    size_t count = 0;
    while (count < std::size(kPipeline) && kPipeline[count].role <= last)
        ++count;
    return count;
}

constexpr bool passesInRoleOrder()
{
    for (size_t i = 1; i < std::size(kPipeline); ++i)
        if (kPipeline[i].role < kPipeline[i - 1].role)
            return false;
    return true;
}
static_assert(passesInRoleOrder(),
              "the checks come first, then the rewriting passes that may refuse, then the others");

// The first kCheckPasses passes are the checks; the first kReportingPasses may report a
// problem.
inline constexpr size_t kCheckPasses = countPassesUpTo(PassRole::check);
inline constexpr size_t kReportingPasses = countPassesUpTo(PassRole::refusingRewrite);

// Runs the passes from `first` up to, not including, `last`.
inline void runPasses(size_t first = 0, size_t last = std::size(kPipeline))
{
    for (size_t i = first; i < last; ++i)
        kPipeline[i].run();
}

inline void runChecks()
{
    runPasses(0, kCheckPasses);
}

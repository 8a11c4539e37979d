// The steps of a file between loading and writing, in their order: the checks, each a
// full pass that changes nothing, then the two rewriting passes. Written once, here.
#pragma once

#include <cstddef>

#include "checks.h"
#include "rewrite_passes.h"

struct Pass {
    const char* name;
    void (*run)();
};

inline constexpr Pass kPipeline[] = {
    {"checkNonPrintChars", checkNonPrintChars},
    {"checkEscapedChars", checkEscapedChars},
    {"checkExcessSpaces", checkExcessSpaces},
    {"checkDoubleQuotes", checkDoubleQuotes},
    {"checkSingleQuotes", checkSingleQuotes},
    {"convertLineComments", convertLineComments},
    {"wrapQuotedStrings", wrapQuotedStrings},
};

// The first kCheckPasses passes are the checks; the first kReportingPasses may report a
// problem: the checks and the line comment pass, which refuses the comments that a block
// comment cannot hold. The literal pass reports nothing.
inline constexpr size_t kCheckPasses = 5;
inline constexpr size_t kReportingPasses = kCheckPasses + 1;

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

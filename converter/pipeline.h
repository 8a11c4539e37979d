// The steps of a file between loading and writing, in their order: the first walk, which logs
// the constructs for every step after it; the checks, each a full pass that changes nothing;
// the refusals of the line comment pass; then the two rewriting passes. Written once, here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "checks.h"
#include "rewrite_passes.h"

// What a step does to the text: a stage reads it and reports nothing of its own; a check
// judges it and changes nothing; a refusal reports what the rewriting step after it cannot
// rewrite, and changes nothing; a rewriting pass changes it.
enum class PassRole : uint8_t { stage, check, refusal, rewrite };

struct Pass {
    const char* name;
    void (*run)();
    PassRole role = PassRole::check;
};

inline constexpr Pass kPipeline[] = {
    {"walkConstructs", walkConstructs, PassRole::stage},
    {"checkNonPrintChars", checkNonPrintChars, PassRole::check},
    {"checkEscapedChars", checkEscapedChars, PassRole::check},
    {"checkExcessSpaces", checkExcessSpaces, PassRole::check},
    {"checkDoubleQuotes", checkDoubleQuotes, PassRole::check},
    {"checkSingleQuotes", checkSingleQuotes, PassRole::check},
    // The line comment pass in its two steps: the comments that a block comment cannot hold,
    // then the rewriting of the text, by the plan the first step made.
    {"refuseLineComments", refuseLineComments, PassRole::refusal},
    {"rewriteLineComments", rewriteLineComments, PassRole::rewrite},
    {"wrapQuotedStrings", wrapQuotedStrings, PassRole::rewrite},
};

// The number of steps from the start whose role is at most `last` in the order stage, check,
// refusal, rewrite.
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
              "the stages come first, then the checks, the refusals and the rewriting passes");

// The checks are the steps from kFirstCheck up to kChecksEnd, the stages before them; the
// first kReportingPasses steps report every problem of the text and change nothing.
inline constexpr size_t kFirstCheck = countPassesUpTo(PassRole::stage);
inline constexpr size_t kChecksEnd = countPassesUpTo(PassRole::check);
inline constexpr size_t kCheckCount = kChecksEnd - kFirstCheck;
inline constexpr size_t kReportingPasses = countPassesUpTo(PassRole::refusal);

// Runs the passes from `first` up to, not including, `last`.
inline void runPasses(size_t first = 0, size_t last = std::size(kPipeline))
{
    for (size_t i = first; i < last; ++i)
        kPipeline[i].run();
}

// The stages and the checks.
inline void runChecks()
{
    runPasses(0, kChecksEnd);
}

// Every step that may report, the line comment pass only asked what it refuses.
inline void runReportingPasses()
{
    runPasses(0, kReportingPasses);
}

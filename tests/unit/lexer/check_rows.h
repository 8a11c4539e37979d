// Rows of refused texts, shared by the check tables.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

struct Refusal {
    const char* name;
    std::string_view text;
    int at;    // offset of the character the cursor is left on
    int line;
    std::string message;
};

// The five checks in pipeline order refuse the row's text with its whole report,
// the cursor on its character.
inline void expectRefusal(const Refusal& row)
{
    SCOPED_TRACE(row.name);
    loadText(row.text);
    const AbortReport report = runCapturing(runChecks);
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.out, fileReport(1, "t.cpp", row.line, row.message));
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(srcContext.cursor - srcContext.buffer, row.at);
    unloadText();
}

// The checks read the text in blocks of 64 characters; their verdicts must not hang on
// where it falls in them. The text after a line of `shift` letters, for every place in a
// block, is judged as after an empty line, a refusal standing `shift` later.
inline constexpr size_t kMaxShift = 64;

struct Verdict {
    AbortReport report;
    ptrdiff_t at;
};

inline Verdict judgeAfterLine(std::string_view text, size_t shift)
{
    loadText(std::string(shift, 'x') + "\n" + std::string(text));
    Verdict verdict{runCapturing(runChecks), srcContext.cursor - srcContext.buffer};
    unloadText();
    return verdict;
}

inline void expectSameVerdictAtEveryShift(std::string_view text)
{
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    const Verdict base = judgeAfterLine(text, 0);
    for (size_t shift = 1; shift <= kMaxShift; ++shift) {
        const Verdict shifted = judgeAfterLine(text, shift);
        EXPECT_EQ(shifted.report.aborted, base.report.aborted) << "shift " << shift;
        EXPECT_EQ(shifted.report.out, base.report.out) << "shift " << shift;
        if (base.report.aborted) {
            EXPECT_EQ(shifted.at, base.at + static_cast<ptrdiff_t>(shift)) << "shift " << shift;
        }
    }
}

template <size_t refused, size_t accepted>
void expectSameVerdictsAtEveryShift(const Refusal (&refusals)[refused],
                                    const std::string_view (&acceptances)[accepted])
{
    for (const Refusal& row : refusals)
        expectSameVerdictAtEveryShift(row.text);
    for (const std::string_view text : acceptances)
        expectSameVerdictAtEveryShift(text);
}

// Rows of refused texts, shared by the check tables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "src_context.h"
#include "test_support.h"

struct Refusal {
    const char* name;
    std::string_view text;
    int at;    // offset of the character the cursor is left on
    int line;
    std::string message;
};

inline void runPipelineChecks()
{
    checkNonPrintChars();
    checkEscapedChars();
    checkExcessSpaces();
    checkDoubleQuotes();
    checkSingleQuotes();
}

// The five checks in pipeline order refuse the row's text with its whole report,
// the cursor on its character.
inline void expectRefusal(const Refusal& row)
{
    SCOPED_TRACE(row.name);
    loadText(row.text);
    const AbortReport report = runCapturing(runPipelineChecks);
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.out, fileReport(1, "t.cpp", row.line, row.message));
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(srcContext.cursor - srcContext.buffer, row.at);
    unloadText();
}

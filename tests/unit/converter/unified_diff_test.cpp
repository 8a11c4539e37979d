/*
 * Checks how file names are written in the header lines of a unified diff. headersFor() makes a
 * small diff in a temporary file, reads it back and cuts it before the first hunk, and the test
 * compares what remains with the expected spelling.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "unified_diff.h"

namespace {

// The two header lines of a one-line diff between the names.
std::string headersFor(const char* before, const char* after)
{
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    writeUnifiedDiff(out, "x;\n", "y;\n", before, after);
    std::rewind(out);
    std::string text;
    // The character stays an int until after the test, so that a byte of 0xff is not taken for
    // EOF.
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        text += static_cast<char>(c);
    std::fclose(out);
    const size_t hunk = text.find("@@");
    return hunk == std::string::npos ? text : text.substr(0, hunk);
}

struct NameRow {
    const char* name;
    const char* header;  // the name as the header writes it
};

}  // namespace

TEST(UnifiedDiff, HeaderNamesAreWrittenAsPatchReadsThem)
{
    // A space gets a tab after the name, which marks its end. Control characters, quotes and
    // backslashes put the name in quotes with C escapes, in three octal digits where no letter
    // exists, so 0x1b is \033. UTF-8 bytes stay as they are.
    const NameRow rows[] = {
        {"a.cpp", "a.cpp"},
        {"dir/a-b_c.cpp", "dir/a-b_c.cpp"},
        {"my file.cpp", "my file.cpp\t"},
        {" lead.cpp", " lead.cpp\t"},
        {"tab\there.cpp", "\"tab\\there.cpp\""},
        {"line\nfeed.cpp", "\"line\\nfeed.cpp\""},
        {"back\\slash.cpp", "\"back\\\\slash.cpp\""},
        {"say \"hi\".cpp", "\"say \\\"hi\\\".cpp\""},
        {"cr\r.cpp", "\"cr\\r.cpp\""},
        {"bell\a\x1b\x7f.cpp", "\"bell\\a\\033\\177.cpp\""},
        {"caf\xc3\xa9.cpp", "caf\xc3\xa9.cpp"},
    };
    for (const NameRow& row : rows)
        EXPECT_EQ(headersFor(row.name, "b.c"), std::string("--- ") + row.header + "\n+++ b.c\n")
            << row.name;
    EXPECT_EQ(headersFor("a b.cpp", "a b.c"), "--- a b.cpp\t\n+++ a b.c\t\n");
}

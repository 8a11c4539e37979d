/*
 * Feeds JSON texts to readSettings and baseline files to TextBaseline, and compares what comes
 * back with the expected values. The settings cases share one table, in which each row starts from
 * a base that the JSON may override. The baseline cases write their own files to a scratch
 * directory, load them, and check which problems are left over or what reason a failed load gives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json_reader.h"
#include "lsp_settings.h"
#include "test_support.h"
#include "text_baseline.h"

namespace {

struct SettingsRow {
    const char* json;
    ServerSettings base;
    ServerSettings read;
    size_t complaints;
};

// A null or a refused value gives the default, 0 or empty, and not the base: a tabWidth of 0 on a
// base of 2 reads as 0 with one complaint, null as 0 with none. 16 is taken, 17 refused.
const SettingsRow kSettings[] = {
    {R"({"tabWidth":4,"baseline":"q.baseline"})", {}, {4, "q.baseline"}, 0},
    {R"({"quillet":{"tabWidth":16}})", {}, {16, ""}, 0},
    {R"({"tabWidth":8})", {2, "kept"}, {8, "kept"}, 0},  // what it leaves out stays
    {R"({"tabWidth":null,"baseline":null})", {2, "kept"}, {0, ""}, 0},
    {R"({"tabWidth":0})", {2, ""}, {0, ""}, 1},
    {R"({"tabWidth":17})", {}, {0, ""}, 1},
    {R"({"tabWidth":4.5,"baseline":7})", {}, {0, ""}, 2},
    {R"({"tabWidth":"4"})", {}, {0, ""}, 1},
    {R"({"other":1})", {3, "b"}, {3, "b"}, 0},
    {"[1]", {3, "b"}, {3, "b"}, 0},
    {"null", {3, "b"}, {3, "b"}, 0},
};

TEST(LspSettings, ReadWithDefaultsForInvalidValues)
{
    for (const SettingsRow& row : kSettings) {
        std::vector<std::string> complaints;
        const ServerSettings read = readSettings(parseJson(row.json).value, row.base, complaints);
        EXPECT_EQ(read.tabWidth, row.read.tabWidth) << row.json;
        EXPECT_EQ(read.baseline, row.read.baseline) << row.json;
        EXPECT_EQ(complaints.size(), row.complaints) << row.json;
    }
}

FoundProblem problemAt(RuleId rule, int32_t offset, int32_t line, int32_t column)
{
    return {rule, offset, line, column, "message", {}, nullptr};
}

TEST(LspSettings, BaselineLeavesOutEachRecordedProblemOnce)
{
    const std::string dir = std::filesystem::absolute(scratchDir()).string();
    const std::string file = dir + "q.baseline";
    // Two problems of Q104 on lines "int  a;" of src/x.c, one of Q103 on a line of another file.
    std::ofstream(file, std::ios::binary) << "quillet baseline 1\n"
                                          << "2\tQ104\tsrc/x.c\tint  a;\n"
                                          << "1\tQ103\tsrc/y.c\tint b; \n";
    TextBaseline baseline;
    std::string why;
    ASSERT_TRUE(baseline.load(file, why)) << why;
    const std::string text = "int  a;\nint  a;\nint  a;\nint b; \n";
    // The absolute path matches the entry's src/x.c, taken from the baseline's directory. Its
    // count of 2 is used up by the problems at 3 and 11, so the one at 19 stays.
    const std::vector<FoundProblem> kept = baseline.unrecorded(
        dir + "src/x.c", text,
        {problemAt(RuleId::doubleSpace, 3, 1, 4), problemAt(RuleId::doubleSpace, 11, 2, 4),
         problemAt(RuleId::doubleSpace, 19, 3, 4), problemAt(RuleId::trailingBlank, 30, 4, 7)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].offset, 19);  // the third of the two recorded
    EXPECT_EQ(kept[1].offset, 30);  // recorded for another file
    // The same file name in another directory matches no entry.
    EXPECT_EQ(baseline.unrecorded(dir + "other/x.c", text, {problemAt(RuleId::doubleSpace, 3, 1, 4)}).size(), 1u);
}

TEST(LspSettings, BaselineMalformedOrMissing)
{
    const std::string dir = std::filesystem::absolute(scratchDir()).string();
    std::ofstream(dir + "bad.baseline", std::ios::binary) << "quillet baseline 1\nnot an entry\n";
    TextBaseline baseline;
    std::string why;
    EXPECT_FALSE(baseline.load(dir + "bad.baseline", why));
    // A prefix test: the reason begins with the path and the number of the bad line, 2, as the
    // header before it is good.
    EXPECT_EQ(why.rfind(dir + "bad.baseline:2: ", 0), 0u) << why;
    EXPECT_FALSE(baseline.load(dir + "missing.baseline", why));
    EXPECT_NE(why.find("can't read the baseline"), std::string::npos) << why;
}

}  // namespace

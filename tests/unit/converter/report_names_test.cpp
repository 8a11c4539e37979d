#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check_mode.h"
#include "test_support.h"

namespace {

// A name and how each report writes the part of the path that it is; the directory before
// it holds no byte that any report escapes.
struct NameRow {
    std::string name;
    std::string quoted;  // gcc, full and msvc, and the lines on standard error
    std::string github;
    std::string json;
    std::string uri;     // sarif
};

std::string reportOf(const std::string& path, const ReportWriter* format)
{
    std::string word = path;
    char* words[] = {word.data()};
    const CheckOptions options{false, {format, false, false, false}, nullptr, {}};
    int status = 0;
    const AbortReport report = runCapturing([&] { status = checkFiles(words, 1, options); });
    EXPECT_EQ(status, 1) << report.err;
    return report.out;
}

}  // namespace

// A name is written so that none of its bytes can start a line of its own, reach a terminal
// as a control sequence or be lost: C-quoted where it holds a control byte, and in the
// documents as their own escapes have it.
TEST(ReportNames, ControlBytesAndBytesOfNoCharacterCannotBreakAReportLine)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no such bytes in a name here";
#endif
    const std::string dir = scratchDir();
    const NameRow rows[] = {
        {"a\nb.c", "\"" + dir + "a\\nb.c\"", dir + "a%0Ab.c", dir + "a\\nb.c", "a%0Ab.c"},
        {"r\r.c", "\"" + dir + "r\\r.c\"", dir + "r%0D.c", dir + "r\\u000d.c", "r%0D.c"},
        {"e\x1b[31m.c", "\"" + dir + "e\\033[31m.c\"", dir + "e\\x1b[31m.c", dir + "e\\u001b[31m.c",
         "e%1B%5B31m.c"},
        {"d\x7f.c", "\"" + dir + "d\\177.c\"", dir + "d\\x7f.c", dir + "d\\u007f.c", "d%7F.c"},
        {"t\t\\\".c", "\"" + dir + "t\\t\\\\\\\".c\"", dir + "t\\x09\\\".c", dir + "t\\t\\\\\\\".c",
         "t%09%5C%22.c"},
        // No control byte: as it is, but in the documents, where an overlong form is no
        // character and each of its bytes is kept apart.
        {"o\xc0\xaf.c", dir + "o\xc0\xaf.c", dir + "o\xc0\xaf.c", dir + "o\\udcc0\\udcaf.c",
         "o%C0%AF.c"},
        {"q\\\".c", dir + "q\\\".c", dir + "q\\\".c", dir + "q\\\\\\\".c", "q%5C%22.c"},
    };
    const std::string message = "checkExcessSpaces(): There is two consecutive spaces in the code.";
    for (const NameRow& row : rows) {
        const std::string path = dir + row.name;
        writeBytes(path, "int  x;\n");
        EXPECT_EQ(reportOf(path, outputFormatNamed("gcc")), row.quoted + ":1:4: error: " + message + "\n");
        EXPECT_EQ(reportOf(path, outputFormatNamed("msvc")),
                  row.quoted + "(1,4): error Q104: " + message + "\n");
        EXPECT_EQ(reportOf(path, outputFormatNamed("github")),
                  "::error file=" + row.github + ",line=1,col=4,title=double-space::" + message +
                      "\n");
        EXPECT_EQ(reportOf(path, outputFormatNamed("json-lines")),
                  "{\"path\": \"" + row.json +
                      "\", \"line\": 1, \"column\": 4, \"rule\": \"double-space\", \"code\": "
                      "\"Q104\", \"message\": \"" + message + "\"}\n");
        EXPECT_NE(reportOf(path, outputFormatNamed("sarif"))
                      .find("{\"uri\": \"file://" + dir + row.uri + "\"}"),
                  std::string::npos)
            << row.uri;
        const std::string missing = path + ".c";
        std::string word = missing;
        char* words[] = {word.data()};
        const CheckOptions options{false, {outputFormatNamed("gcc"), false, false, false}, nullptr, {}};
        const AbortReport report = runCapturing([&] { checkFiles(words, 1, options); });
        const std::string quotedMissing =
            row.quoted.front() == '"' ? row.quoted.substr(0, row.quoted.size() - 1) + ".c\""
                                      : row.quoted + ".c";
        EXPECT_EQ(report.err.substr(0, report.err.find(" readSrcFile")),
                  "quillet: " + quotedMissing + ":")
            << report.err;
    }
}

// A relative path is an artifact of the run's directory, whatever "./" it begins with.
TEST(ReportNames, SarifTakesEveryLeadingDotSlashOffARelativeUri)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "int  x;\n");
    const std::string relative =
        std::filesystem::relative(dir + "a.c", std::filesystem::current_path()).generic_string();
    if (relative.empty())
        GTEST_SKIP() << "the scratch directory is on another drive";
    ASSERT_FALSE(relative.starts_with("./")) << relative;
    const std::string report = reportOf("././" + relative, outputFormatNamed("sarif"));
    EXPECT_NE(report.find("{\"uri\": \"" + relative + "\", \"uriBaseId\": \"SRCROOT\"}"),
              std::string::npos)
        << report;
}

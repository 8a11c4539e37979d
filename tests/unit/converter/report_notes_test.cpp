#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_mode.h"
#include "messages.h"
#include "pipeline.h"
#include "problems.h"
#include "report_formats.h"
#include "rules.h"
#include "test_support.h"

namespace {

// The report of --check of one file in a form.
AbortReport checkedIn(OutputFormat format, const std::string& path, int& status)
{
    std::vector<char*> words{const_cast<char*>(path.c_str())};
    const CheckOptions options{false, {format, false, false, false}, nullptr, {}};
    return runCapturing([&] { status = checkFiles(words.data(), 1, options); });
}

}  // namespace

// The note of a text with a byte order mark and the places of its problems in each form: the
// note is no problem, sarif counts the columns in UTF-16 code units (the mark is one), and full
// helps with each problem.
TEST(ReportForms, NotesAndPlacesInEachForm)
{
    const std::string path = scratchDir() + "wide.c";
    writeBytes(path, "\xef\xbb\xbf/* \xc3\xa9\xf0\x9f\x98\x80 */ x  = 1;\n");
    const std::string& note = pinned::kByteOrderMarkNote;
    const struct {
        OutputFormat format;
        std::vector<std::string> shown;  // in this order
    } rows[] = {
        {OutputFormat::gcc, {":1:1: note: " + note + "\n", ":1:1: error: ", ":1:18: error: "}},
        {OutputFormat::full,
         {":1:1: note: " + note + "\n", ":1:1: error: ", "      = help: keep to ASCII",
          ":1:18: error: ", "      = help: quillet --fix mends this\n"}},
        {OutputFormat::msvc, {"(1,1): info Q101: " + note + "\n", "(1,1): error Q101", "(1,18): error Q104"}},
        {OutputFormat::github,
         {"::notice file=", ",line=1,col=1,title=invalid-character::" + note + "\n",
          ",line=1,col=1,title=invalid-character::", ",line=1,col=18,title=double-space::"}},
        {OutputFormat::jsonLines,
         {"\"column\": 1, \"rule\": \"invalid-character\"", "\"notes\": [\"" + note + "\"]}\n",
          "\"column\": 18, \"rule\": \"double-space\""}},
        {OutputFormat::sarif,
         {"\"columnKind\": \"utf16CodeUnits\"", "\"startColumn\": 1}", "\"startColumn\": 13}",
          "\"executionSuccessful\": true", "{\"level\": \"note\", \"message\": {\"text\": \"" + note}},
    };
    for (const auto& row : rows) {
        int status = 0;
        const AbortReport report = checkedIn(row.format, path, status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(report.err.find("2 problems in 1 of 1 file"), std::string::npos) << report.err;
        size_t at = 0;
        for (const std::string& shown : row.shown) {
            at = report.out.find(shown, at);
            EXPECT_NE(at, std::string::npos) << shown << " in\n" << report.out;
            if (at == std::string::npos)
                break;
        }
    }
}

// A file that cannot be read has its code in the forms that report it as an error.
TEST(ReportForms, AnUnreadableFileIsAnErrorOfItsOwnCode)
{
    const std::string path = scratchDir() + "missing.c";
    // A property of a workflow command escapes its colons (a drive's, on Windows).
    std::string property;
    for (const char c : path)
        property += c == ':' ? std::string("%3A") : std::string(1, c);
    const struct {
        OutputFormat format;
        std::string shown;
    } rows[] = {
        {OutputFormat::gcc, ""},
        {OutputFormat::msvc, path + ": error Q001: readSrcFile(): can't open the source file. ("},
        {OutputFormat::github, "::error file=" + property + ",title=unreadable-file::readSrcFile(): "},
        {OutputFormat::sarif, "}}], \"descriptor\": {\"id\": \"Q001\", \"index\": 0}}"},
    };
    for (const auto& row : rows) {
        int status = 0;
        const AbortReport report = checkedIn(row.format, path, status);
        EXPECT_EQ(status, 2);
        if (row.shown.empty()) {
            EXPECT_EQ(report.out, "");
        } else {
            EXPECT_NE(report.out.find(row.shown), std::string::npos) << report.out;
        }
        EXPECT_NE(report.err.find("quillet: " + path + ": readSrcFile(): can't open"), std::string::npos)
            << report.err;
    }
}

// A note goes with the problems of its own file: one that the file before was given, and no
// problem of that file took, is not given to the next file's problem of its rule.
TEST(ReportForms, ANoteGoesWithTheProblemsOfItsOwnFile)
{
    const size_t rule = ruleNamed("double-space");
    for (const bool ownFile : {true, false}) {
        SCOPED_TRACE(ownFile ? "its own file" : "the file before");
        const AbortReport report = runCapturing([&] {
            startReport({OutputFormat::jsonLines, false, false, false});
            startCollecting();
            if (!ownFile)
                reportNote("a.c", "a note", rule);
            loadText("x  = 1;\n", "b.c");
            if (ownFile)
                reportNote("b.c", "a note", rule);
            runChecks();
            reportProblems("b.c", takeProblems(), {}, nullptr);
            stopCollecting();
            finishReport();
        });
        unloadText();
        EXPECT_NE(report.out.find("\"rule\": \"double-space\""), std::string::npos) << report.out;
        EXPECT_EQ(report.out.find("\"notes\": [\"a note\"]") != std::string::npos, ownFile)
            << report.out;
    }
}

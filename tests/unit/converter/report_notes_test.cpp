#include <gtest/gtest.h>

#include <regex>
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

// Every rule index of the SARIF log names, in the log's own array of rules, the rule beside
// it: the results' of several rules, a refusal's and a note's.
TEST(ReportForms, SarifIndicesNameTheirRules)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "\xef\xbb\xbfx  = \"\\q\";\t\n");
    writeBytes(dir + "b.c", "");
    std::string first = dir + "a.c";
    std::string second = dir + "b.c";
    std::vector<char*> words{first.data(), second.data()};
    const CheckOptions options{false, {OutputFormat::sarif, false, false, false}, nullptr, {}};
    const AbortReport report = runCapturing([&] { checkFiles(words.data(), 2, options); });
    const std::string& out = report.out;
    const size_t rulesAt = out.find("\"rules\": [");
    const size_t rulesEnd = out.find("], \"notifications\"");
    ASSERT_NE(rulesEnd, std::string::npos) << out;
    std::vector<std::string> rules;
    const std::regex rule("\\{\"id\": \"(\\w+)\", \"name\"");
    for (std::sregex_iterator it(out.begin() + static_cast<long>(rulesAt),
                                 out.begin() + static_cast<long>(rulesEnd), rule);
         it != std::sregex_iterator(); ++it)
        rules.push_back((*it)[1]);
    const std::regex named("\"(?:ruleId|id)\": \"(\\w+)\", \"(?:ruleIndex|index)\": (\\d+)");
    std::vector<std::string> codes;
    for (std::sregex_iterator it(out.begin() + static_cast<long>(rulesEnd), out.end(), named);
         it != std::sregex_iterator(); ++it) {
        const size_t index = std::stoul((*it)[2]);
        codes.push_back((*it)[1]);
        // The descriptor of an unreadable file is in the notifications' array, at 0.
        if ((*it)[1] == "Q001")
            continue;
        ASSERT_LT(index, rules.size()) << (*it)[0];
        EXPECT_EQ(rules[index], (*it)[1]) << (*it)[0];
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"Q101", "Q104", "Q201", "Q103", "Q401", "Q101"}))
        << out;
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
            const ProblemRecord record;
            if (!ownFile)
                reportNote("a.c", "a note", rule);
            loadText("x  = 1;\n", "b.c");
            if (ownFile)
                reportNote("b.c", "a note", rule);
            runChecks();
            reportProblems("b.c", takeProblems(), {}, nullptr);
            finishReport();
        });
        unloadText();
        EXPECT_NE(report.out.find("\"rule\": \"double-space\""), std::string::npos) << report.out;
        EXPECT_EQ(report.out.find("\"notes\": [\"a note\"]") != std::string::npos, ownFile)
            << report.out;
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check_mode.h"
#include "command_line.h"
#include "mend.h"
#include "messages.h"
#include "pipeline.h"
#include "problems.h"
#include "rule_messages.h"
#include "rules.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// A text for each rule that the passes report, by its code: the whole set of the passes'
// messages, the escape message for any character.
const std::map<std::string, std::vector<std::string>> kTextsOfRules = {
    {"Q101", {"x;\x01\n", "\x7f\n", "a\xe9;\n"}},
    {"Q102", {"x = a \\ b;\n"}},
    {"Q103", {"x; \n", "x;\t\n"}},
    {"Q104", {"x  = 1;\n"}},
    {"Q201", {"f(\"a\\q\");\n", "f(\"a\\r\");\n"}},
    {"Q202", {"f(\"\");\n"}},
    {"Q203", {"\"a\";\n"}},
    {"Q204", {"x=\"a\";\n"}},
    {"Q205", {"f(\"a\"+b);\n"}},
    {"Q206", {"f(\"a);\n"}},
    {"Q211", {"f('');\n"}},
    {"Q212", {"f('\t');\n"}},
    {"Q213", {"f('abcd');\n"}},
    {"Q214", {"f('ab');\n"}},
    {"Q215", {"f('\\q');\n"}},
    {"Q216", {"'a';\n"}},
    {"Q217", {"x='a';\n"}},
    {"Q218", {"f('a'+b);\n"}},
    {"Q219", {"f('a);\n"}},
    {"Q301", {"x; // a */ b\n"}},
    {"Q302", {"x; // a\\\ny;\n"}},
};

// Each id names its row: the table and the enum go in one order.
TEST(RuleIds, NameTheirRows)
{
    ASSERT_EQ(kRules.size(), kRuleCount);
    const std::pair<RuleId, const char*> kIds[] = {
        {RuleId::invalidCharacter, "Q101"}, {RuleId::doubleSpace, "Q104"},
        {RuleId::unclosedSingleQuoted, "Q219"}, {RuleId::commentSplicesLine, "Q302"},
        {RuleId::emptyFile, "Q401"}, {RuleId::fileTooLarge, "Q403"},
        {RuleId::runOverwritesSource, "Q501"}, {RuleId::unreadableFile, "Q001"},
    };
    for (const auto& [id, code] : kIds)
        EXPECT_STREQ(ruleRow(id).code, code);
    // Every id has a row of its own, coded and named as no other.
    std::set<std::string> codes;
    std::set<std::string> names;
    for (size_t i = 0; i < kRuleCount; ++i) {
        const auto id = static_cast<RuleId>(i);
        EXPECT_EQ(ruleRow(id).id, id) << i;
        EXPECT_TRUE(codes.insert(ruleRow(id).code).second) << ruleRow(id).code;
        EXPECT_TRUE(names.insert(ruleRow(id).name).second) << ruleRow(id).name;
    }
}

// The rules of the problems the reporting passes find in the text.
std::vector<size_t> rulesFound(const std::string& text)
{
    loadText(text);
    std::vector<size_t> rules;
    {
        const ProblemRecord record;
        runPasses(0, kReportingPasses);
        for (const Problem& problem : takeProblems())
            rules.push_back(problemRuleIndex(problem.message));
    }
    unloadText();
    return rules;
}

// The rules of the problems left in `text` after the mend of --fix.
std::vector<size_t> rulesAfterMend(const std::string& text)
{
    loadText(text);
    bool changed = false;
    std::string whyNot;
    std::string left;
    mendText(kDefaultTabWidth, changed, whyNot, left);
    const std::string mended = bufferText();
    unloadText();
    return rulesFound(mended);
}

}  // namespace

// What --explain shows holds: the refused example breaks the rule alone, its accepted form
// keeps every rule, and --fix mends the example exactly where the rule says it does.
TEST(Rules, ExamplesAreWhatTheExplanationSays)
{
    for (size_t i = 0; i < kRules.size(); ++i) {
        const Rule& rule = kRules[i];
        EXPECT_NE(std::strlen(rule.refuses), 0u) << rule.code;
        EXPECT_NE(std::strlen(rule.remedy), 0u) << rule.code;
        if (rule.refused == nullptr) {
            EXPECT_NE(rule.example, nullptr) << rule.code;
            continue;
        }
        // The loader's refusals are judged before the checks, which judge the example too.
        const bool ofTheChecks = kTextsOfRules.count(rule.code) != 0;
        if (ofTheChecks) {
            EXPECT_EQ(rulesFound(rule.refused), std::vector<size_t>{i}) << rule.code;
        }
        EXPECT_EQ(rulesFound(rule.accepted), std::vector<size_t>{}) << rule.code;
        const std::vector<size_t> left = rulesAfterMend(rule.refused);
        if (rule.mended) {
            EXPECT_EQ(left, std::vector<size_t>{}) << rule.code;
        } else {
            EXPECT_TRUE(ofTheChecks) << rule.code << ": an example of the loader that --fix leaves";
            EXPECT_NE(std::find(left.begin(), left.end(), i), left.end()) << rule.code;
        }
    }
}

// The docs' checks go by the pinned rows: a message without its row would be held to nothing.
TEST(Rules, EveryMessageHasItsPinnedRow)
{
    std::set<std::string> pinnedTexts;
    for (const pinned::PinnedRow& row : pinned::kPinnedRows)
        pinnedTexts.insert(*row.text);
    for (const RuleFormats& formats : kRuleFormats)
        for (const Format format : {formats.text, formats.second}) {
            if (format.text()[0] != '\0') {
                EXPECT_EQ(pinnedTexts.count(format.text()), 1u) << format.text();
            }
        }
}

TEST(Rules, NamesAreKebabCaseAndCodesLettersAndDigits)
{
    const std::regex kebab("[a-z]+(-[a-z]+)*");
    const std::regex code("\\w+\\d+");
    std::set<std::string> names;
    std::set<std::string> codes;
    for (const Rule& rule : kRules) {
        EXPECT_TRUE(std::regex_match(rule.name, kebab)) << rule.name;
        EXPECT_TRUE(std::regex_match(rule.code, code)) << rule.code;
        EXPECT_TRUE(names.insert(rule.name).second) << "two rules named " << rule.name;
        EXPECT_TRUE(codes.insert(rule.code).second) << "two rules coded " << rule.code;
        EXPECT_NE(std::strlen(rule.description), 0u) << rule.name;
    }
}

// Every message the passes raise is a rule's, and the text of each rule raises it alone.
TEST(Rules, EveryMessageOfThePassesHasItsRule)
{
    for (const auto& [code, texts] : kTextsOfRules)
        for (const std::string& text : texts) {
            const std::vector<size_t> rules = rulesFound(text);
            EXPECT_EQ(rules.size(), 1u) << code << ": " << text;
            if (rules.size() != 1)
                continue;
            if (rules[0] == kNoRule) {
                ADD_FAILURE() << code << ": a message of no rule in " << text;
                continue;
            }
            EXPECT_EQ(kRules[rules[0]].code, code) << text;
        }
}

// The table holds no row for a pass that no text above raises: each row of a pass is
// tested, and a row of a pass that was removed is found.
TEST(Rules, EveryRuleOfThePassesIsRaised)
{
    for (const Rule& rule : kRules) {
        // The loader's refusals and the write step's are raised before and after the passes;
        // the code of an unreadable file is raised by no text.
        if (rule.pass == RulePass::loading || rule.pass == RulePass::writing)
            continue;
        EXPECT_EQ(kTextsOfRules.count(rule.code), 1u) << rule.code << " " << rule.name;
    }
}

// The loader's refusals of what a file holds are rules too; its other failures are not.
TEST(Rules, ContentRefusalsAreRulesAndOtherFailuresNot)
{
    const std::string dir = scratchDir();
    std::string empty = dir + "empty.cpp";
    std::string missing = dir + "missing.cpp";
    writeBytes(empty, "");
    std::vector<char*> words{empty.data(), missing.data()};
    const CheckOptions options{false, {outputFormatNamed("json-lines"), false, false, false}, nullptr, {}};
    int status = 0;
    const AbortReport report = runCapturing([&] { status = checkFiles(words.data(), 2, options); });
    EXPECT_EQ(status, 2);
    EXPECT_NE(report.out.find("\"rule\": \"empty-file\", \"code\": \"Q401\""), std::string::npos)
        << report.out;
    EXPECT_EQ(report.out.find("missing"), std::string::npos) << report.out;
}

// CR LF line ends: a refusal of what the text holds where the text mode drops them (its
// rule, at 1:1), a character problem where it keeps them.
TEST(Rules, LineEndsTheTextModeDropsAreARule)
{
    std::FILE* const stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("x;\r\n", stream);
    std::rewind(stream);
    const char* cause = nullptr;
    std::vector<Problem> problems;
    {
        const ProblemRecord record;
        try {
            readSrcStream(stream, "a.cpp", nullptr);
            runPasses(0, kReportingPasses);
        } catch (const FileEnded& ended) {
            EXPECT_TRUE(ended.refused()) << ended.message;
            cause = ended.cause;
        }
        problems = takeProblems();
    }
    resetSrcContext();
    std::fclose(stream);
    ASSERT_EQ(problems.size(), 1u);
    ASSERT_NE(problemRule(problems[0].message), RuleId::none);
    const Rule& rule = ruleRow(problemRule(problems[0].message));
#if defined(_WIN32)
    EXPECT_STREQ(rule.name, "text-mode-bytes");
    EXPECT_EQ(problems[0].column, 1);
    ASSERT_NE(cause, nullptr);
    EXPECT_NE(std::strstr(cause, "CR LF"), nullptr);
#else
    EXPECT_STREQ(rule.name, "invalid-character");
    EXPECT_EQ(problems[0].column, 3);
    EXPECT_EQ(cause, nullptr);
#endif
}

// The keys of the blank offences have the lines of the full problems, also where a line feed
// ends a block of the text's 64 bytes or begins the next one, and where a line breaks the rule
// twice.
TEST(Rules, KeysOfBlankOffencesHaveTheirLinesAtBlockEdges)
{
    using Found = std::vector<std::pair<int32_t, std::string>>;
    const struct {
        std::string text;
        Found found;
    } cases[] = {
        {std::string(62, 'x') + " \na  b\nc \n",
         {{1, "trailing-blank"}, {2, "double-space"}, {3, "trailing-blank"}}},
        {std::string(63, 'x') + " \n\n\n d  e  f \n",
         {{1, "trailing-blank"}, {4, "double-space"}, {4, "trailing-blank"}}},
        {std::string(64, 'x') + "\n  \n" + std::string(70, 'y') + "  z\n",
         {{2, "double-space"}, {2, "trailing-blank"}, {3, "double-space"}}},
    };
    for (const auto& c : cases) {
        for (const bool keys : {true, false}) {
            loadText(c.text);
            const ProblemRecord record;
            if (keys)
                recordKeysOnly();
            runChecks();
            Found found;
            // A message of no rule is named so, never read past the table.
            const auto nameOf = [](uint32_t message) -> std::string {
                const RuleId rule = problemRule(message);
                return rule == RuleId::none ? "(no rule)" : ruleRow(rule).name;
            };
            if (keys) {
                for (const ProblemKey& key : takeProblemKeys())
                    found.emplace_back(key.line, nameOf(key.message));
            } else {
                for (const Problem& problem : takeProblems())
                    found.emplace_back(problem.line, nameOf(problem.message));
            }
            unloadText();
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, c.found) << c.text << (keys ? " (keys)" : " (problems)");
        }
    }
}

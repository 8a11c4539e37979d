// The rules a problem can break, one row per id, in the order of the ids: each with a stable
// name and code, the pass that raises it, and what --explain, the full form's help line and
// the SARIF log say of each. Their messages are the record's (rule_messages.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "problems.h"
#include "rule_id.h"
#include "rule_messages.h"

// Where a rule is raised: the checks, in the order of the pipeline, then the line comment
// pass, the loader and the write step.
enum class RulePass : uint8_t {
    invalidChars,
    backslashes,
    blanks,
    doubleQuoted,
    singleQuoted,
    lineComments,
    loading,
    writing,
};

struct Rule {
    RuleId id;
    const char* name;         // kebab case
    const char* code;         // a letter and digits
    const char* description;  // one sentence, for reports that list the rules
    RulePass pass;
    // What the rule refuses and why: what the conversion would do with such a text. Sentences
    // of plain text, filled to the width of the screen where shown.
    const char* refuses = "";
    // A refused text and its accepted form, each one or more whole lines; null where no short
    // text shows it, and then `example` says it in words.
    const char* refused = nullptr;
    const char* accepted = nullptr;
    const char* example = nullptr;
    bool mended = false;     // quillet --fix mends it
    const char* remedy = "";  // one line: what to do, for the full form's help line
    bool ofContent = true;   // false for the code of a file that could not be read at all
};

extern const std::array<Rule, kRuleCount> kRules;

// The message format of a rule (its first), empty for the rule of an unreadable file.
inline const char* formatOf(const Rule& rule)
{
    return ruleFormat(rule.id).text();
}

inline constexpr size_t kNoRule = static_cast<size_t>(-1);

// The index in kRules of the rule that `word` names, by its code or its name, in any case; or
// kNoRule.
size_t ruleNamed(const char* word);

// The index in kRules of the code of a file that could not be read.
size_t unreadableFileRule();

// The row of a rule.
const Rule& ruleRow(RuleId rule);

// The index in kRules of a rule, or kNoRule for none; and of the rule of a problem's message.
inline size_t indexOfRule(RuleId rule)
{
    return rule == RuleId::none ? kNoRule : indexOf(rule);
}

inline size_t problemRuleIndex(uint32_t message)
{
    return indexOfRule(problemRule(message));
}

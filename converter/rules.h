// The rules a problem can break, each with a stable name and code, found by the format of
// the message that reports it, and what --explain, the full form's help line and the SARIF
// log say of each.
#pragma once

#include <cstddef>
#include <vector>

#include "rule_id.h"

struct Rule {
    const char* name;         // kebab case
    const char* code;         // a letter and digits
    const char* format;       // the message's format, exactly as raised; empty for none
    const char* description;  // one sentence, for reports that list the rules
    const char* otherFormat = nullptr;  // a second message of the same rule, or null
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

extern const std::vector<Rule> kRules;

// The index in kRules of the rule whose format is `format`, or kNoRule.
inline constexpr size_t kNoRule = static_cast<size_t>(-1);
size_t ruleOfFormat(const char* format);

// The index in kRules of the rule that `word` names, by its code or its name, in any case; or
// kNoRule.
size_t ruleNamed(const char* word);

// The index in kRules of the code of a file that could not be read.
size_t unreadableFileRule();

// The row of a rule.
const Rule& ruleRow(RuleId rule);

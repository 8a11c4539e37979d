// The rules a problem can break, each with a stable name and code, found by the format of
// the message that reports it.
#pragma once

#include <cstddef>
#include <vector>

struct Rule {
    const char* name;         // kebab case
    const char* code;         // a letter and digits
    const char* format;       // the message's format, exactly as raised
    const char* description;  // one sentence, for reports that list the rules
    const char* otherFormat = nullptr;  // a second message of the same rule, or null
};

extern const std::vector<Rule> kRules;

// The index in kRules of the rule whose format is `format`, or kNoRule.
inline constexpr size_t kNoRule = static_cast<size_t>(-1);
size_t ruleOfFormat(const char* format);

// quillet --explain RULE: what a rule refuses and why, an example and its accepted form, and
// whether --fix mends it.
#pragma once

#include <string>

#include "rules.h"

// The explanation of a rule, as --explain prints it: lines of at most 78 columns.
std::string ruleExplanation(const Rule& rule);

// The explanation in Markdown, as SARIF's help carries it: the texts' punctuation escaped,
// the examples as code blocks.
std::string ruleMarkdown(const Rule& rule);

// An example's text as --explain shows it: each line after four spaces, a byte outside tab and
// space to tilde, and a blank that ends a line, as \xNN.
std::string shownExample(const char* text);

// The rule nearest to `word` by its code or name, for a hint after a word of none; kNoRule
// when none is near.
size_t nearestRule(const char* word);

// Prints the rule's explanation on standard output; status 0, or the usage error's for a word
// that names no rule.
int explainRule(const char* word);

// quillet --explain.
#include "explain_mode.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console_text.h"

namespace {

// Turns a rule's table entry into help text, plain or Markdown, and answers a word that names no
// rule with the nearest known one. Both renderings take the same fields in the same order and
// share the example display and the closing sentence on --fix. The command looks the word up
// first, and only on failure measures its edit distance to the rules' codes and names for a hint.
constexpr size_t kWidth = 78;

// The words of `text` filled into lines of at most kWidth columns, each ended by a line feed.
void appendFilled(std::string& out, std::string_view text)
{
    // Zero means that nothing is on the line yet, so no space or break goes before the first word.
    // A word wider than kWidth is not split and overruns its line.
    size_t column = 0;
    while (!text.empty()) {
        const size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // The last word has no space after it, so the cut is held to the text's size;
        // remove_prefix beyond it is undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The 1 is the joining space: at column 70 a word of 7 letters still fits (78), one of 8
        // starts a new line.
        if (column != 0 && column + 1 + word.size() > kWidth) {
            out += '\n';
            column = 0;
        }
        if (column != 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    out += '\n';
}

const char* fixSentence(const Rule& rule)
{
    return rule.mended ? "quillet --fix mends this." : "quillet --fix does not mend this.";
}

// Levenshtein distance, ignoring case, in a single row: after pass i, row[j] is the cost of
// turning the first i letters of `a` into the first j of `b`. "cat" to "cart" gives 1.
size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, since the next column needs it as its diagonal.
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string shownExample(const char* text)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out = "    ";
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Reading p[1] stays in bounds because *p is not the terminator. Of several blanks ending
        // a line only the last is escaped: "a", two spaces and a line feed show as "a \x20".
        const bool endsLine = p[1] == '\n' || p[1] == '\0';
        if (c == '\n') {
            // A final line feed starts no further indented line.
            out += p[1] == '\0' ? "\n" : "\n    ";
        } else if (c == '\t' && !endsLine) {
            out += '\t';
        } else if (c < 0x20 || c > 0x7e || (c == ' ' && endsLine) || c == '\t') {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.back() != '\n')
        out += '\n';
    return out;
}

std::string ruleExplanation(const Rule& rule)
{
    std::string out;
    appendFilled(out, std::string(rule.code) + ' ' + rule.name + ": " + rule.description);
    out += '\n';
    appendFilled(out, rule.refuses);
    out += '\n';
    // `accepted` is read whenever `refused` is set, so a rule must give both or neither; without
    // them `example` is filled as prose.
    if (rule.refused != nullptr) {
        out += "Refused:\n" + shownExample(rule.refused);
        out += "Accepted:\n" + shownExample(rule.accepted);
    } else {
        appendFilled(out, rule.example);
    }
    out += '\n';
    appendFilled(out, std::string("What to do: ") + rule.remedy + ".");
    out += fixSentence(rule);
    out += '\n';
    return out;
}

std::string ruleMarkdown(const Rule& rule)
{
    // Every ASCII punctuation character may be escaped in Markdown, and then stands for itself.
    const auto escaped = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (std::ispunct(static_cast<unsigned char>(c)) != 0)
                out += '\\';
            out += c;
        }
        return out;
    };
    std::string out = "**" + escaped(rule.code) + " " + escaped(rule.name) + "**: " +
                      escaped(rule.description) + "\n\n" + escaped(rule.refuses) + "\n\n";
    if (rule.refused != nullptr) {
        // The four spaces from shownExample, after an empty line, make a Markdown code block,
        // where backslashes are literal; so the examples are not escaped.
        out += "Refused:\n\n" + shownExample(rule.refused) + "\nAccepted:\n\n" +
               shownExample(rule.accepted) + "\n";
    } else {
        out += escaped(rule.example) + "\n\n";
    }
    out += "What to do: " + escaped(rule.remedy) + "\\. " +
           escaped(fixSentence(rule)) + "\n";
    return out;
}

size_t nearestRule(const char* word)
{
    size_t nearest = kNoRule;
    size_t best = 0;
    for (size_t i = 0; i < kRules.size(); ++i)
        for (const char* known : {kRules[i].code, kRules[i].name}) {
            const size_t distance = editDistance(word, known);
            // Near: at most a third of the known word's letters wrong.
            if (distance * 3 <= std::strlen(known) && (nearest == kNoRule || distance < best)) {
                nearest = i;
                best = distance;
            }
        }
    return nearest;
}

int explainRule(const char* word)
{
    const size_t rule = ruleNamed(word);
    if (rule == kNoRule) {
        std::string why = std::string("unknown rule '") + word + "'";
        const size_t near = nearestRule(word);
        if (near != kNoRule)
            why += std::string(": did you mean ") + kRules[near].code + " " + kRules[near].name +
                   "?";
        else
            why += ": 'quillet --help' lists the rules";
        return reportUsageError("quillet", why);
    }
    writeText(stdout, ruleExplanation(kRules[rule]));
    return 0;
}

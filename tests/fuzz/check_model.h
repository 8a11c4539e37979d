// A model of the checks' verdicts, written from their rules alone: it classifies the text
// with a construct walk of its own and judges it check by check, in the pipeline's order.
// It includes nothing of the product, so that a fault in the cursor or in a check shows
// as a disagreement rather than being shared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace model {

enum Kind { kCode, kLineComment, kBlockComment, kDoubleQuoted, kSingleQuoted };

struct Literal {
    size_t open;
    size_t close;  // the closing quote, or npos while it is open at the end
    char quote;
};

struct Classes {
    std::vector<Kind> kind;  // the construct of each character
    std::vector<Literal> literals;
};

// The construct of each character, by the transitions of the cursor: "//" opens a line
// comment that closes at its line feed; "/*" a block comment that closes at a slash after
// an asterisk three or more characters on; a quote a literal that closes at the next quote
// of its kind after an even number of backslashes.
inline Classes classify(std::string_view t)
{
    Classes c;
    c.kind.resize(t.size());
    Kind state = kCode;
    size_t start = 0;
    auto next = [&](size_t i) { return i + 1 < t.size() ? t[i + 1] : '\0'; };
    for (size_t i = 0; i < t.size(); ++i) {
        if (state != kCode) {
            c.kind[i] = state;
            bool closes = false;
            if (state == kLineComment) {
                closes = t[i] == '\n';
            } else if (state == kBlockComment) {
                closes = t[i] == '/' && t[i - 1] == '*' && i - start >= 3;
            } else if (t[i] == t[start]) {
                size_t backslashes = 0;
                while (i - backslashes - 1 > start && t[i - backslashes - 1] == '\\')
                    ++backslashes;
                closes = backslashes % 2 == 0;
            }
            if (closes) {
                if (state == kDoubleQuoted || state == kSingleQuoted)
                    c.literals.back().close = i;
                state = kCode;
            }
            continue;
        }
        if (t[i] == '/' && next(i) == '/')
            state = kLineComment;
        else if (t[i] == '/' && next(i) == '*')
            state = kBlockComment;
        else if (t[i] == '"')
            state = kDoubleQuoted;
        else if (t[i] == '\'')
            state = kSingleQuoted;
        if (state == kDoubleQuoted || state == kSingleQuoted)
            c.literals.push_back({i, std::string_view::npos, t[i]});
        start = i;
        c.kind[i] = state;
    }
    return c;
}

// A check's refusal: the pass, a piece of its message that names the rule, and the place
// that the report points at.
struct Verdict {
    bool refused = false;
    std::string_view pass;
    std::string rule;
    size_t at = 0;
};

inline Verdict refuse(std::string_view pass, std::string rule, size_t at)
{
    return {true, pass, std::move(rule), at};
}

inline bool isIn(char c, std::string_view set)
{
    return c != '\0' && set.find(c) != std::string_view::npos;
}

inline bool printable(char c)
{
    return c >= 32 && c <= 126;
}

// The rules of a literal's place, the same for both kinds but for what may follow it.
inline Verdict judgePlace(std::string_view t, const Literal& l, std::string_view pass,
                          std::string_view acceptedAfter)
{
    if (l.open == 0)
        return refuse(pass, "non suitable position", l.open);
    if (!isIn(t[l.open - 1], "\t ({"))
        return refuse(pass, "invalid character before", l.open);
    const char after = l.close + 1 < t.size() ? t[l.close + 1] : '\0';
    if (!isIn(after, acceptedAfter))
        return refuse(pass, "invalid character after", l.close);
    return {};
}

inline Verdict judgeDoubleQuoted(std::string_view t, const Literal& l)
{
    constexpr std::string_view pass = "checkDoubleQuotes";
    if (l.close - l.open == 1)
        return refuse(pass, "empty double-quoted", l.close);
    for (size_t k = l.open + 1; k < l.close; ++k)
        if (t[k] == '\\') {
            if (!isIn(t[k + 1], "nt\""))
                return refuse(pass, "invalid escaped character (ASCII-code: " +
                                        std::to_string(static_cast<unsigned char>(t[k + 1])) + ")",
                              k);
        }
    return judgePlace(t, l, pass, ",);} \n");
}

inline Verdict judgeSingleQuoted(std::string_view t, const Literal& l)
{
    constexpr std::string_view pass = "checkSingleQuotes";
    const size_t span = l.close - l.open;
    if (span == 1)
        return refuse(pass, "empty single quoted", l.close);
    if (span == 2 && !printable(t[l.open + 1]))
        return refuse(pass, "non-printable", l.open);
    if (span > 3)
        return refuse(pass, "too many characters", l.open);
    if (span == 3 && t[l.open + 1] != '\\')
        return refuse(pass, "two invalid characters", l.open);
    if (span == 3 && !isIn(t[l.open + 2], "'0\\nrt"))
        return refuse(pass, "invalid escaped character", l.open);
    return judgePlace(t, l, pass, ",);} :");
}

// The first refusal of the first check that refuses the text, or no refusal. The character
// check holds every byte of the file, a NUL included, so the later checks see no NUL.
inline Verdict judge(std::string_view t)
{
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] != '\t' && t[i] != '\n' && !printable(t[i]))
            return refuse("checkNonPrintChars", "invalid character in input file", i);

    const Classes c = classify(t);
    for (size_t i = 0; i < t.size(); ++i)
        if (c.kind[i] == kCode && t[i] == '\\')
            return refuse("checkEscapedChars", "escaped character outside", i);

    for (size_t i = 0; i < t.size(); ++i) {
        if (c.kind[i] == kDoubleQuoted || c.kind[i] == kSingleQuoted)
            continue;
        if (t[i] == '\n' && i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\t'))
            return refuse("checkExcessSpaces", "redundant space", i);
        if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ' ')
            return refuse("checkExcessSpaces", "two consecutive spaces", i);
    }

    const auto judgeKind = [&](char quote, auto judgeOne, std::string_view pass,
                               std::string_view unclosed) {
        for (const Literal& l : c.literals) {
            if (l.quote != quote)
                continue;
            if (l.close == std::string_view::npos)
                return refuse(pass, std::string(unclosed), l.open);
            if (Verdict v = judgeOne(t, l); v.refused)
                return v;
        }
        return Verdict{};
    };
    if (Verdict v = judgeKind('"', judgeDoubleQuoted, "checkDoubleQuotes",
                              "opening double quotes without");
        v.refused)
        return v;
    return judgeKind('\'', judgeSingleQuoted, "checkSingleQuotes",
                     "opening single quotes without");
}

}  // namespace model

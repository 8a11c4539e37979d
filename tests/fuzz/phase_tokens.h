// The preprocessing tokens of a text, written from the translation phases of the C and C++
// standards and nothing else: phase 1 maps the bytes to characters (line ends, trigraphs),
// phase 2 deletes each backslash-newline, phase 3 cuts the characters into tokens and
// whitespace. A token keeps its spelling after phases 1 and 2, a literal or header name the
// bytes it came from, and every token whether whitespace went before it and whether it begins
// a line: a mend that changes none of that changes nothing a compiler reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace phase_tokens {

// The ways compilers part: trigraphs replaced in phase 1 or not; C++ (raw strings, digit
// separators) or C; a backslash, blanks, then a newline taken for a splice in phase 2 or not.
constexpr unsigned kTrigraphs = 1;
constexpr unsigned kCplusplus = 2;
constexpr unsigned kSpliceAfterBlanks = 4;
constexpr unsigned kWays = 8;

struct Token {
    std::string spelling;
    bool spaceBefore;
    bool lineStart;
    bool literal;  // a literal or a header name, spelled by its bytes
    size_t byteStart;
    size_t byteEnd;

    bool operator==(const Token& other) const
    {
        return spelling == other.spelling && spaceBefore == other.spaceBefore &&
               lineStart == other.lineStart && literal == other.literal;
    }
};

// A character of the phases, with the bytes it stands for.
struct Char {
    int c;
    size_t byteStart;
    size_t byteEnd;
};

inline bool isWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

inline bool isIdentifierChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

// Phase 1: a leading byte order mark is no character; CR LF, CR and LF are each one
// new-line; with trigraphs, each of the nine stands for its character. A last Ctrl-Z, the
// only one, ends the file (as the compilers of DOS had it).
inline std::vector<Char> phaseOne(const std::string& bytes, bool trigraphs)
{
    static const std::string kFrom = "=(/)'<!>-";
    static const std::string kTo = "#[\\]^{|}~";
    std::vector<Char> chars;
    size_t k = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t end = bytes.size();
    if (end > k && bytes[end - 1] == '\x1a' && bytes.find('\x1a') == end - 1)
        --end;
    while (k < end) {
        if (bytes[k] == '\r') {
            const size_t width = k + 1 < end && bytes[k + 1] == '\n' ? 2 : 1;
            chars.push_back({'\n', k, k + width});
            k += width;
        } else if (trigraphs && k + 2 < end && bytes[k] == '?' && bytes[k + 1] == '?' &&
                   kFrom.find(bytes[k + 2]) != std::string::npos) {
            chars.push_back({kTo[kFrom.find(bytes[k + 2])], k, k + 3});
            k += 3;
        } else {
            chars.push_back({static_cast<unsigned char>(bytes[k]), k, k + 1});
            ++k;
        }
    }
    return chars;
}

// Phase 2: each backslash that a new-line follows (blanks between, in one way) is deleted with it.
inline std::vector<Char> phaseTwo(const std::vector<Char>& chars, bool afterBlanks)
{
    std::vector<Char> spliced;
    for (size_t k = 0; k < chars.size(); ++k) {
        if (chars[k].c == '\\') {
            size_t n = k + 1;
            while (afterBlanks && n < chars.size() && isWhite(chars[n].c))
                ++n;
            if (n < chars.size() && chars[n].c == '\n') {
                k = n;
                continue;
            }
        }
        spliced.push_back(chars[k]);
    }
    return spliced;
}

// Phase 3.
class Tokenizer {
public:
    Tokenizer(const std::string& bytes, unsigned way)
        : bytes_(bytes),
          chars_(phaseTwo(phaseOne(bytes, (way & kTrigraphs) != 0), (way & kSpliceAfterBlanks) != 0)),
          cplusplus_((way & kCplusplus) != 0),
          textEnd_(bytes.size() - (!bytes.empty() && bytes.back() == '\x1a' &&
                                           bytes.find('\x1a') == bytes.size() - 1
                                       ? 1
                                       : 0))
    {
    }

    std::vector<Token> tokens()
    {
        while (at_ < chars_.size()) {
            const int c = chars_[at_].c;
            if (c == '\n') {
                space_ = lineStart_ = true;
                directive_ = 0;
                hasInclude_ = 0;
                ++at_;
            } else if (isWhite(c)) {
                space_ = true;
                ++at_;
            } else if (c == '/' && charAt(at_ + 1) == '*') {
                skipBlockComment();
            } else if (c == '/' && charAt(at_ + 1) == '/') {
                while (at_ < chars_.size() && chars_[at_].c != '\n')
                    ++at_;
                space_ = true;
            } else {
                token();
            }
        }
        return tokens_;
    }

private:
    int charAt(size_t k) const { return k < chars_.size() ? chars_[k].c : -1; }

    void skipBlockComment()
    {
        size_t k = at_ + 2;
        while (k < chars_.size() && !(chars_[k].c == '*' && charAt(k + 1) == '/'))
            ++k;
        at_ = k < chars_.size() ? k + 2 : chars_.size();
        space_ = true;
    }

    void token()
    {
        const size_t start = at_;
        const int c = chars_[at_].c;
        bool literal = false;
        const bool headerNameHere = (directive_ == 2 || hasInclude_ == 2) && c == '<';
        hasInclude_ = hasInclude_ == 1 && c == '(' ? 2 : 0;
        if (headerNameHere && headerNameEnd() != 0) {
            at_ = headerNameEnd();
            literal = true;
        } else if (c == '"' || c == '\'') {
            quoted(c);
            literal = true;
        } else if ((c >= '0' && c <= '9') || (c == '.' && charAt(at_ + 1) >= '0' && charAt(at_ + 1) <= '9')) {
            number();
        } else if (isIdentifierChar(c)) {
            literal = identifierOrLiteral();
        } else {
            ++at_;
        }
        push(start, literal);
        afterToken();
    }

    // The end of a header name that opens here, before the new-line; 0 when none.
    size_t headerNameEnd() const
    {
        for (size_t k = at_ + 1; k < chars_.size() && chars_[k].c != '\n'; ++k)
            if (chars_[k].c == '>')
                return k + 1;
        return 0;
    }

    // A character constant or string literal from its quote: escapes, and the rest of the
    // line for one that no quote closes, spelled by its bytes up to the new-line (the
    // splices on the way too).
    void quoted(int quote)
    {
        ++at_;
        while (at_ < chars_.size() && chars_[at_].c != '\n') {
            const int c = chars_[at_++].c;
            if (c == quote)
                return;
            if (c == '\\' && at_ < chars_.size() && chars_[at_].c != '\n')
                ++at_;
        }
        rawEnd_ = at_ < chars_.size() ? chars_[at_].byteStart : textEnd_;
    }

    void number()
    {
        ++at_;
        while (at_ < chars_.size()) {
            const int c = chars_[at_].c;
            const int before = chars_[at_ - 1].c;
            if (isIdentifierChar(c) || c == '.' ||
                ((c == '+' || c == '-') && (before == 'e' || before == 'E' || before == 'p' || before == 'P')) ||
                (cplusplus_ && c == '\'' && isIdentifierChar(charAt(at_ + 1))))
                ++at_;
            else
                return;
        }
    }

    // An identifier, or the encoding prefix of a literal that it opens: whether a literal.
    bool identifierOrLiteral()
    {
        std::string word;
        while (at_ < chars_.size() && isIdentifierChar(chars_[at_].c))
            word += static_cast<char>(chars_[at_++].c);
        const int next = charAt(at_);
        if ((next == '"' || next == '\'') && (word == "L" || word == "u" || word == "U" || word == "u8")) {
            quoted(next);
            return true;
        }
        if (next == '"' && cplusplus_ &&
            (word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R")) {
            rawString();
            return true;
        }
        if (word == "__has_include" || word == "__has_include_next" || word == "__has_embed")
            hasInclude_ = 1;
        return false;
    }

    // A raw string from its quote: phases 1 and 2 are undone inside it, so its delimiter and
    // body are read in the bytes themselves.
    void rawString()
    {
        const size_t open = chars_[at_].byteEnd;
        size_t k = open;
        while (k < bytes_.size() && k - open <= 16 &&
               std::string(" ()\\\t\v\f\r\n").find(bytes_[k]) == std::string::npos)
            ++k;
        size_t end = 0;
        if (k < bytes_.size() && bytes_[k] == '(' && k - open <= 16) {
            const std::string closer = ")" + bytes_.substr(open, k - open) + "\"";
            const size_t close = bytes_.find(closer, k + 1);
            end = close == std::string::npos ? bytes_.size() : close + closer.size();
        } else {
            // No raw string: the rest of the line is one token that is none.
            end = open;
            while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r')
                ++end;
        }
        while (at_ < chars_.size() && chars_[at_].byteStart < end)
            ++at_;
        rawEnd_ = end;
    }

    void push(size_t start, bool literal)
    {
        Token t{std::string(), space_, lineStart_, literal, chars_[start].byteStart, chars_[at_ - 1].byteEnd};
        if (rawEnd_ != 0)
            t.byteEnd = rawEnd_;
        rawEnd_ = 0;
        if (literal)
            t.spelling = bytes_.substr(t.byteStart, t.byteEnd - t.byteStart);
        else
            for (size_t k = start; k < at_; ++k)
                t.spelling += static_cast<char>(chars_[k].c);
        tokens_.push_back(t);
    }

    // A directive's '#' at the start of a line, then the names that take a header name.
    void afterToken()
    {
        const Token& t = tokens_.back();
        if (t.lineStart && (t.spelling == "#" || (t.spelling == "%" && charAt(at_) == ':'))) {
            if (t.spelling == "%") {
                ++at_;
                tokens_.back().spelling = "%:";
            }
            directive_ = 1;
        } else if (directive_ == 1 && (t.spelling == "include" || t.spelling == "include_next" ||
                                       t.spelling == "import" || t.spelling == "embed")) {
            directive_ = 2;
        } else {
            directive_ = directive_ == 1 || directive_ == 2 ? 3 : directive_;
        }
        space_ = lineStart_ = false;
    }

    const std::string& bytes_;
    std::vector<Char> chars_;
    bool cplusplus_;
    size_t textEnd_;  // the end of the bytes that phase 1 reads
    size_t at_ = 0;
    bool space_ = false;
    bool lineStart_ = true;
    int directive_ = 0;   // 1 after a directive's '#', 2 after a name that takes a header name
    int hasInclude_ = 0;  // 1 after __has_include, 2 after its '('
    std::vector<Token> tokens_;
    size_t rawEnd_ = 0;   // the end of the raw string just read
};

inline std::vector<Token> tokensOf(const std::string& bytes, unsigned way)
{
    return Tokenizer(bytes, way).tokens();
}

}  // namespace phase_tokens

// A reader of the first translation phases. Phases 1 and 2 (trigraphs, line ends, splices)
// are read on the fly by a cursor that yields one character of the spliced text at a time
// with the place of its bytes; phase 3 picks the literals and header names out of those
// characters. A raw string takes its body from the bytes themselves, as the phases that
// came before are undone in it.
#include "compiler_reading.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "block_reader.h"

namespace {

constexpr int kEnd = -1;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool isWordChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// What a trigraph "??c" stands for; 0 when "??c" is none.
char trigraphOf(char c)
{
    switch (c) {
    case '=': return '#';
    case '(': return '[';
    case '/': return '\\';
    case ')': return ']';
    case '\'': return '^';
    case '<': return '{';
    case '!': return '|';
    case '>': return '}';
    case '-': return '~';
    default: return 0;
    }
}

// The characters of the text after phases 1 and 2, one at a time. `at` is the first byte of
// the next character, or of a splice that stands before it.
class SplicedText {
public:
    SplicedText(std::string_view text, unsigned way) : text_(text), way_(way) {}

    // The bytes of a line end at `at` (LF, CR LF or a lone CR); 0 when none is there.
    size_t lineEndAt(size_t at) const
    {
        if (at >= text_.size())
            return 0;
        if (text_[at] == '\n')
            return 1;
        if (text_[at] != '\r')
            return 0;
        return at + 1 < text_.size() && text_[at + 1] == '\n' ? 2 : 1;
    }

    // The bytes of a backslash at `at`, itself or "??/" with trigraphs; 0 when none.
    size_t backslashAt(size_t at) const
    {
        if (at < text_.size() && text_[at] == '\\')
            return 1;
        if ((way_ & kReadTrigraphs) != 0 && at + 2 < text_.size() && text_[at] == '?' &&
            text_[at + 1] == '?' && text_[at + 2] == '/')
            return 3;
        return 0;
    }

    // Where the next character begins: past every splice at `at`.
    size_t pastSplices(size_t at) const
    {
        while (true) {
            const size_t backslash = backslashAt(at);
            if (backslash == 0)
                return at;
            size_t p = at + backslash;
            if ((way_ & kReadBlankSplices) != 0)
                while (p < text_.size() && isBlank(text_[p]))
                    ++p;
            const size_t lineEnd = lineEndAt(p);
            if (lineEnd == 0)
                return at;
            at = p + lineEnd;
        }
    }

    // The character at `at` (a line end as '\n'), or kEnd; `at` moves past it.
    int take(size_t& at) const
    {
        at = pastSplices(at);
        if (at >= text_.size())
            return kEnd;
        if (const size_t lineEnd = lineEndAt(at); lineEnd != 0) {
            at += lineEnd;
            return '\n';
        }
        if ((way_ & kReadTrigraphs) != 0 && at + 2 < text_.size() && text_[at] == '?' &&
            text_[at + 1] == '?' && trigraphOf(text_[at + 2]) != 0) {
            at += 3;
            return static_cast<unsigned char>(trigraphOf(text_[at - 1]));
        }
        return static_cast<unsigned char>(text_[at++]);
    }

    int peek(size_t at) const { return take(at); }

    std::string_view bytes() const { return text_; }
    bool cplusplus() const { return (way_ & kReadCplusplus) != 0; }

private:
    std::string_view text_;
    unsigned way_;
};

// Phase 3, as far as literals and header names go.
class PieceReader {
public:
    PieceReader(std::string_view text, unsigned way) : text_(text, way) {}

    std::vector<ReadPiece> read()
    {
        size_t at = 0;
        // A byte order mark at the start is no character of the text.
        if (text_.bytes().starts_with("\xEF\xBB\xBF"))
            at = 3;
        bool lineStart = true;  // only blanks and comments since the last line end
        while (true) {
            at = pastQuietBytes(at, lineStart);
            const size_t start = text_.pastSplices(at);
            const int c = text_.take(at);
            if (c == kEnd)
                return pieces_;
            if (c == '\n') {
                lineStart = true;
                continue;
            }
            if (isBlank(static_cast<char>(c)))
                continue;
            if (c == '/' && (text_.peek(at) == '*' || text_.peek(at) == '/')) {
                at = pastComment(at);
                continue;
            }
            const bool directive = lineStart && (c == '#' || (c == '%' && text_.peek(at) == ':'));
            lineStart = false;
            if (directive) {
                if (c == '%')
                    text_.take(at);
                at = pastDirectiveName(at);
            } else if (c == '"' || c == '\'') {
                at = pastLiteral(start, at, c);
            } else if (isDigit(c) || (c == '.' && isDigit(text_.peek(at)))) {
                at = pastNumber(at);
            } else if (isWordChar(c)) {
                at = pastWord(start, at, c);
            }
        }
    }

private:
    // Past the bytes from `at` that read as themselves and open nothing: blanks, punctuation
    // that is no quote, slash, '#', '%' or '.', and whole words that no quote, backslash, '?'
    // or dot follows (no prefix, no part of a number that a separator or sign may carry on),
    // nor __has_include and its kin. The rest is read character by character.
    size_t pastQuietBytes(size_t at, bool& lineStart) const
    {
        const std::string_view bytes = text_.bytes();
        while (at < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[at]);
            if (isBlank(static_cast<char>(c))) {
                ++at;
            } else if (isWordChar(c)) {
                size_t end = at + 1;
                while (end < bytes.size() && isWordChar(static_cast<unsigned char>(bytes[end])))
                    ++end;
                if (end < bytes.size() && std::strchr("\"'\\?.+-", bytes[end]) != nullptr)
                    return at;
                if (c == '_' && bytes.substr(at, end - at).starts_with("__has_"))
                    return at;
                lineStart = false;
                at = end;
            } else if (std::strchr("\"'/#%.\\?\r\n", static_cast<char>(c)) == nullptr) {
                lineStart = false;
                ++at;
            } else {
                return at;
            }
        }
        return at;
    }

    // Past the bytes from `at` that are none of `stops` (nor a NUL): in a comment or a
    // literal they read as themselves and end nothing.
    size_t pastBytesOtherThan(size_t at, const char* stops) const
    {
        const std::string_view bytes = text_.bytes();
        while (at < bytes.size() && bytes[at] != '\0' && std::strchr(stops, bytes[at]) == nullptr)
            ++at;
        return at;
    }

    // A comment whose opener's '/' was taken; where it ends.
    size_t pastComment(size_t at) const
    {
        const bool block = text_.take(at) == '*';
        int before = 0;
        while (true) {
            if (const size_t quiet = pastBytesOtherThan(at, block ? "*/\\?\r\n" : "\\?\r\n"); quiet != at) {
                at = quiet;
                before = 0;
            }
            const size_t here = at;
            const int c = text_.take(at);
            if (c == kEnd)
                return at;
            if (!block && c == '\n')
                return here;
            if (block && before == '*' && c == '/')
                return at;
            before = c;
        }
    }

    // Blanks and comments from `at`, not past a line end.
    size_t pastBlanks(size_t at) const
    {
        while (true) {
            size_t p = at;
            const int c = text_.take(p);
            if (c == '/' && text_.peek(p) == '*') {
                at = pastComment(p);
                continue;
            }
            if (c == kEnd || !isBlank(static_cast<char>(c)))
                return at;
            at = p;
        }
    }

    // The word at `at` (without its first character `first`, taken already) and where it ends.
    std::string wordFrom(int first, size_t& at) const
    {
        std::string word(1, static_cast<char>(first));
        size_t p = at;
        for (int c = text_.take(p); isWordChar(c); c = text_.take(p)) {
            word += static_cast<char>(c);
            at = p;
        }
        return word;
    }

    // The header name that may open at `at`, up to its '>' on the line; where it ends.
    size_t pastHeaderName(size_t at)
    {
        at = pastBlanks(at);
        const size_t open = text_.pastSplices(at);
        size_t p = at;
        if (text_.take(p) != '<')
            return at;
        for (int c = text_.take(p); c != kEnd && c != '\n'; c = text_.take(p))
            if (c == '>') {
                addPiece(open, p);
                return p;
            }
        return at;
    }

    // The directive whose '#' was taken: its name, and the header name that follows some.
    size_t pastDirectiveName(size_t at)
    {
        at = pastBlanks(at);
        size_t p = at;
        const int first = text_.take(p);
        if (first == kEnd || !isWordChar(first))
            return at;
        const std::string name = wordFrom(first, p);
        if (name == "include" || name == "include_next" || name == "import" || name == "embed")
            return pastHeaderName(p);
        // Any other word is read as one outside a directive: it may be a literal's prefix.
        return at;
    }

    // A pp-number whose first character was taken.
    size_t pastNumber(size_t at) const
    {
        int before = 0;
        while (true) {
            size_t p = at;
            const int c = text_.take(p);
            const bool sign = (c == '+' || c == '-') &&
                              (before == 'e' || before == 'E' || before == 'p' || before == 'P');
            const bool separator = c == '\'' && text_.cplusplus() && isWordChar(text_.peek(p));
            if (!isWordChar(c) && c != '.' && !sign && !separator)
                return at;
            before = c;
            at = p;
        }
    }

    // A word whose first character `first` was taken at `start`: a literal's prefix, the
    // name of an operator that takes a header name, or an identifier.
    size_t pastWord(size_t start, size_t at, int first)
    {
        const std::string word = wordFrom(first, at);
        const int next = text_.peek(at);
        if (next == '"' || next == '\'') {
            if (word == "L" || word == "u" || word == "U" || word == "u8") {
                size_t p = at;
                return pastLiteral(start, (text_.take(p), p), next);
            }
            if (next == '"' && text_.cplusplus() &&
                (word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R")) {
                size_t p = at;
                text_.take(p);
                return pastRawString(start, p);
            }
        }
        if (word == "__has_include" || word == "__has_include_next" || word == "__has_embed") {
            size_t p = pastBlanks(at);
            if (text_.take(p) == '(')
                return pastHeaderName(p);
        }
        return at;
    }

    // A quoted literal whose opening quote was taken, `start` being its first byte.
    size_t pastLiteral(size_t start, size_t at, int quote)
    {
        const char stops[] = {static_cast<char>(quote), '\\', '?', '\r', '\n', '\0'};
        while (true) {
            at = pastBytesOtherThan(at, stops);
            const size_t here = at;
            const int c = text_.take(at);
            if (c == kEnd || c == '\n') {
                // Left open: the compilers take the rest of the line for one token.
                addPiece(start, text_.pastSplices(here));
                return here;
            }
            if (c == quote) {
                addPiece(start, at);
                return at;
            }
            if (c == '\\') {
                size_t p = at;
                if (text_.take(p) != '\n')
                    at = p;
            }
        }
    }

    // A raw string whose opening quote ends before `at`: its body is read in the bytes as
    // they are, up to ")delimiter\"".
    size_t pastRawString(size_t start, size_t at)
    {
        const std::string_view bytes = text_.bytes();
        size_t p = at;
        while (p < bytes.size() && p - at <= 16 && bytes[p] != '(' &&
               std::strchr(" ()\\\t\v\f\r\n", bytes[p]) == nullptr)
            ++p;
        if (p >= bytes.size() || bytes[p] != '(' || p - at > 16) {
            // No raw string the compilers accept: the rest of the line, as a literal left open.
            size_t end = at;
            while (end < bytes.size() && text_.lineEndAt(end) == 0)
                ++end;
            addPiece(start, end);
            return end;
        }
        std::string closer(1, ')');
        closer.append(bytes.substr(at, p - at));
        closer.push_back('"');
        const size_t close = bytes.find(closer, p + 1);
        const size_t end = close == std::string_view::npos ? bytes.size() : close + closer.size();
        addPiece(start, end);
        return end;
    }

    void addPiece(size_t start, size_t end)
    {
        pieces_.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end)});
    }

    SplicedText text_;
    std::vector<ReadPiece> pieces_;
};

// Whether a backslash whose bytes end before `at` splices a line: blanks, then a line end.
// 0 when it does not, 1 when it does, 2 when it does with blanks between.
int spliceAfter(std::string_view text, size_t at)
{
    size_t p = at;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    if (p == text.size() || (text[p] != '\n' && text[p] != '\r'))
        return 0;
    return p > at ? 2 : 1;
}

}  // namespace

std::vector<ReadPiece> compilerPieces(std::string_view text, unsigned way)
{
    return PieceReader(text, way).read();
}

namespace {

constexpr ByteRange kSpaces{'\t', '\r'};  // tab, line feed, vertical tab, form feed, carriage return

// The bytes of the block at `start` that the look at the bytes must judge one by one: a
// backslash before a blank or line end, "??", a carriage return, "%:".
template <typename Chars>
[[gnu::always_inline]] inline uint64_t watchedOfBlock(std::string_view text, size_t start)
{
    const auto block = readBlockAt<Chars, byteIs('\\'), byteIs('?'), byteIs('\r'), byteIs('%'), byteIs(':'),
                                   byteIs(' '), kSpaces>(text.data(), start, text.size());
    const uint64_t question = block.template of<byteIs('?')>();
    // What stands after each byte: the next block's first byte for the last.
    uint64_t blankOrEndNext = (block.template of<byteIs(' ')>() | block.template of<kSpaces>()) >> 1;
    uint64_t questionNext = question >> 1;
    uint64_t colonNext = block.template of<byteIs(':')>() >> 1;
    if (start + kBlockChars < text.size()) {
        const char next = text[start + kBlockChars];
        blankOrEndNext |= uint64_t{next == ' ' || (next >= '\t' && next <= '\r')} << 63;
        questionNext |= uint64_t{next == '?'} << 63;
        colonNext |= uint64_t{next == ':'} << 63;
    }
    return (block.template of<byteIs('\\')>() & blankOrEndNext) | (question & questionNext) |
           block.template of<byteIs('\r')>() | (block.template of<byteIs('%')>() & colonNext);
}

// Each watched byte of the text, found a block at a time, handed to `look`.
template <typename Look>
struct WatchedBlocks {
    std::string_view text;
    Look& look;

    template <typename Chars>
    [[gnu::always_inline]] void run()
    {
        for (size_t start = 0; start < text.size(); start += kBlockChars)
            for (uint64_t bits = watchedOfBlock<Chars>(text, start); bits != 0; bits &= bits - 1)
                look(start + static_cast<size_t>(__builtin_ctzll(bits)));
    }
};

}  // namespace

ReadingScan scanForReading(std::string_view text)
{
    ReadingScan scan{false, 0};
    const size_t size = text.size();
    const auto splice = [&](size_t at) {
        const int found = spliceAfter(text, at);
        scan.mayDiffer = scan.mayDiffer || found != 0;
        scan.choices |= found == 2 ? unsigned{kReadBlankSplices} : 0u;
    };
    // The watched bytes are found 64 at a time; each is then looked at on its own.
    auto look = [&](size_t k) {
        switch (text[k]) {
        case '\\':
            splice(k + 1);
            break;
        case '?':
            if (k + 2 < size && text[k + 1] == '?' && trigraphOf(text[k + 2]) != 0) {
                scan.mayDiffer = true;
                scan.choices |= kReadTrigraphs;
                if (text[k + 2] == '/')
                    splice(k + 3);
            }
            break;
        case '%':
            scan.mayDiffer = scan.mayDiffer || (k + 1 < size && text[k + 1] == ':');
            break;
        default:  // a carriage return
            scan.mayDiffer = true;
        }
    };
    WatchedBlocks<decltype(look)> blocks{text, look};
    withBlocks(blocks);
    return scan;
}

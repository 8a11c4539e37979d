/*
 * Parses by recursive descent with one cursor, which moves forward only: readValue looks at the
 * first byte and picks the function for that kind, which leaves the cursor just past what it read.
 * The first fault throws Malformed from any depth, and parseJson turns it into an offset and a
 * reason, so the functions in between need no error checks. Strings are decoded by readJsonString
 * in scratch room that the Reader borrows.
 */
#include "json_reader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "json_string_reader.h"

namespace {

// Thrown to the top of parseJson, which turns it into the reading's error.
struct Malformed {
    // Points into the text being parsed, since parseJson subtracts the text's beginning from it.
    const char* at;
    // Kept as a bare pointer in the JsonError, so it has to outlive the throw: a string literal.
    const char* reason;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The power of ten of a number's first significant digit, from its digits and exponent:
// what tells an underflow from an overflow.
int64_t magnitudeOf(const char* p, const char* end)
{
    // Needs a number whose form readNumber has already checked: the looks at p[1] below rely on a
    // digit following the exponent's letter or sign.
    p += *p == '-';
    int64_t integerDigits = 0;
    int64_t zerosAfterPoint = 0;
    bool significant = false;
    for (; p != end && isDigit(*p); ++p) {
        significant = significant || *p != '0';
        integerDigits += significant;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p) {
            zerosAfterPoint += !significant && *p == '0';
            significant = significant || *p != '0';
        }
    }
    int64_t exponent = 0;
    if (p != end) {
        const bool negative = p[1] == '-';
        const char* digits = p + 1 + (p[1] == '+' || negative);
        // An exponent too long for 64 bits counts as half the maximum, which leaves room to negate
        // it and add the digit count without overflow.
        if (std::from_chars(digits, end, exponent).ec != std::errc())
            exponent = INT64_MAX / 2;
        if (negative)
            exponent = -exponent;
    }
    // 123e400 gives 2 + 400 = 402; 0.00012e-400 has three zeros after the point and gives -4 - 400
    // = -404.
    return (integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1)) + exponent;
}

class Reader {
public:
    Reader(const char* begin, const char* end, StringScratch& scratch)
        : p_(begin), end_(end), scratch_(scratch)
    {
    }

    JsonValue readText()
    {
        JsonValue value = readValue();
        skipBlanks();
        // Also catches what a value leaves behind: in 012 the number ends after the 0.
        if (p_ != end_)
            fail("text after the value");
        return value;
    }

private:
    const char* p_;
    const char* end_;
    int depth_ = 0;
    StringScratch& scratch_;

    [[noreturn]] void fail(const char* reason) const { throw Malformed{p_, reason}; }
    [[noreturn]] static void failAt(const char* at, const char* reason) { throw Malformed{at, reason}; }

    void skipBlanks()
    {
        while (p_ != end_ && isBlank(*p_))
            ++p_;
    }

    bool take(char c)
    {
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    void expectWord(const char* word)
    {
        const size_t length = std::strlen(word);
        // The length is compared first so that memcmp stays inside the text.
        if (static_cast<size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
            fail("not a value");
        p_ += length;
    }

    JsonValue readValue()
    {
        skipBlanks();
        if (p_ == end_)
            fail("no value");
        switch (*p_) {
        case '{':
            return readObject();
        case '[':
            return readArray();
        case '"':
            return readString();
        case 't':
            expectWord("true");
            return true;
        case 'f':
            expectWord("false");
            return false;
        case 'n':
            expectWord("null");
            return nullptr;
        default:
            if (*p_ == '-' || isDigit(*p_))
                return readNumber();
            fail("not a value");
        }
    }

    void enter()
    {
        // Counted before the cursor moves, so the error points at the bracket that opens level 65.
        // A throw leaves the count raised, which is harmless as the Reader ends with it.
        if (++depth_ > kMaxJsonDepth)
            fail("nested too deep");
        ++p_;
        skipBlanks();
    }

    JsonValue readArray()
    {
        enter();
        JsonArray elements;
        if (!take(']')) {
            do {
                // A comma commits to another element, so [1,] fails here at the bracket.
                elements.push_back(readValue());
                skipBlanks();
            } while (take(','));
            if (!take(']'))
                fail("no comma or bracket after an element");
        }
        --depth_;
        return elements;
    }

    JsonValue readObject()
    {
        enter();
        JsonObject members;
        if (!take('}')) {
            do {
                // Needed after a comma, because the quote is tested directly instead of through
                // readValue.
                skipBlanks();
                if (p_ == end_ || *p_ != '"')
                    fail("no name of a member");
                std::string key = readString();
                skipBlanks();
                if (!take(':'))
                    fail("no colon after a member's name");
                // Repeated names are all kept, in order; JsonValue::find chooses among them.
                members.push_back({std::move(key), readValue()});
                skipBlanks();
            } while (take(','));
            if (!take('}'))
                fail("no comma or brace after a member");
        }
        --depth_;
        return members;
    }

    std::string readString()
    {
        std::string text;
        const StringRead read = readJsonString(p_ + 1, end_, text, scratch_);
        if (read.failedAt != nullptr)
            failAt(read.failedAt, read.reason);
        p_ = read.next;
        return text;
    }

    void skipDigits(const char* what)
    {
        if (p_ == end_ || !isDigit(*p_))
            fail(what);
        while (p_ != end_ && isDigit(*p_))
            ++p_;
    }

    JsonValue readNumber()
    {
        const char* start = p_;
        take('-');
        if (!take('0'))
            skipDigits("no digit in a number");
        bool integral = true;
        if (take('.')) {
            integral = false;
            skipDigits("no digit after a decimal point");
        }
        if (take('e') || take('E')) {
            integral = false;
            if (!take('+'))
                take('-');
            skipDigits("no digit in an exponent");
        }
        if (integral) {
            int64_t integer = 0;
            // An integer beyond 64 bits falls through and is read as a double: 9223372036854775808
            // does.
            if (std::from_chars(start, p_, integer).ec == std::errc())
                return integer;
        }
        double number = 0;
        if (std::from_chars(start, p_, number).ec == std::errc())
            return number;
        // from_chars reports too large and too small alike. By magnitude, 1e-400 becomes zero with
        // its sign kept, while 1e400 is refused at its first character.
        if (magnitudeOf(start, p_) < 0)
            return *start == '-' ? -0.0 : 0.0;
        failAt(start, "number out of range");
    }
};

}  // namespace

JsonReading parseJson(std::string_view text)
{
    StringScratch scratch;
    return parseJson(text, scratch);
}

JsonReading parseJson(std::string_view text, StringScratch& scratch)
{
    const char* begin = text.data();
    try {
        Reader reader(begin, begin + text.size(), scratch);
        return {reader.readText(), true, {}};
    } catch (const Malformed& malformed) {
        return {JsonValue(), false, {static_cast<size_t>(malformed.at - begin), malformed.reason}};
    }
}

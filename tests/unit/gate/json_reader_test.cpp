/*
 * Runs parseJson over valid and invalid texts and checks the decoded value or the byte offset of
 * the error. Valid texts mostly go through parsed, which reports a failed reading, and stringOf,
 * which also takes the string out of the value; refused ones call parseJson directly to see the
 * error. Long runs put a special byte at each position in turn, because the reader scans in blocks
 * and a mistake may show only at certain offsets. The last test maps a reading to the JSON-RPC
 * error it calls for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "json_print.h"
#include "json_reader.h"
#include "rpc_errors.h"

namespace {

JsonValue parsed(std::string_view text)
{
    // EXPECT does not stop here, so after a failed reading the caller still gets reading.value,
    // and its own comparison may fail as a second report.
    const JsonReading reading = parseJson(text);
    EXPECT_TRUE(reading.ok) << text << ": " << (reading.ok ? "" : reading.error.reason) << " at "
                            << reading.error.offset;
    return reading.value;
}

std::string stringOf(std::string_view text)
{
    const JsonValue value = parsed(text);
    // The pointer leads into value, so the string is copied out before value goes away. Another
    // kind of value gives null and ends as an empty string.
    const std::string* string = value.get<std::string>();
    EXPECT_NE(string, nullptr) << text;
    return string != nullptr ? *string : std::string();
}

// The text between quotes, as a JSON string's text.
std::string jsonString(std::string_view text)
{
    // Nothing is escaped on the way in: callers write their own backslashes, which lets them pass
    // raw control bytes and invalid UTF-8.
    std::string string(1, '"');
    string += text;
    string += '"';
    return string;
}

// For example, depth 2 with brackets around 1 gives [[1]]; an inner that is itself an array or
// object adds its own level.
std::string nested(int depth, char open, char close, std::string_view inner)
{
    return std::string(static_cast<size_t>(depth), open) + std::string(inner) +
           std::string(static_cast<size_t>(depth), close);
}

TEST(JsonReader, ReadsEveryKindOfValue)
{
    const JsonValue value = parsed(
        " {\"a\" : [null, true, false, 0, -12, 1.5, \"x\"],\r\n\t\"b\":{}, \"c\":[], \"d\":\"\"} ");
    const JsonValue expected = JsonObject{
        {"a", JsonArray{nullptr, true, false, 0, -12, 1.5, "x"}},
        {"b", JsonObject{}},
        {"c", JsonArray{}},
        {"d", ""},
    };
    EXPECT_EQ(value, expected);
}

TEST(JsonReader, KeepsTheOrderOfMembersAndFindsTheLastOfAName)
{
    const JsonValue value = parsed(R"({"z":1,"a":2,"m":3,"a":4})");
    const JsonObject& members = *value.get<JsonObject>();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].key, "z");
    EXPECT_EQ(members[1].key, "a");
    EXPECT_EQ(members[2].key, "m");
    EXPECT_EQ(members[3].key, "a");
    EXPECT_EQ(*value.find("a"), JsonValue(4));
    EXPECT_EQ(*value.find("z"), JsonValue(1));
    EXPECT_EQ(value.find("y"), nullptr);
    // The first member's value is the number 1, and a lookup in something that is not an object
    // finds nothing.
    EXPECT_EQ(members[0].value.find("z"), nullptr);
}

TEST(JsonReader, ReadsIntegersExactlyAndOtherNumbersAsDoubles)
{
    struct Row {
        const char* text;
        JsonValue value;
    };
    // Whole numbers within int64_t stay exact: 9007199254740993 is 2^53 + 1, which no double
    // holds. One step past either limit falls back to double. Range is judged on the whole number,
    // not on its exponent alone: 0.001e311 is 1e308 and fits, while 100000e-405 is 1e-400 and
    // becomes zero.
    const Row rows[] = {
        {"0", 0},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9007199254740993", int64_t{9007199254740993}},
        {"9223372036854775808", 9223372036854775808.0},
        {"-9223372036854775809", -9223372036854775809.0},
        {"1.0", 1.0},
        {"1e2", 100.0},
        {"1E+2", 100.0},
        {"-2.5e-3", -0.0025},
        {"0.1", 0.1},
        {"5e-324", 5e-324},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.0001e-397", 0.0},
        {"100000e-405", 0.0},
        {"0.001e311", 1e308},
        {"1e-99999999999999999999999", 0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const Row& row : rows) {
        const JsonValue value = parsed(row.text);
        EXPECT_EQ(value, row.value) << row.text;
        // Since -0.0 == 0.0, the comparison above can't tell them apart; the sign of a zero double
        // is checked separately, so that -1e-400 keeps its minus.
        if (const double* number = row.value.get<double>(); number != nullptr && *number == 0) {
            EXPECT_EQ(std::signbit(*value.get<double>()), std::signbit(*number)) << row.text;
        }
    }
}

TEST(JsonReader, DecodesEscapes)
{
    struct Row {
        const char* text;
        std::string_view decoded;
    };
    // A pair joins as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00): d83d and de00 give
    // 0x10000 + 0xF400 + 0x200 = U+1F600. In d83d d83d de00 the first half stands alone and the
    // second still finds its partner.
    const Row rows[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\u0000")", std::string_view("\0", 1)},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
        // An unpaired half reads as U+FFFD, and what follows it stays as it is.
        {R"("\ud83d")", "\xEF\xBF\xBD"},
        {R"("\ud83dx")", "\xEF\xBF\xBDx"},
        {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},
        {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"("\ud83d\n")", "\xEF\xBF\xBD\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(stringOf(row.text), row.decoded) << row.text;
}

TEST(JsonReader, ReplacesEachInvalidPartOfUtf8)
{
    struct Row {
        std::string_view bytes;
        std::string_view decoded;
    };
    const std::string_view fffd = "\xEF\xBF\xBD";
    // One mark replaces the longest start of a sequence that could still have become valid. E2 82
    // could, so it gives one mark; after E0 an 80 can't follow, so E0 80 AF gives three.
    const Row rows[] = {
        {"a\xC3\xA9z", "a\xC3\xA9z"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xFF", fffd},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC3", fffd},
        {"\xC3z", "\xEF\xBF\xBDz"},
        // Overlong forms, surrogates and code points past U+10FFFF.
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // A sequence cut short is one part.
        {"\xE2\x82z", "\xEF\xBF\xBDz"},
        {"\xF0\x9F\x98", fffd},
        {"\xF0\x9F\x98\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(stringOf(jsonString(row.bytes)), row.decoded) << testing::PrintToString(row.bytes);
    }
}

// Longer than the blocks the reader takes at a time, twice over: a place in the first, in
// the second, and in the tail read byte by byte.
constexpr size_t kRun = 300;

// Every special byte, at every place in a long run: the scans of eight and of 64 bytes at a
// time must stop exactly there.
TEST(JsonReader, FindsSpecialBytesAtEveryPlaceInARun)
{
    struct Row {
        std::string_view inText;
        std::string_view decoded;
    };
    const Row rows[] = {
        {"\\n", "\n"},  {"\\\"", "\""},         {"\\\\", "\\"},
        {"\xC3\xA9", "\xC3\xA9"}, {"\xFF", "\xEF\xBF\xBD"}, {"\\u00e9", "\xC3\xA9"},
        // An escape whose escaped byte is special too, and runs of escapes.
        {"\\\\\\\"", "\\\""}, {"\\n\\t\\t", "\n\t\t"}, {"\\\"\\u0041\\\\", "\"A\\"},
        // A sequence that may run past a block, whole or cut short.
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        for (size_t at = 0; at < kRun; ++at) {
            const std::string before(at, 'a');
            // At least one b follows the special text, since at stops at 299, so a scan that runs
            // too far or stops too soon changes the result.
            const std::string after(kRun - at, 'b');
            // ASSERT ends the test at the first wrong place instead of reporting up to 300 a row.
            ASSERT_EQ(stringOf(jsonString(before + std::string(row.inText) + after)), before + std::string(row.decoded) + after)
                << testing::PrintToString(row.inText) << " at " << at;
        }
    }
}

std::string repeated(std::string_view part, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// Invalid bytes, each three bytes out, grow the room past what the text's own length gave,
// with what was decoded before kept: in one string, in the blocks and in the tail, and over
// strings that share the room.
TEST(JsonReader, DecodesMoreBytesOutThanInWhereBytesAreInvalid)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // With count 100, 108 bytes between the quotes decode to 310: 102 invalid bytes become three
    // each, and the two escapes shrink from two bytes to one.
    for (const size_t count : {size_t{1}, size_t{100}, size_t{129}, size_t{1000}, size_t{5000}}) {
        std::string bytes = "x\\n";
        bytes += repeated("\xFF", count);
        bytes += "\\ty";
        bytes += repeated("\xFF", count % 7);
        std::string decoded = "x\n";
        decoded += repeated(fffd, count);
        decoded += "\ty";
        decoded += repeated(fffd, count % 7);
        EXPECT_EQ(stringOf(jsonString(bytes)), decoded) << count;
        std::string cut = "\\n";
        // C3 opens a two-byte sequence, but another C3 or the closing quote follows, so each
        // becomes a mark of its own.
        cut += repeated("\xC3", count);
        std::string second = "\n";
        second += repeated(fffd, count);
        std::string array = "[";
        array += jsonString(bytes);
        array += ",";
        array += jsonString(cut);
        array += "]";
        // Both strings are compared after the whole array is read, so growth for the second must
        // leave the first intact.
        EXPECT_EQ(parsed(array), JsonValue(JsonArray{JsonValue(decoded), JsonValue(second)})) << count;
    }
}

TEST(JsonReader, RefusesAControlByteAtEveryPlaceInARun)
{
    for (const std::string_view control : {std::string_view("\0", 1), std::string_view("\n"), std::string_view("\x1F")}) {
        for (size_t at = 0; at < kRun; ++at) {
            const std::string text = jsonString(std::string(at, 'a') + std::string(control) + std::string(kRun - at, 'b'));
            const JsonReading reading = parseJson(text);
            ASSERT_FALSE(reading.ok) << testing::PrintToString(control) << " at " << at;
            // The opening quote takes offset 0, which moves the control byte to at + 1.
            ASSERT_EQ(reading.error.offset, at + 1) << testing::PrintToString(control);
        }
    }
}

TEST(JsonReader, RefusesWhatIsNotJson)
{
    struct Row {
        std::string_view text;
        size_t offset;
    };
    // The offset tells where reading stopped making sense. A misspelled word or a number too large
    // points to its start, a bad escape to its backslash, and an unclosed string to the end of the
    // text. A malformed number points to where a digit was due, so 1. gives 2; 01 gives 1, because
    // 0 is already complete. 0.1e310 is 1e309, past the largest double.
    const Row rows[] = {
        {"", 0},
        {"   ", 3},
        {"{", 1},
        {"[1,]", 3},
        {"[1 2]", 3},
        {"{\"a\" 1}", 5},
        {"{\"a\":1,}", 7},
        {"{a:1}", 1},
        {"{1:1}", 1},
        {"tru", 0},
        {"nul", 0},
        {"True", 0},
        {"[] x", 3},
        {"{} {}", 3},
        {"01", 1},
        {"+1", 0},
        {"-", 1},
        {"1.", 2},
        {".5", 0},
        {"1e", 2},
        {"1e+", 3},
        {"0x10", 1},
        {"1e400", 0},
        {"-1e400", 0},
        {"0.1e310", 0},
        {"100000e304", 0},
        {"NaN", 0},
        {"\"abc", 4},
        {"\"abc\\", 5},
        {"\"\\x\"", 1},
        {"\"\\u12\"", 1},
        {"\"\\u12g4\"", 1},
        {"\"a\tb\"", 2},
        {"\"a\nb\"", 2},
        {std::string_view("\"a\0b\"", 5), 2},
        {"\xEF\xBB\xBF{}", 0},
        {"[\"a\"\"b\"]", 4},
    };
    for (const Row& row : rows) {
        const JsonReading reading = parseJson(row.text);
        EXPECT_FALSE(reading.ok) << testing::PrintToString(row.text);
        EXPECT_EQ(reading.error.offset, row.offset) << testing::PrintToString(row.text) << ": "
                                                    << reading.error.reason;
    }
}

TEST(JsonReader, NestsAtMostSixtyFourDeep)
{
    for (const char* inner : {"", "1", "{}"}) {
        // The object in {} is a level too, so it gets one bracket fewer to land exactly on the
        // limit.
        EXPECT_TRUE(parseJson(nested(kMaxJsonDepth - (*inner == '{'), '[', ']', inner)).ok) << inner;
        const JsonReading deeper = parseJson(nested(kMaxJsonDepth + 1, '[', ']', inner));
        EXPECT_FALSE(deeper.ok);
        // Offsets start at 0, so the limit itself is the index of the first bracket too many.
        EXPECT_EQ(deeper.error.offset, static_cast<size_t>(kMaxJsonDepth));
    }
    std::string objects = "1";
    for (int depth = 0; depth < kMaxJsonDepth; ++depth)
        objects = "{\"k\":" + objects + "}";
    EXPECT_TRUE(parseJson(objects).ok);
    // Arrays and objects count towards the same limit: one more level of either kind is refused.
    EXPECT_FALSE(parseJson("[" + objects + "]").ok);
    EXPECT_FALSE(parseJson("{\"k\":" + objects + "}").ok);
    // Depth counts the open levels, not the ones met before: siblings do not add up.
    std::string siblings = "[";
    // Each sibling opens one level less than the limit, and the outer bracket supplies the last.
    for (int i = 0; i < 100; ++i)
        siblings += nested(kMaxJsonDepth - 1, '[', ']', "") + ",";
    siblings += "0]";
    EXPECT_TRUE(parseJson(siblings).ok);
    // Far too deep fails as well, without running out of stack.
    EXPECT_FALSE(parseJson(nested(1000000, '[', ']', "")).ok);
}

TEST(JsonReader, DecidesTheErrorOfAMessage)
{
    struct Row {
        std::string_view text;
        int error;
    };
    // Text that can't be read is a parse error, even when it begins as an array. Readable text
    // that is not an object, a batch array included, is an invalid request. An object gives 0 here
    // even when empty, so its members are not checked at this point.
    const Row rows[] = {
        {R"({"jsonrpc":"2.0","method":"m"})", 0},
        {"{}", 0},
        {R"({"jsonrpc":"2.0",)", kRpcParseError},
        {"", kRpcParseError},
        {"[" R"({"jsonrpc":"2.0","method":"m"})" "]", kRpcInvalidRequest},
        {"[]", kRpcInvalidRequest},
        {"[1,", kRpcParseError},
        {"\"text\"", kRpcInvalidRequest},
        {"42", kRpcInvalidRequest},
        {"null", kRpcInvalidRequest},
    };
    for (const Row& row : rows)
        EXPECT_EQ(rpcErrorOfReading(parseJson(row.text)), row.error) << row.text;
}

}  // namespace

/*
 * Compares the text that toJson makes with the exact bytes expected. Three tests loop over tables
 * whose rows pair an input with its written form, covering numbers, escapes and escapes inside
 * long runs. The last test has no written form to compare with: it sends texts through parseJson
 * and toJson twice, and checks that the value and then the text stay the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "json_print.h"
#include "json_reader.h"
#include "json_writer.h"

namespace {

TEST(JsonWriter, WritesCompactText)
{
    const JsonValue value = JsonObject{
        {"jsonrpc", "2.0"},
        {"id", 7},
        {"result", JsonObject{{"a", JsonArray{nullptr, true, false, JsonArray{}, JsonObject{}}},
                              {"", ""}}},
    };
    EXPECT_EQ(toJson(value), R"({"jsonrpc":"2.0","id":7,"result":{"a":[null,true,false,[],{}],"":""}})");
}

TEST(JsonWriter, WritesIntegersWithoutAFractionAndDoublesAsDoubles)
{
    // A value's kind decides its form: the integer 0 is written as 0 but the double 5.0 as 5.0, so
    // the two kinds stay apart in the text. JSON has no infinity or NaN, and both become null.
    struct Row {
        JsonValue value;
        const char* text;
    };
    const Row rows[] = {
        {0, "0"},
        {-42, "-42"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {5.0, "5.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1.5e300, "1.5e+300"},
        {9223372036854775808.0, "9223372036854775808.0"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(toJson(row.value), row.text);
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlBytes)
{
    struct Row {
        std::string_view text;
        std::string_view written;
    };
    // The row with a zero byte gives its length, 4, since the view would otherwise end at that
    // byte. Bytes that are not UTF-8 become U+FFFD: the encoded surrogate ED A0 80 gives three of
    // them, one a byte, while the cut-short E2 82 gives one for both bytes.
    const Row rows[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string_view("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\x7F\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(toJson(std::string(row.text)), row.written) << testing::PrintToString(row.text);
        // The same text as a member's name must be escaped just as a string value is.
        const JsonValue keyed = JsonObject{{std::string(row.text), 1}};
        std::string member(1, '{');
        member += row.written;
        member += ":1}";
        EXPECT_EQ(toJson(keyed), member);
    }
}

TEST(JsonWriter, EscapesAtEveryPlaceInARun)
{
    struct Row {
        std::string_view special;
        std::string_view written;
    };
    const Row rows[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\n\t\t", "\\n\\t\\t"},
        {"\x01", "\\u0001"},
        {"\x1F", "\\u001f"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xFF", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    // Longer than two of the blocks the writer takes at a time.
    constexpr size_t kRun = 300;
    for (const Row& row : rows) {
        // The special bytes move from the very start to one place before the end, so they meet a
        // block's edge from both sides, and the longer ones lie across it.
        for (size_t at = 0; at < kRun; ++at) {
            const std::string before(at, 'a');
            const std::string after(kRun - at, 'b');
            std::string expected(1, '"');
            expected += before + std::string(row.written) + after;
            expected += '"';
            ASSERT_EQ(toJson(before + std::string(row.special) + after), expected)
                << testing::PrintToString(row.special) << " at " << at;
        }
    }
}

// What the reader takes, the writer gives back as a value equal to it, in a text that a
// second round leaves as it is.
TEST(JsonWriter, WritesWhatReadsBackAsTheSameValue)
{
    const std::string_view texts[] = {
        R"({"jsonrpc":"2.0","id":1,"method":"textDocument/didOpen","params":{"textDocument":)"
        R"({"uri":"file:///tmp/a.c","languageId":"c","version":3,"text":"int main(void)\n{\n\treturn 0;\n}\n"}}})",
        R"([1,-1,1.5,-0.0,1e10,1E-7,123456789012345678901234567890,0.1,2.5e-308,true,false,null])",
        R"(["\u0000\u001f\u007f\ud83d\ude00\ud83d","\\\"\/"])",
        "{\"\xC3\xA9\":\"\xFF\xFE\",\"\":{\"\":[[[]]]}}",
        R"(  [ { "a" : 1 } , { } ]  )",
    };
    for (const std::string_view text : texts) {
        const JsonReading first = parseJson(text);
        ASSERT_TRUE(first.ok) << text;
        const std::string written = toJson(first.value);
        const JsonReading second = parseJson(written);
        ASSERT_TRUE(second.ok) << written;
        // Values are compared here, since the text may differ from the input: the spaces in the
        // last one are not written back.
        EXPECT_EQ(second.value, first.value) << written;
        EXPECT_EQ(toJson(second.value), written);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "literal_escapes.h"

namespace {

// The offsets of the backslashes whose escapes the set refuses, in the literal that fills
// the text from its first character to its last (both quotes).
std::vector<int> badEscapes(std::string_view literal, std::string_view escapes)
{
    std::vector<int> found;
    forEachBadEscape(literal.data(), literal.data() + literal.size() - 1, escapes,
                     [&](const char* backslash) {
                         found.push_back(static_cast<int>(backslash - literal.data()));
                     });
    return found;
}

// The shipped set, and one that also allows "\\": what a one-entry change makes of it.
const std::string kWider = std::string(kDoubleQuotedEscapes) + "\\";

}  // namespace

TEST(LiteralEscapes, EachRefusedEscapeIsFoundAtItsBackslash)
{
    const struct {
        std::string_view literal;
        std::vector<int> shipped;
        std::vector<int> wider;
    } rows[] = {
        {R"("a\nb\tc\"d")", {}, {}},
        {R"("a\rb")", {2}, {2}},
        {R"("a\\x")", {2}, {}},
        {R"("a\\\q")", {2, 4}, {4}},
        {R"("\\\\")", {1, 3}, {}},
        {R"("\q\r")", {1, 3}, {1, 3}},
        {R"("\0")", {1}, {1}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(badEscapes(row.literal, kDoubleQuotedEscapes), row.shipped) << row.literal;
        EXPECT_EQ(badEscapes(row.literal, kWider), row.wider) << row.literal;
    }
}

TEST(LiteralEscapes, TheMessageListsTheEscapesOfItsTable)
{
    constexpr MessageText shipped =
        escapeListMessage("only ", kDoubleQuotedEscapes, " escape sequences.");
    EXPECT_EQ(std::string(shipped.text), R"(only "\n", "\t" and "\"" escape sequences.)");
    const MessageText wider = escapeListMessage("only ", kWider, " escape sequences.");
    EXPECT_EQ(std::string(wider.text), R"(only "\n", "\t", "\"" and "\\" escape sequences.)");
    // The rule's message, written once in the record, lists the escapes that the scan accepts.
    const std::string_view message = ruleFormat(RuleId::doubleQuotedEscape).text();
    const MessageText listed =
        escapeListMessage("It is allowed only ", kDoubleQuotedEscapes, " escape sequences");
    EXPECT_NE(message.find(listed.text), std::string_view::npos) << message;
}

// Every byte against the rules' lists, written out by code: a single quote 39, "0" 48, a
// backslash 92, "n" 110, "r" 114 and "t" 116 after a backslash in a single-quoted literal;
// a double quote 34, "n" and "t" in a double-quoted one.
TEST(LiteralEscapes, SingleQuotedEscapesAreTheirOwn)
{
    const std::vector<int> single = {39, 48, 92, 110, 114, 116};
    const std::vector<int> doubled = {34, 110, 116};
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const auto listed = [code](const std::vector<int>& codes) {
            return std::find(codes.begin(), codes.end(), code) != codes.end();
        };
        EXPECT_EQ(acceptsEscape(kSingleQuotedEscapes, c), listed(single)) << code;
        EXPECT_EQ(acceptsEscape(kDoubleQuotedEscapes, c), listed(doubled)) << code;
    }
}

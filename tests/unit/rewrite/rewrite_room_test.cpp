#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// The last byte of the capacity; under AddressSanitizer a capacity larger than the
// allocation is caught here.
char lastByte()
{
    return static_cast<volatile const char*>(srcContext.buffer)[srcContext.bufferSize - 1];
}

std::string repeat(std::string_view piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

}  // namespace

TEST(RewriteRoom, ServesTextsThatOutgrowTheDoubledBuffer)
{
    const struct {
        std::string_view source;
        std::string_view converted;
    } rows[] = {
        {"//", "/* */"},
        {"//\n", "/* */\n"},
        {"x//", "x/* */"},
        {"//\n\t//", "/* */\n\t/* */"},
        {"//\n\t//\n//", "/* */\n\t/* */\n/* */"},
        {"(\"a\" \"b\")//", "(_T(\"a\") _T(\"b\"))/* */"},
        {"f(\"a\" \"b\" \"c\")//", "f(_T(\"a\") _T(\"b\") _T(\"c\"))/* */"},
        {"(\"a\" 'b' \"c\" 'd')//", "(_T(\"a\") _T('b') _T(\"c\") _T('d'))/* */"},
    };
    // Walked first, the line comment pass reads the checks' log even as it grows the buffer.
    for (const bool walkedFirst : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(walkedFirst ? "walked first" : "not walked");
            loadText(row.source);
            if (walkedFirst) {
                ASSERT_TRUE(logConstructs());
            }
            convertLineComments();
            wrapQuotedStrings();
            EXPECT_EQ(bufferText(), row.converted);
            EXPECT_GT(srcContext.bufferSize, static_cast<int32_t>(row.converted.size()));
            EXPECT_EQ(lastByte(), '\0');
            unloadText();
        }
    }
}

TEST(RewriteRoom, ConvertsATextThatGrowsThreefoldAndRebasesTheCursor)
{
    const size_t lines = 20000;
    const std::string source = repeat("''''//\n\t''//\n", lines);
    const std::string expected = repeat("_T('')_T('')/* */\n\t_T('')/* */\n", lines);
    loadText(source);
    srcContext.cursor = srcContext.buffer + 5;
    srcContext.consStart = srcContext.buffer + 2;
    srcContext.consEnd = srcContext.buffer + 7;
    convertLineComments();
    wrapQuotedStrings();
    EXPECT_EQ(bufferText(), expected);
    EXPECT_GT(srcContext.bufferSize, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(lastByte(), '\0');
    EXPECT_EQ(srcContext.cursor, srcContext.buffer + 5);
    EXPECT_EQ(srcContext.consStart, srcContext.buffer + 2);
    EXPECT_EQ(srcContext.consEnd, srcContext.buffer + 7);
    unloadText();
}

TEST(RewriteRoom, ConvertsWithinABufferWithoutSpareRoom)
{
    const std::string source = "x = \"a\"; // b\n// c\n\tf('d'); // e";
    loadText(source);
    srcContext.buffer = static_cast<char*>(std::realloc(srcContext.buffer, source.size() + 1));
    srcContext.bufferSize = static_cast<int32_t>(source.size() + 1);
    convertLineComments();
    wrapQuotedStrings();
    EXPECT_EQ(bufferText(), "x = _T(\"a\"); /* b */\n/* c */\n\tf(_T('d')); /* e */");
    EXPECT_EQ(lastByte(), '\0');
    unloadText();
}

// The literal pass keeps in the log only the literals it wraps and gives back the memory of
// the rest, which a log this large holds in pages of its own; the next text logs its
// constructs in that memory again.
TEST(RewriteRoom, WrapsFromALargeLogCutDownAndLogsTheNextTextAfresh)
{
    const size_t lines = 400000;
    const std::string source = repeat("/**/'a'\n", lines);
    const std::string expected = repeat("/**/_T('a')\n", lines);
    for (int text = 0; text < 2; ++text) {
        SCOPED_TRACE(text);
        loadText(source);
        ASSERT_TRUE(logConstructs());
        wrapQuotedStrings();
        EXPECT_EQ(bufferText(), expected);
        unloadText();
    }
}

TEST(RewriteRoom, LeavesABufferWithoutTerminatorAlone)
{
    loadText("xx");
    std::memset(srcContext.buffer, '/', static_cast<size_t>(srcContext.bufferSize));
    convertLineComments();
    wrapQuotedStrings();
    EXPECT_EQ(std::string(srcContext.buffer, static_cast<size_t>(srcContext.bufferSize)), "////");
    unloadText();
}

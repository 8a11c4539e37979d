/*
 * Checks the pass that turns `//` comments into block comments, through tables of source texts
 * with the text or the refusal expected for each. The text under test is global state in
 * srcContext: a check loads it, runs the pass, reads the buffer and unloads it before the next
 * load. Conversions compare the resulting text; refusals also compare the report, the cursor and
 * the untouched buffer. The last test runs the pass as two steps, refuseLineComments and then
 * rewriteLineComments, and changes the text between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "messages.h"
#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"
#include "text_layout.h"

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

const std::string& kEarlyEnd = pinned::kEarlyEnd;
const std::string& kSplice = pinned::kSplice;

// Built from a plain literal, a view ends at the first NUL, so a source with a NUL inside needs
// the sv suffix.
struct Conversion {
    std::string_view source;
    std::string_view converted;
};

// The pass finds the comments itself, or reads them from the log of the first walk; both
// ways must convert alike.
const bool kWalkedFirst[] = {false, true};

std::string convert(std::string_view source, bool walkedFirst)
{
    loadText(source);
    // A walk that gives up is recorded without leaving the function, so the text is still unloaded
    // and the next row starts afresh.
    if (walkedFirst && !logConstructs())
        ADD_FAILURE() << "the first walk gave up " << testing::PrintToString(std::string(source));
    convertLineComments();
    std::string converted = bufferText();
    unloadText();
    return converted;
}

void expectConversions(std::initializer_list<Conversion> rows)
{
    for (const Conversion& row : rows)
        for (const bool walkedFirst : kWalkedFirst)
            EXPECT_EQ(convert(row.source, walkedFirst), row.converted)
                << "source: " << testing::PrintToString(std::string(row.source))
                << (walkedFirst ? ", walked first" : "");
}

}  // namespace

TEST(ConvertLineComments, ConvertsCommentsAfterCode)
{
    // A comment behind code stays a block of its own: `// b` and `// c` below `x; // a` merge with
    // each other, not with it.
    expectConversions({
        {"x; // a\n", "x; /* a */\n"},
        {"} // end\n", "} /* end */\n"},
        {"x;// a\n", "x;/* a */\n"},
        {"x; //\n", "x; /* */\n"},
        {"x; // a\n// b\n// c\ny;\n", "x; /* a */\n/* b\n * c */\ny;\n"},
        {"// a\n// b\nx; // c\n", "/* a\n * b */\nx; /* c */\n"},
        {"x; // a", "x; /* a */"},
    });
}

TEST(ConvertLineComments, ConvertsSingleCommentLines)
{
    expectConversions({
        {"//\n", "/* */\n"},
        {"\t//\n", "\t/* */\n"},
        {"// a\n", "/* a */\n"},
        {"x;\n// a", "x;\n/* a */"},
        {"\t// a", "\t/* a */"},
        {"//", "/* */"},
    });
}

TEST(ConvertLineComments, MergesEquallyIndentedLinesIntoOneBlock)
{
    // From the second line on, the two slashes become ` *` and the text behind them is kept as it
    // is, so `//b` gives ` *b`. Slashes further on in a comment are plain text.
    expectConversions({
        {"// a\n// b\nx;\n", "/* a\n * b */\nx;\n"},
        {"// a\n//\n// b\nx;\n", "/* a\n *\n * b */\nx;\n"},
        {"//a\n//b\n", "/*a\n *b */\n"},
        {"\t// a\n\t// b\n\tx;\n", "\t/* a\n\t * b */\n\tx;\n"},
        {" \t// a\n \t// b\n", " \t/* a\n \t * b */\n"},
        {"// a\n// b", "/* a\n * b */"},
        {"// a // b\n// c\n", "/* a // b\n * c */\n"},
    });
}

TEST(ConvertLineComments, ClosesABlankLastLineInPlace)
{
    // The closer takes the place of the last line's two slashes, with no blank before it. A blank
    // that followed the slashes ends up behind the closer, as in the last row.
    expectConversions({
        {"// a\n//\nx;\n", "/* a\n*/\nx;\n"},
        {"{\n\t// a\n\t//\n\tx;\n}\n", "{\n\t/* a\n\t*/\n\tx;\n}\n"},
        {"//\n//\n", "/*\n*/\n"},
        {"// a\n//", "/* a\n*/"},
        {"// a\n// ", "/* a\n*/ "},
    });
}

TEST(ConvertLineComments, SplitsGroupsWhereIndentationDiffers)
{
    // Indentation is compared by its characters, not by its width: a tab and a blank do not match
    // a blank and a tab. An empty line between two comments splits them as well.
    expectConversions({
        {"\t // a\n \t// b\n", "\t /* a */\n \t/* b */\n"},
        {"\t// a\n // b\n", "\t/* a */\n /* b */\n"},
        {"\t\t// a\n\t// b\n", "\t\t/* a */\n\t/* b */\n"},
        {"\t// a\n// b\n", "\t/* a */\n/* b */\n"},
        {"// a\n\t// b\n", "/* a */\n\t/* b */\n"},
        {"// a\n\n// b\n", "/* a */\n\n/* b */\n"},
        {"//\n\t//", "/* */\n\t/* */"},
        {"//\n\t//\n//", "/* */\n\t/* */\n/* */"},
    });
}

TEST(ConvertLineComments, LeavesTextWithoutLineCommentsAlone)
{
    expectConversions({
        {"/* a */\n", "/* a */\n"},
        {"x /", "x /"},
        {"", ""},
        {"x;\n", "x;\n"},
    });
}

TEST(ConvertLineComments, EndsTheTextAtItsFirstNul)
{
    for (const bool walkedFirst : kWalkedFirst) {
        EXPECT_EQ(convert("// a\0// b\n"sv, walkedFirst), "/* a */");
        EXPECT_EQ(convert("// a\n\0// b\n"sv, walkedFirst), "/* a */\n");
    }
}

TEST(ConvertLineComments, LeavesSlashesInLiteralsAndBlockCommentsAlone)
{
    expectConversions({
        {"x = \"http://a\";", "x = \"http://a\";"},
        {"x = \"a // b\"; // c\n", "x = \"a // b\"; /* c */\n"},
        {"x = \"a /* b\"; // c\n", "x = \"a /* b\"; /* c */\n"},
        {"x = \"a\\\"//b\"; // c\n", "x = \"a\\\"//b\"; /* c */\n"},
        {"x = \"a\\\\\"; // c\n", "x = \"a\\\\\"; /* c */\n"},
        {"c = '/'; // a\n", "c = '/'; /* a */\n"},
        {"c = '\\''; // a\n", "c = '\\''; /* a */\n"},
        {"x = \"a\n// b\"; // c\n", "x = \"a\n// b\"; /* c */\n"},
        {"/* a // b */ x; // c\n", "/* a // b */ x; /* c */\n"},
        {"/* a\n// b */\n", "/* a\n// b */\n"},
        {"/*/ // */ x;\n", "/*/ // */ x;\n"},
        {"/**/// a\n", "/**//* a */\n"},
        {"x = \"a // b", "x = \"a // b"},
        {"/* a // b", "/* a // b"},
    });
}

TEST(ConvertLineComments, KeepsSoundCommentsThatNeighbourRefusedOnes)
{
    expectConversions({
        {"/// a\n", "/*/ a */\n"},
        {"x; ///\n", "x; /*/ */\n"},
        {"/// a\n// b\n", "/*/ a\n * b */\n"},
        {"// a /\n// b\n", "/* a /\n * b */\n"},
        {"// a *\n// /b\n", "/* a *\n * /b */\n"},
        {"// a\\\n// b\n", "/* a\\\n * b */\n"},
        {"x; // a\\", "x; /* a\\ */"},
        {"// a\n// b\\", "/* a\n * b\\ */"},
    });
}

struct Refusal {
    std::string_view source;
    int line;
    size_t slashAt;
    const std::string& message;
};

// The row's text followed by rest is refused at the row's comment, and left as it was.
void expectRefused(const Refusal& row, std::string_view rest)
{
    for (const bool walkedFirst : kWalkedFirst) {
        const std::string source = std::string(row.source) + std::string(rest);
        SCOPED_TRACE(walkedFirst ? "walked first" : "not walked");
        loadText(source, "dir/t.cpp", 3);
        if (walkedFirst) {
            ASSERT_TRUE(logConstructs()) << source;
        }
        const AbortReport report = runCapturing(convertLineComments);
        EXPECT_TRUE(report.aborted) << source;
        EXPECT_EQ(report.out, fileReport(3, "dir/t.cpp", row.line, row.message)) << source;
        EXPECT_EQ(report.err, "");
        EXPECT_EQ(srcContext.cursor, srcContext.buffer + row.slashAt) << source;
        // A refusal must come before the first write, even when sound comments stand ahead of the
        // refused one.
        EXPECT_EQ(bufferText(), source);
        unloadText();
    }
}

TEST(ConvertLineComments, RefusesCommentsThatWouldChangeTheCode)
{
    const Refusal rows[] = {
        {"x; // a */ b\n", 1, 3, kEarlyEnd},
        {"x; // */\n", 1, 3, kEarlyEnd},
        {"//*/\n", 1, 0, kEarlyEnd},
        {"// a\n// b */\n", 2, 5, kEarlyEnd},
        {"// a\n/// b\n", 2, 5, kEarlyEnd},
        {"\t// a\n\t///\n\t// c\n", 2, 7, kEarlyEnd},
        {"// a\n///", 2, 5, kEarlyEnd},
        {"x; // a\\\ny;\n", 1, 3, kSplice},
        {"// a\n// b\\\nx;\n", 2, 5, kSplice},
        {"\t// a\\\n// b\n", 1, 1, kSplice},
        {"x; // a\ny; // b\\\n", 2, 11, kSplice},
        {"// a\nx; // b */\n// c\\\n", 2, 8, kEarlyEnd},
    };
    for (const Refusal& row : rows)
        expectRefused(row, "");
}

// Each refusal, before a rest of the text short enough for the byte-by-byte read of a tail
// and before one long enough for the read by blocks.
TEST(ConvertLineComments, RefusesOnBothPathsOfTheTailReader)
{
    // Ten lines of seven bytes make 70, and the assertion below keeps the text from shrinking
    // under 64.
    const std::string kLongRest = "int y;\nint z;\nint w;\nint v;\nint u;\nint t;\nint s;\nint r;\n"
                                  "int q;\nint p;\n";
    ASSERT_GE(kLongRest.size(), 64u);
    // The second row puts its closer more than 64 bytes behind the slashes. `?\?/` is written so
    // that the compiler does not replace it; the text holds the trigraph for a backslash, which
    // splices lines too.
    const Refusal rows[] = {
        {"x; // a */ b\n", 1, 3, kEarlyEnd},
        {"x; // a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 */\n", 1, 3,
         kEarlyEnd},
        {"// a\n/// b\n", 2, 5, kEarlyEnd},
        {"x; // a\\\n", 1, 3, kSplice},
        {"// a\n// b\\\n", 2, 5, kSplice},
        {"x; // see ?\?/\n", 1, 3, kSplice},
        {"// a\n// b ?\?/\n", 2, 5, kSplice},
        {"x; //?\?/\n", 1, 3, kSplice},
        {"//?\?/\n", 1, 0, kSplice},
    };
    for (const std::string_view rest : {"y;\n"sv, std::string_view(kLongRest)})
        for (const Refusal& row : rows)
            expectRefused(row, rest);
}

// The text in the buffer becomes `text`, a change of the text in hand, as a pass makes one.
void changeTextTo(std::string_view text)
{
    char* const buffer = changeText();
    // Clearing the whole capacity leaves nothing of a longer old text behind the new one. The new
    // text must be shorter than bufferSize, so that a zero byte still ends it.
    std::memset(buffer, 0, static_cast<size_t>(srcContext.bufferSize));
    std::memcpy(buffer, text.data(), text.size());
    srcContext.srcSize = static_cast<int32_t>(text.size());
}

// The rewriting step follows the refusing step's plan only on the text it planned: on a text
// changed since, it plans again, and refuses what the pass refuses.
TEST(ConvertLineComments, RewritesByThePlanOfTheTextAsItIs)
{
    const struct {
        std::string_view planned;
        std::string_view rewritten;
        // Empty when the rewriting step must refuse the changed text.
        std::string_view converted;
    } rows[] = {
        {"x; // a\n", "// b\n// c\ny;\n", "/* b\n * c */\ny;\n"},
        {"// a\n// b\n", "x; // c\n", "x; /* c */\n"},
        {"y;\n", "x; // c\n", "x; /* c */\n"},
        {"x; // c\n", "y;\n", "y;\n"},
        {"x; // a\n", "x; // */\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.rewritten)));
        layOutText(row.planned, "t.cpp", 1, 256);
        ASSERT_FALSE(runCapturing(refuseLineComments).aborted);
        // The refusing step only plans; the text stays as it was.
        EXPECT_EQ(bufferText(), row.planned);
        changeTextTo(row.rewritten);
        const AbortReport report = runCapturing(rewriteLineComments);
        if (row.converted.empty()) {
            EXPECT_TRUE(report.aborted);
            EXPECT_EQ(report.out, fileReport(1, "t.cpp", 1, kEarlyEnd));
            EXPECT_EQ(bufferText(), row.rewritten);
        } else {
            EXPECT_FALSE(report.aborted) << report.out;
            EXPECT_EQ(bufferText(), row.converted);
        }
        unloadText();
    }
}

#include <gtest/gtest.h>

#include <string>

#include "compiler_reading.h"

namespace {

// The pieces of a reading as their bytes, joined by '|'.
std::string piecesOf(const std::string& text, unsigned way)
{
    std::string joined;
    for (const ReadPiece& piece : compilerPieces(text, way)) {
        if (!joined.empty())
            joined += '|';
        joined += text.substr(static_cast<size_t>(piece.start),
                              static_cast<size_t>(piece.end - piece.start));
    }
    return joined;
}

constexpr unsigned kC = 0;
constexpr unsigned kCpp = kReadCplusplus;
constexpr unsigned kTri = kReadTrigraphs;
constexpr unsigned kBlank = kReadBlankSplices;

}  // namespace

TEST(CompilerReading, FindsTheLiteralsAndHeaderNamesAsTheTranslationPhasesDo)
{
    const struct {
        const char* text;
        unsigned way;
        const char* pieces;
    } cases[] = {
        {"x = \"a  b\";", kC, "\"a  b\""},
        {"L\"a\" u8'b' U\"c\" abc\"d\" u'e'", kC, "L\"a\"|u8'b'|U\"c\"|\"d\"|u'e'"},
        {"\"a\\\"b\" 'c\\''", kC, "\"a\\\"b\"|'c\\''"},
        {"/* \"a\" */ // 'b'\n\"c\"", kC, "\"c\""},
        // Splices and line ends as the compilers see them.
        {"/* *\\\n/ \"a\"", kC, "\"a\""},
        {"/\\\n/ \"a\"\n\"b\"", kC, "\"b\""},
        {"// x\r\"a\"", kC, "\"a\""},
        {"// x\\\r\n\"a\"\n\"b\"", kC, "\"b\""},
        {"// x\\\r\"a\"\r\"b\"", kC, "\"b\""},
        {"\"a\\\nb\"", kC, "\"a\\\nb\""},
        {"\"a\\\r\r\"", kC, "\"a\\\r|\""},
        // A literal left open is one token up to its line end.
        {"'ab  \n\"c\"", kC, "'ab  |\"c\""},
        {"x \"a\r y", kC, "\"a"},
        {"#include <a  b>\n<c>", kC, "<a  b>"},
        {"  # include_next <x> %:import <y>", kC, "<x>"},
        {"%:import <y>", kC, "<y>"},
        {"#inc\\\nlude <a>", kC, "<a>"},
        {"#/**/include /**/<a>", kC, "<a>"},
        {"x = __has_include ( <z> ) + __has_include(<w\n>)", kC, "<z>"},
        {"#define X <a>\n#include <b\n>", kC, ""},
        {"#embed <e  f>", kC, "<e  f>"},
        {"# R\"x(a\"b)x\"", kCpp, "R\"x(a\"b)x\""},
        {"\xEF\xBB\xBF\"a\"", kC, "\"a\""},
        // Trigraphs, in their phase before the splices.
        {"\"?" "?/\"\" x", kTri, "\"?" "?/\"\""},
        {"\"?" "?/\"\" x", kC, "\"?" "?/\"|\" x"},
        {"'?" "?'' '", kTri, "'?" "?''|'"},
        {"'?" "?'' '", kC, "'?" "?'|' '"},
        {"?" "?=include <a b>", kTri, "<a b>"},
        {"?" "?=include <a b>", kC, ""},
        {"\"a?" "?/\nb\"", kTri, "\"a?" "?/\nb\""},
        {"\"a?\\\n?/\"\"", kTri, "\"a?\\\n?/\"|\""},
        // Raw strings and digit separators in C++ only; in a raw string the splices and
        // trigraphs of the phases before are undone.
        {"R\"x(a )\" b)x\" \"c\"", kCpp, "R\"x(a )\" b)x\"|\"c\""},
        {"R\"x(a )\" b)x\" \"c\"", kC, "\"x(a )\"|\" \"|\""},
        {"u8R\"(a\\\n)\" LR\"(?" "?/)\"", kCpp | kTri, "u8R\"(a\\\n)\"|LR\"(?" "?/)\""},
        // A delimiter of more than 16 characters makes no raw string: the line is one token.
        {"R\"abcdefghijklmnop(x)abcdefghijklmnop\" \"y\"", kCpp,
         "R\"abcdefghijklmnop(x)abcdefghijklmnop\"|\"y\""},
        {"R\"abcdefghijklmnopq(x)abcdefghijklmnopq\" \"y\"", kCpp,
         "R\"abcdefghijklmnopq(x)abcdefghijklmnopq\" \"y\""},
        {"R\"a b(x)a b\"\n'a'", kCpp, "R\"a b(x)a b\"|'a'"},
        {"R\"(never", kCpp, "R\"(never"},
        {"xR\"(a)\"", kCpp, "\"(a)\""},
        {"1'000 'a' 0x1'f", kCpp, "'a'"},
        {"1'000 'a'", kC, "'000 '|'"},
        {"1.'5 x", kCpp, ""},
        {"1.'5 x", kC, "'5 x"},
        // Blanks between a backslash and its line end splice for some compilers only.
        {"\"a\\ \nb\"", kBlank, "\"a\\ \nb\""},
        {"\"a\\ \nb\"", kC, "\"a\\ |\""},
        {"// c ?" "?/\t\n\"d\"", kBlank | kTri, ""},
        {"// c ?" "?/\t\n\"d\"", kTri, "\"d\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(piecesOf(c.text, c.way), c.pieces) << c.text << " read in way " << c.way;
}

TEST(CompilerReading, ScanFindsTheBytesThatCanPartTheReadings)
{
    const struct {
        const char* text;
        bool mayDiffer;
        unsigned choices;
    } cases[] = {
        {"x = \"a\\n\" ? 'b' : '\\\\';", false, 0},
        {"a ?" "? b ?" "?x R 'R' %d", false, 0},
        {"a\\\nb", true, 0},
        {"a\\\rb", true, 0},
        {"a\\ \t\nb", true, kBlank},
        {"a\\ b\n", false, 0},
        {"a;\r\n", true, 0},
        // Raw strings and digit separators are left to the doubts of quillet's rules.
        {"R\"(x)\"", false, 0},
        {"\"?" "?/\"", true, kTri},
        {"x ?" "?' y", true, kTri},
        {"?" "?/ \n", true, kTri | kBlank},
        {"%:include <a>", true, 0},
        {"n = 1'000;", false, 0},
        {"R\\\n\"(a)\"", true, 0},
        {"1\\\n'0", true, 0},
        {"1R\\ \nu8'a'", true, kBlank},
        {"1'\\\n0", true, 0},
        {"x\n\"a\" '\\n'\n'b'", false, 0},
        {"// isn't it\nc = 'a'x;", false, 0},
        {"%:", true, 0},
        {"printf(\"%d: %s\")", false, 0},
        {"c = '\\0', 'a';", false, 0},
        {"a \\", false, 0},
    };
    for (const auto& c : cases) {
        const ReadingScan scan = scanForReading(c.text);
        EXPECT_EQ(scan.mayDiffer, c.mayDiffer) << c.text;
        EXPECT_EQ(scan.choices, c.choices) << c.text;
    }
}

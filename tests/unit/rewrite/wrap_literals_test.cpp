/*
 * Checks which quoted literals wrapQuotedStrings puts inside _T( ) and which it leaves alone. Each
 * row is loaded into the shared srcContext, passed through once and compared as a whole text, so a
 * change outside the literals fails too. The pass runs here on its own, without the line comment
 * conversion before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

namespace {

struct Conversion {
    std::string_view source;
    std::string_view wrapped;
};

std::string wrap(std::string_view source)
{
    loadText(source);
    wrapQuotedStrings();
    // Copied before unloadText, as the buffer belongs to the loaded text.
    std::string wrapped = bufferText();
    unloadText();
    return wrapped;
}

void expectWrapped(std::initializer_list<Conversion> rows)
{
    for (const Conversion& row : rows)
        EXPECT_EQ(wrap(row.source), row.wrapped)
            << "source: " << testing::PrintToString(std::string(row.source));
}

}  // namespace

TEST(WrapQuotedStrings, WrapsLiteralsInCode)
{
    // The pass does not look for an earlier wrapping: _T("a") is wrapped a second time, so it must
    // run once per text. Line comments get no special treatment, and # include with a blank after
    // the sign is not taken as an include line.
    expectWrapped({
        {"x = \"a\";", "x = _T(\"a\");"},
        {"f(\"a\", 'b');", "f(_T(\"a\"), _T('b'));"},
        {"\"a\"\"b\"", "_T(\"a\")_T(\"b\")"},
        {"\"a\";", "_T(\"a\");"},
        {"x = \"\";", "x = _T(\"\");"},
        {"x = \"it's\";", "x = _T(\"it's\");"},
        {"c = '\"';", "c = _T('\"');"},
        {"x = \"a\nb\";", "x = _T(\"a\nb\");"},
        {"x = \"a#include\";", "x = _T(\"a#include\");"},
        {"x = _T(\"a\");", "x = _T(_T(\"a\"));"},
        {"#define S \"a\"", "#define S _T(\"a\")"},
        {"# include \"a.h\"", "# include _T(\"a.h\")"},
        {"x = \"s /* t\";", "x = _T(\"s /* t\");"},
        {"x = \"s */ t\";", "x = _T(\"s */ t\");"},
        {"// \"a\"\n", "// _T(\"a\")\n"},
    });
}

TEST(WrapQuotedStrings, KeepsEscapedQuotesInsideTheirLiteral)
{
    // An odd run of backslashes before a quote escapes it, an even run does not: three keep the
    // literal open, two let it close.
    expectWrapped({
        {"x = \"a\\\"b\";", "x = _T(\"a\\\"b\");"},
        {"c = '\\'';", "c = _T('\\'');"},
        {"c = '\\\\';", "c = _T('\\\\');"},
        {"x = \"a\\\\\\\"b\";", "x = _T(\"a\\\\\\\"b\");"},
        {"x = \"\\\\\" y = \"\\\"\";", "x = _T(\"\\\\\") y = _T(\"\\\"\");"},
    });
}

TEST(WrapQuotedStrings, LeavesUnclosedLiteralsAndCommentsAlone)
{
    // An unclosed literal stops the wrapping from there on; literals closed before it are still
    // wrapped.
    expectWrapped({
        {"x = \"abc", "x = \"abc"},
        {"x = \"a\\\"", "x = \"a\\\""},
        {"x = \"a\"; y = 'b", "x = _T(\"a\"); y = 'b"},
        {"/* \"a\"", "/* \"a\""},
        {"", ""},
    });
}

TEST(WrapQuotedStrings, SkipsBlockComments)
{
    expectWrapped({
        {"/* \"a\" */ x = \"b\";", "/* \"a\" */ x = _T(\"b\");"},
        {"/* a */#include \"b.h\"", "/* a */#include \"b.h\""},
        {"/* a *//* \"b\" */", "/* a *//* \"b\" */"},
        {"/*/ \"a\" */ x = \"b\";", "/*/ \"a\" */ x = _T(\"b\");"},
        {"/**/ x = \"b\";", "/**/ x = _T(\"b\");"},
        {"/* a */", "/* a */"},
        {"/**/\"a\"", "/**/_T(\"a\")"},
    });
}

TEST(WrapQuotedStrings, SkipsIncludeLines)
{
    // Only the start of the word is compared, so #includes is skipped as well. A line comment does
    // not end the skipping, but the newline does.
    expectWrapped({
        {"#include \"a.h\"\nx = \"b\";", "#include \"a.h\"\nx = _T(\"b\");"},
        {"#include \"a.h\"", "#include \"a.h\""},
        {"#includes \"a.h\"", "#includes \"a.h\""},
        {"#include <a.h> \"b\"\n\"c\"", "#include <a.h> \"b\"\n_T(\"c\")"},
        {"#include \"a.h\" // \"b\"\ny = \"c\";", "#include \"a.h\" // \"b\"\ny = _T(\"c\");"},
    });
}

TEST(WrapQuotedStrings, ReadsIncludeLinesByTheSameRules)
{
    // A block comment ends the skipping even on the same line, while a newline inside a literal
    // does not. In the row with "a.h left open, the literal closes at the quote before b, and the
    // quote after b opens one that never closes, so nothing is wrapped.
    expectWrapped({
        {"#include \"a.h\" /* c\n\"b */ x = \"d\";", "#include \"a.h\" /* c\n\"b */ x = _T(\"d\");"},
        {"#include \"a.h\" /* c\n\"b\" */ x = \"d\";",
         "#include \"a.h\" /* c\n\"b\" */ x = _T(\"d\");"},
        {"#include \"a\nb\" x = \"c\";", "#include \"a\nb\" x = \"c\";"},
        {"#include \"a\\\"\nb\" x;\ny = \"c\";", "#include \"a\\\"\nb\" x;\ny = _T(\"c\");"},
        {"#include 'a\n' \"b\"\nc = \"d\";", "#include 'a\n' \"b\"\nc = _T(\"d\");"},
        {"#include \"a.h\" /* c */ x = \"d\";", "#include \"a.h\" /* c */ x = _T(\"d\");"},
        {"#include/**/\"a\"", "#include/**/_T(\"a\")"},
        {"#include / \"a\"\n\"b\"", "#include / \"a\"\n_T(\"b\")"},
        {"#include \"a.h\nx = \"b\";", "#include \"a.h\nx = \"b\";"},
        {"#include \"a.h\" /* c", "#include \"a.h\" /* c"},
    });
}

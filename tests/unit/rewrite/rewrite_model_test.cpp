// Both passes against a plain model that inserts into a string as it scans, on random
// texts in buffers without spare room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

namespace {

constexpr size_t npos = std::string::npos;

// Both messages are compared with the report word for word, so a change of wording in the pass has
// to be made here too.
const char* const kEarlyEnd =
    "convertLineComments(): There is a line comment whose text would end its block comment "
    "early. A line comment may not hold \"*/\", and a line continuing a comment block may not "
    "start with three slashes.";
const char* const kSplice =
    "convertLineComments(): There is a line comment ending with a backslash, which splices the "
    "next line into the comment. As a block comment it would bring that line to life.";

// A null message means the text was accepted and text holds the result. With a message set, text
// is the unchanged source and refusedAt is valid.
struct Outcome {
    std::string text;
    size_t refusedAt = npos;  // first slash of the refused comment, in the source
    const char* message = nullptr;
};

// Returns the index of the closing quote, or npos. A quote closes the literal when an even number
// of backslashes stands right before it: in "a\\" there are two, which escape each other, while in
// "a\"" the inner quote has one and is passed over. The count stops at the opening quote.
size_t literalEnd(const std::string& s, size_t open)
{
    for (size_t k = open + 1; k < s.size(); ++k) {
        if (s[k] != s[open])
            continue;
        size_t run = 0;
        while (k - run - 1 > open && s[k - run - 1] == '\\')
            ++run;
        if (run % 2 == 0)
            return k;
    }
    return npos;
}

size_t blockCommentEnd(const std::string& s, size_t open)
{
    for (size_t k = open + 3; k < s.size(); ++k)
        if (s[k] == '/' && s[k - 1] == '*')
            return k;
    return npos;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

Outcome modelComments(const std::string& source)
{
    std::string s = source;
    // Characters inserted so far; subtracting them turns an index in s into one in the source.
    // After one closing mark, a comment found at 14 stands at 11 in the source.
    size_t grown = 0;
    bool groupOpen = false;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        size_t close = 0;
        if (c == '"' || c == '\'') {
            if ((close = literalEnd(s, i)) == npos)
                break;
            i = close + 1;
            continue;
        }
        // At the last character s[i + 1] reads the string's terminating NUL, which std::string
        // allows, so a lone final slash needs no check.
        if (c == '/' && s[i + 1] == '*') {
            if ((close = blockCommentEnd(s, i)) == npos)
                break;
            i = close + 1;
            continue;
        }
        if (c != '/' || s[i + 1] != '/') {
            ++i;
            continue;
        }
        size_t from = i;
        while (from > 0 && isBlank(s[from - 1]))
            --from;
        const bool alone = from == 0 || s[from - 1] == '\n';
        const std::string indent = s.substr(from, i - from);
        size_t lineEnd = s.find('\n', i + 2);
        if (lineEnd == npos)
            lineEnd = s.size();
        const std::string tail = s.substr(i + 2, lineEnd - i - 2);
        const bool blank = tail.find_first_not_of(" \t") == npos;
        // The comment ends its block if code precedes it, the text stops, or the next line lacks
        // the same indent followed by two slashes. The end of the text is tested before compare,
        // which would throw for a start beyond it.
        const bool ends = !alone || lineEnd == s.size() ||
                          s.compare(lineEnd + 1, indent.size() + 2, indent + "//") != 0;
        // A continuing line begins with a star, so a tail starting with a slash would close the
        // block there.
        if (tail.find("*/") != npos || (groupOpen && tail.starts_with("/")))
            return {source, i - grown, kEarlyEnd};
        // Matters only on a block's last line: within a block the spliced line is comment text
        // anyway.
        if (ends && lineEnd < s.size() && tail.ends_with("\\"))
            return {source, i - grown, kSplice};
        if (!groupOpen) {
            s[i + 1] = '*';
        } else if (ends && blank) {
            // Only the first slash changes; with the second one it forms the closing mark, so
            // nothing is inserted below.
            s[i] = '*';
        } else {
            s[i] = ' ';
            s[i + 1] = '*';
        }
        if (!ends) {
            groupOpen = true;
            i = lineEnd + 1;
            continue;
        }
        if (!groupOpen || !blank) {
            s.insert(lineEnd, " */");
            lineEnd += 3;
            grown += 3;
        }
        groupOpen = false;
        i = lineEnd;
    }
    return {s};
}

Outcome modelLiterals(const std::string& source)
{
    std::string s = source;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        size_t close = 0;
        if (c == '/' && s[i + 1] == '*') {
            if ((close = blockCommentEnd(s, i)) == npos)
                break;
            i = close + 1;
        } else if (c == '#' && s.compare(i + 1, 7, "include") == 0) {
            // An include line is skipped with its literals, even those that run over a newline.
            // The loop also stops at a block comment, which the outer loop then skips, so literals
            // after it on the same line are wrapped again.
            for (i += 8; i < s.size() && s[i] != '\n' && !(s[i] == '/' && s[i + 1] == '*');) {
                if (s[i] != '"' && s[i] != '\'') {
                    ++i;
                } else if ((close = literalEnd(s, i)) == npos) {
                    return {s};
                } else {
                    i = close + 1;
                }
            }
            if (i < s.size() && s[i] == '\n')
                ++i;
        } else if (c == '"' || c == '\'') {
            if ((close = literalEnd(s, i)) == npos)
                break;
            s = s.substr(0, i) + "_T(" + s.substr(i, close + 1 - i) + ")" + s.substr(close + 1);
            // Wrapping adds three characters before the literal and one after it. The closing
            // quote moves to close + 3 and the parenthesis to close + 4, so the scan goes on at
            // close + 5.
            i = close + 5;
        } else {
            ++i;
        }
    }
    return {s};
}

// Loads text into a buffer that holds it and its terminator, nothing more.
void loadTight(const std::string& text)
{
    loadText(text);
    // With no spare byte, any growth of the text forces the pass to enlarge the buffer.
    srcContext.buffer = static_cast<char*>(std::realloc(srcContext.buffer, text.size() + 1));
    srcContext.bufferSize = static_cast<int32_t>(text.size() + 1);
}

int lineOf(const std::string& text, size_t at)
{
    int line = 1;
    for (size_t k = 0; k < at; ++k)
        line += text[k] == '\n';
    return line;
}

std::string randomText(std::mt19937& random)
{
    // Single characters stand beside whole marks, so constructs also arise where two pieces meet,
    // such as a slash followed by a star.
    static const std::vector<std::string> pieces = {
        "/", "*", "\"", "'", "\\", "\n", " ", "\t", "x", "#include", "#", "//", "/*", "*/",
        "\n\t", "\n//", "\n\t//", "///", "\\\n"};
    std::uniform_int_distribution<size_t> count(0, 24);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (size_t n = count(random); n > 0; --n)
        text += pieces[pick(random)];
    return text;
}

// Runs pass on text in a tight buffer and compares it with the model's outcome.
void expectLikeModel(void (*pass)(), const std::string& text, const Outcome& model)
{
    loadTight(text);
    const std::string shown = testing::PrintToString(text);
    if (model.message == nullptr) {
        // An unexpected refusal ends the test binary with the report.
        pass();
        EXPECT_EQ(bufferText(), model.text) << shown;
        // Strictly less, because the terminator needs a byte as well.
        EXPECT_LT(bufferText().size(), static_cast<size_t>(srcContext.bufferSize)) << shown;
    } else {
        const AbortReport report = runCapturing(pass);
        EXPECT_TRUE(report.aborted) << shown;
        // The line is counted in the source, not in a partly converted text.
        EXPECT_EQ(report.out, fileReport(1, "t.cpp", lineOf(text, model.refusedAt), model.message))
            << shown;
        EXPECT_EQ(srcContext.cursor, srcContext.buffer + model.refusedAt) << shown;
        EXPECT_EQ(bufferText(), text) << shown;
    }
    unloadText();
}

}  // namespace

TEST(RewriteModel, BothPassesAgreeWithTheModelOnRandomTexts)
{
    std::mt19937 random(20240611);
    // Stops at the first text that fails, since later rounds would only bury its report.
    for (int round = 0; round < 2000 && !HasFailure(); ++round) {
        const std::string text = randomText(random);
        const Outcome comments = modelComments(text);
        expectLikeModel(convertLineComments, text, comments);
        expectLikeModel(wrapQuotedStrings, text, modelLiterals(text));
        // The literal pass also runs on converted comments, but a refused text has no converted
        // form to try.
        if (comments.message == nullptr)
            expectLikeModel(wrapQuotedStrings, comments.text, modelLiterals(comments.text));
    }
}

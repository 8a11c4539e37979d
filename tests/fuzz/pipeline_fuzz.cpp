// Feeds arbitrary bytes through the checks and both rewriting passes, and the passes
// alone, asserting what must hold of every conversion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src_context.h"

namespace {

struct AbortSignal {};

[[noreturn]] void throwAbortSignal()
{
    throw AbortSignal{};
}

[[noreturn]] void fail(const char* what, const std::string& src, const std::string& out)
{
    std::fprintf(stderr, "property broken: %s\nsource (%zu bytes): ", what, src.size());
    std::fwrite(src.data(), 1, src.size(), stderr);
    std::fprintf(stderr, "\nconverted (%zu bytes): ", out.size());
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

void load(const uint8_t* data, size_t size)
{
    resetSrcContext();
    srcContext.fileNumber = 1;
    srcContext.srcPath = "fuzz.cpp";
    std::strcpy(srcContext.destPath, "fuzz.c");
    srcContext.buffer = static_cast<char*>(std::calloc(size * 2, 1));
    std::memcpy(srcContext.buffer, data, size);
    srcContext.bufferSize = static_cast<int32_t>(size * 2);
    srcContext.srcSize = static_cast<int32_t>(size);
    bcRewind();
}

// Runs step; false when it ended in abortApp.
template <typename Step>
bool survives(Step step)
{
    try {
        step();
        return true;
    } catch (const AbortSignal&) {
        return false;
    }
}

// The construct of every character of text, as the buffer cursor sees it.
std::vector<int32_t> classify(const std::string& text)
{
    resetSrcContext();
    srcContext.buffer = static_cast<char*>(std::calloc(text.size() + 1, 1));
    std::memcpy(srcContext.buffer, text.data(), text.size());
    srcContext.bufferSize = static_cast<int32_t>(text.size() + 1);
    std::vector<int32_t> cons;
    cons.reserve(text.size());
    for (bcRewind(); *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePos();
        cons.push_back(srcContext.langCons);
    }
    resetSrcContext();
    return cons;
}

// Where the literal that opens at text[open] closes: its own quote after an even run
// of backslashes; the end of the text when it never closes.
size_t literalEnd(const std::string& text, size_t open)
{
    for (size_t k = open + 1; k < text.size(); ++k) {
        if (text[k] != text[open])
            continue;
        size_t slashes = 0;
        while (k - slashes - 1 > open && text[k - slashes - 1] == '\\')
            ++slashes;
        if (slashes % 2 == 0)
            return k;
    }
    return text.size();
}

bool startsWith(const std::string& text, size_t at, const char* piece)
{
    return text.compare(at, std::strlen(piece), piece) == 0;
}

// Walks source and conversion side by side: code is kept character for character,
// every literal in code outside include lines gains "_T(" and ")", every line comment
// has its slashes replaced by one of the block comment pairs and may gain " */" after
// its text, and all of a line comment lies inside a block comment afterwards.
void checkConversion(const std::string& src, const std::string& out)
{
    const std::vector<int32_t> cs = classify(src);
    const std::vector<int32_t> co = classify(out);
    size_t i = 0;
    size_t j = 0;
    size_t groupsOpened = 0;
    size_t groupsClosedByPair = 0;
    size_t wrapped = 0;
    bool includeLine = false;
    // The walk stands on code, inside a block comment, or where a construct opens.
    while (i < src.size()) {
        const int32_t kind = cs[i];
        if (kind == LC_DOUBLE_QUOTED || kind == LC_SINGLE_QUOTED) {
            const size_t end = literalEnd(src, i);
            const bool closed = end < src.size();
            const size_t length = (closed ? end + 1 : src.size()) - i;
            const bool wraps = closed && !includeLine;
            if (wraps) {
                if (!startsWith(out, j, "_T("))
                    fail("a literal in code lost its \"_T(\"", src, out);
                j += 3;
                ++wrapped;
            }
            if (j + length > out.size() || out.compare(j, length, src, i, length) != 0)
                fail("a literal changed", src, out);
            for (size_t k = 0; k < length; ++k)
                if (co[j + k] != kind)
                    fail("a literal changed its construct", src, out);
            i += length;
            j += length;
            if (wraps) {
                if (j >= out.size() || out[j] != ')')
                    fail("a literal in code lost its \")\"", src, out);
                ++j;
            }
            continue;
        }
        if (kind == LC_LINE_COMMENT) {
            if (startsWith(out, j, "/*"))
                ++groupsOpened;
            else if (startsWith(out, j, "*/"))
                ++groupsClosedByPair;
            else if (!startsWith(out, j, " *"))
                fail("a line comment's slashes became something else", src, out);
            size_t lineEnd = src.find('\n', i);
            if (lineEnd == std::string::npos)
                lineEnd = src.size();
            const size_t tail = lineEnd - i - 2;
            if (j + 2 + tail > out.size() || out.compare(j + 2, tail, src, i + 2, tail) != 0)
                fail("a comment's text changed", src, out);
            for (size_t k = 0; k < tail + 2; ++k)
                if (co[j + k] != LC_BLOCK_COMMENT)
                    fail("a line comment is not inside a block comment", src, out);
            i = lineEnd;
            j += tail + 2;
            if (startsWith(out, j, " */"))
                j += 3;
            if (i < src.size()) {
                if (j >= out.size() || out[j] != '\n')
                    fail("a line comment lost its line feed", src, out);
                ++i;
                ++j;
            }
            includeLine = false;
            continue;
        }
        if (kind == LC_CODE && startsWith(src, i, "#include"))
            includeLine = true;
        else if (kind == LC_BLOCK_COMMENT || src[i] == '\n')
            includeLine = false;
        if (j >= out.size() || out[j] != src[i])
            fail("a character outside comments and literals changed", src, out);
        if (kind == LC_CODE && src[i] != ' ' && src[i] != '\t' && src[i] != '\n' &&
            co[j] != LC_CODE)
            fail("code is no longer code", src, out);
        ++i;
        ++j;
    }
    if (j != out.size())
        fail("the conversion has more text than the source accounts for", src, out);
    for (int32_t c : co)
        if (c == LC_LINE_COMMENT)
            fail("a line comment is left in the conversion", src, out);
    const size_t growth = 3 * (groupsOpened - groupsClosedByPair) + 4 * wrapped;
    if (out.size() != src.size() + growth)
        fail("the length is not the source's plus 3 per group and 4 per literal", src, out);
}

void runPipeline(const uint8_t* data, size_t size)
{
    load(data, size);
    const bool accepted = survives([] {
        checkNonPrintChars();
        checkEscapedChars();
        checkExcessSpaces();
        checkDoubleQuotes();
        checkSingleQuotes();
    });
    if (!accepted || !survives(convertLineComments))
        return;
    wrapQuotedStrings();
    const std::string out(srcContext.buffer);
    if (out.size() >= static_cast<size_t>(srcContext.bufferSize))
        fail("the text does not end inside the buffer", "", out);
    checkConversion(std::string(reinterpret_cast<const char*>(data), size), out);
}

// The passes must stay within the buffer on any text, checked or not.
void runPassesAlone(const uint8_t* data, size_t size)
{
    load(data, size);
    if (survives(convertLineComments))
        wrapQuotedStrings();
    if (std::strlen(srcContext.buffer) >= static_cast<size_t>(srcContext.bufferSize))
        fail("the text does not end inside the buffer", "", srcContext.buffer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setAbortHandler(throwAbortSignal);
    // Reports of refused texts are expected by the thousand.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    runPipeline(data, size);
    runPassesAlone(data, size);
    resetSrcContext();
    return 0;
}

// The character checks: the character set, backslashes, blanks.
#include <algorithm>
#include <array>
#include <cstdint>

#include "buffer_cursor.h"

namespace {

// Tab, line feed and space to tilde; every other byte, NUL included, is refused.
constexpr std::array<bool, 256> kAllowedChars = [] {
    std::array<bool, 256> allowed{};
    allowed['\t'] = true;
    allowed['\n'] = true;
    for (int c = ' '; c <= '~'; ++c)
        allowed[static_cast<size_t>(c)] = true;
    return allowed;
}();

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

void checkNonPrintChars()
{
    bcRewind();
    // The file's own length, not the first NUL: a NUL inside the file would
    // otherwise cut the text short unnoticed.
    const int32_t size = std::min(srcContext.srcSize, srcContext.bufferSize);
    const auto* text = reinterpret_cast<const unsigned char*>(srcContext.buffer);
    for (int32_t i = 0; i < size; ++i) {
        if (!kAllowedChars[text[i]]) {
            srcContext.cursor = srcContext.buffer + i;
            abortApp("checkNonPrintChars(): There is an invalid character in input file. It is "
                     "allowed only spaces, horizontal tabulations, newlines and visible printable "
                     "ASCII characters in the source code.");
        }
    }
    bcRewind();
}

void checkEscapedChars()
{
    bcRewind();
    for (; *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePosInline();
        if (*srcContext.cursor == '\\' && srcContext.langCons == LC_CODE)
            abortApp("checkEscapedChars(): There is an escaped character outside of a comment or "
                     "string. Backslashes can be used for escaping only in comments and strings.");
    }
    bcRewind();
}

void checkExcessSpaces()
{
    bcRewind();
    for (; *srcContext.cursor != '\0'; ++srcContext.cursor) {
        bcLocatePosInline();
        if (srcContext.langCons == LC_DOUBLE_QUOTED || srcContext.langCons == LC_SINGLE_QUOTED)
            continue;
        const char* const at = srcContext.cursor;
        if (*at == '\n' && at != srcContext.buffer && isBlank(at[-1]))
            abortApp("checkExcessSpaces(): There is an redundant space character in the end of line.");
        if (*at == ' ' && at[1] == ' ')
            abortApp("checkExcessSpaces(): There is two consecutive spaces in the code.");
    }
    bcRewind();
}

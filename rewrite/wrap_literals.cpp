// The literal wrapping pass: every literal in code becomes _T(literal).
#include <cstring>

#include "rewrite_scan.h"
#include "src_context.h"

namespace {

using namespace rewrite;

constexpr const char* kNoRoomMessage =
    "wrapQuotedStrings(): can't allocate dynamic memory for the wrapped text.";

// "#include", or any longer word that begins with it.
bool startsInclude(const char* hash, const char* end)
{
    return end - hash >= 8 && std::memcmp(hash + 1, "include", 7) == 0;
}

// Skips an include line from after its "#include": its literals stay as they are. Returns
// where code goes on (after its line feed, or at a "/*" that ends it), or null at the end.
const char* skipIncludeLine(const char* p, const char* end)
{
    for (;;) {
        p = skipTo<'/', '"', '\'', '\n'>(p, end);
        if (p == end)
            return nullptr;
        if (*p == '\n')
            return p + 1;
        if (*p == '/') {
            if (p[1] == '*')
                return p;
            ++p;
            continue;
        }
        const char* close = findLiteralEnd(p, end);
        if (close == nullptr)
            return nullptr;
        p = close + 1;
    }
}

template <typename Sink>
void scanLiterals(const char* text, const char* end, Sink& sink)
{
    const char* p = text;
    while (p != nullptr) {
        p = skipTo<'/', '#', '"', '\''>(p, end);
        if (p == end)
            return;
        if (*p == '/') {
            if (p[1] != '*') {
                ++p;
                continue;
            }
            p = findBlockCommentEnd(p, end);
            if (p != nullptr)
                ++p;
        } else if (*p == '#') {
            p = startsInclude(p, end) ? skipIncludeLine(p + 8, end) : p + 1;
        } else {
            const char* close = findLiteralEnd(p, end);
            if (close == nullptr)
                return;
            sink.replace(p, 0, "_T(");
            sink.replace(close + 1, 0, ")");
            p = close + 1;
        }
    }
}

}  // namespace

void wrapQuotedStrings()
{
    rewriteText([](const char* text, const char* end,
                   auto& sink) { scanLiterals(text, end, sink); },
                kNoRoomMessage);
}

// The notes of a text's kind.
#include "content_notes.h"

#include <algorithm>
#include <cstddef>

namespace {

// A byte order mark of UTF-16, or NUL bytes in at least three in four of every other place of
// the start and in none of the others (mostly ASCII text in UTF-16): 32 characters tell it
// from a binary file by chance.
bool looksUtf16(std::string_view text)
{
    if (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff"))
        return true;
    const size_t pairs = std::min<size_t>(text.size() / 2, 32);
    if (pairs < 2)
        return false;
    size_t nulAt[2] = {0, 0};
    for (size_t i = 0; i < pairs * 2; ++i)
        nulAt[i % 2] += text[i] == '\0' ? 1u : 0u;
    const auto mostly = [pairs](size_t count) { return count * 4 >= pairs * 3; };
    return (mostly(nulAt[0]) && nulAt[1] == 0) || (mostly(nulAt[1]) && nulAt[0] == 0);
}

}  // namespace

std::vector<const char*> contentNotes(std::string_view text)
{
    if (looksUtf16(text))
        return {kUtf16Note};
    std::vector<const char*> notes;
    bool crLf = false;
    bool loneCr = false;
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == '\n')
            crLf = true;
        else
            loneCr = true;
        if (crLf && loneCr)
            break;
    }
    if (crLf)
        notes.push_back(kCrLfNote);
    if (loneCr)
        notes.push_back(kLoneCrNote);
    if (text.starts_with("\xef\xbb\xbf"))
        notes.push_back(kByteOrderMarkNote);
    return notes;
}

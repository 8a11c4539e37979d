// Edits between a text and its mend, found in one walk of both.
#include "text_edits.h"

#include <string>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What a mend may change: blanks, carriage returns and the end-of-file mark.
bool mendable(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\x1a';
}

size_t runEnd(std::string_view text, size_t at)
{
    while (at < text.size() && mendable(text[at]))
        ++at;
    return at;
}

// The edit of `before`'s run [from, to) into `after`'s, cut to the bytes that differ.
void addEdit(std::vector<TextEdit>& edits, std::string_view before, size_t from, size_t to,
             std::string_view after)
{
    std::string_view old = before.substr(from, to - from);
    size_t head = 0;
    while (head < old.size() && head < after.size() && old[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < old.size() - head && tail < after.size() - head &&
           old[old.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (head == old.size() && head == after.size())
        return;
    const auto offset = static_cast<int32_t>(from + head);
    // A run right after the removed byte order mark is one edit with it.
    if (!edits.empty() && edits.back().offset + edits.back().length == offset) {
        edits.back().length += static_cast<int32_t>(old.size() - head - tail);
        edits.back().replacement += after.substr(head, after.size() - head - tail);
        return;
    }
    edits.push_back({offset, static_cast<int32_t>(old.size() - head - tail),
                     std::string(after.substr(head, after.size() - head - tail))});
}

}  // namespace

std::vector<TextEdit> editsBetween(std::string_view before, std::string_view after)
{
    std::vector<TextEdit> edits;
    size_t i = 0;
    size_t j = 0;
    if (before.starts_with(kByteOrderMark) && !after.starts_with(kByteOrderMark)) {
        i = kByteOrderMark.size();
        edits.push_back({0, static_cast<int32_t>(i), {}});
    }
    while (i < before.size() || j < after.size()) {
        const size_t beforeEnd = runEnd(before, i);
        const size_t afterEnd = runEnd(after, j);
        const std::string_view run = after.substr(j, afterEnd - j);
        if (before.substr(i, beforeEnd - i) != run)
            addEdit(edits, before, i, beforeEnd, run);
        i = beforeEnd;
        j = afterEnd;
        if (i == before.size() && j == after.size())
            break;
        if (i == before.size() || j == after.size() || before[i] != after[j])
            return {{0, static_cast<int32_t>(before.size()), std::string(after)}};
        ++i;
        ++j;
    }
    return edits;
}

std::string applyEdits(std::string_view text, const std::vector<TextEdit>& edits)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (const TextEdit& edit : edits) {
        out.append(text.substr(at, static_cast<size_t>(edit.offset) - at));
        out.append(edit.replacement);
        at = static_cast<size_t>(edit.offset + edit.length);
    }
    out.append(text.substr(at));
    return out;
}

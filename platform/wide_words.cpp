// The Windows command line and file names as text.
#include "wide_words.h"

#include <cstdint>

namespace {

// Stands in for malformed input in both directions: broken UTF-8 bytes and unpaired surrogates.
constexpr char16_t kReplacement = 0xFFFD;

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// The position after the program name.
size_t skipProgramName(std::u16string_view line)
{
    size_t i = 0;
    // Backslashes have no special meaning in the program name: a quoted one ends at the very next
    // quote, and without a closing quote the whole line is taken and no words follow.
    if (!line.empty() && line[0] == u'"') {
        i = line.find(u'"', 1);
        return i == std::u16string_view::npos ? line.size() : i + 1;
    }
    while (i < line.size() && !isBlank(line[i]))
        ++i;
    return i;
}

// Checks nothing itself: toUtf8 passes only code points up to U+10FFFF, with surrogates already
// joined or replaced.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // For example U+20AC: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point at text[i] and the bytes it takes; U+FFFD and 1 for a byte that starts no
// valid sequence (overlong forms and surrogates included).
uint32_t decodeUtf8(std::string_view text, size_t i, size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // Stays 1 on every failure, so the caller steps over one byte and decodes the next afresh: E2
    // 41 gives U+FFFD and then 'A'.
    length = 1;
    if (lead < 0x80)
        return lead;
    // Continuation bytes, and C0 and C1, which could only begin overlong forms, get 0. Leads from
    // F5 up fall through to 3 here, which is why the next test turns them away by name.
    const size_t need = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (need == 0 || lead >= 0xF5 || i + need > text.size())
        return kReplacement;
    // Keeps the lead's payload bits: the mask is 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t code = lead & (0x7Fu >> need);
    for (size_t k = 1; k < need; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (next & 0x3Fu);
    }
    // The least code point that needs each length, indexed by `need`. E0 80 AF decodes to 0x2F,
    // below 0x800, and is refused as overlong.
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[need] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return kReplacement;
    length = need;
    return code;
}

}  // namespace

std::vector<SplitWord> splitCommandLine(std::u16string_view line)
{
    std::vector<SplitWord> words;
    size_t i = skipProgramName(line);
    for (;;) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            return words;
        std::u16string word;
        // Both positions count in `word`, not in `line`, since quotes and escapes make the two
        // differ.
        size_t lastWildcard = std::u16string::npos;
        size_t lastSeparator = std::u16string::npos;
        bool quoted = false;
        // Quotes don't end a word: a"b c"d is the one word "ab cd", and "" gives an empty word. An
        // unclosed quote runs to the end of the line. Each branch leaves `i` on the last unit it
        // used, for the loop to step past.
        for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
            size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                word.append(slashes / 2, u'\\');
                // Three backslashes and a quote give one backslash and a literal quote. After an
                // even count, a doubled quote inside quotes adds one quote and the part stays
                // open, so "a""b" gives a"b; any other quote opens or closes.
                if (slashes % 2 == 1)
                    word += u'"';
                else if (quoted && i + 1 < line.size() && line[i + 1] == u'"')
                    word += line[++i];
                else
                    quoted = !quoted;
                continue;
            }
            if (slashes != 0) {
                word.append(slashes, u'\\');
                lastSeparator = word.size() - 1;
                --i;
                continue;
            }
            const char16_t c = line[i];
            // Only '/' can still match here, as backslashes were taken above. Separators count
            // inside quotes too, wildcards only outside.
            if (isSeparator(c))
                lastSeparator = word.size();
            else if (!quoted && (c == u'*' || c == u'?'))
                lastWildcard = word.size();
            word += c;
        }
        // In src\*.cpp the '*' at 4 lies after the separator at 3, so the word is a pattern; in
        // *\a.txt it lies before it, so it is not.
        const bool wildcard = lastWildcard != std::u16string::npos &&
                              (lastSeparator == std::u16string::npos || lastWildcard > lastSeparator);
        words.push_back({std::move(word), wildcard});
    }
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // For example D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is
            // then skipped, so that it isn't read again as unpaired.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = kReplacement;
        }
        appendUtf8(out, code);
    }
    return out;
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const uint32_t code = decodeUtf8(text, i, length);
        if (code >= 0x10000) {
            // The reverse of the joining in toUtf8: 0x1F600 less 0x10000 is 0xF600, which parts
            // into 0x3D and 0x200, so D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

size_t utf16Units(std::string_view text)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        // Uses the same decoder as toUtf16, replaced bytes included, so the count equals the
        // length of its result without building it.
        units += decodeUtf8(text, i, length) >= 0x10000 ? 2u : 1u;
        i += length;
    }
    return units;
}

bool matchesWildcard(std::u16string_view pattern, std::u16string_view name)
{
    // The last '*' seen and the name position it was tried at: each retry moves it one on,
    // so the walk stays linear in practice and never recurses.
    size_t p = 0, n = 0;
    size_t starAt = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The '*' is first tried as an empty run; the failures below lengthen it one unit at a
            // time.
            starAt = p++;
            starName = n;
        } else if (starAt != std::u16string_view::npos) {
            // Only the latest '*' is retried, as an earlier one already matched at its first
            // possible place. With "*.c" and "a.b.c", the first '.' leads to 'b' against 'c'; the
            // run grows to "a.b" and the rest matches.
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up: stars left over match nothing, but anything else left in the pattern
    // fails.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool namesReservedDevice(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/:");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // Cuts at the first dot, not the last: "nul.tar.gz" is judged as "nul", and "con .txt" as
    // "con" once the blank is gone.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    // Sizes are in bytes: 3 for "CON", 4 for "COM1", 5 for "COM" with a superscript digit, which
    // takes two bytes.
    if (name.size() < 3 || name.size() > 5)
        return false;
    // Only a to z change, whatever the locale, so the bytes of a superscript digit stay intact for
    // the comparison below.
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
        return false;
    // A digit from 1 to 9, or a superscript one, two or three (U+00B9, U+00B2, U+00B3 in UTF-8),
    // which Windows takes for the same ports.
    const std::string_view port = std::string_view(upper).substr(3);
    // "COM" alone leaves an empty port and "COM10" leaves "10"; neither is reserved, nor is
    // "COM0".
    return (port.size() == 1 && port[0] >= '1' && port[0] <= '9') || port == "\xC2\xB9" ||
           port == "\xC2\xB2" || port == "\xC2\xB3";
}

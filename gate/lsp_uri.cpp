// Reading a path out of a file: URI, and writing one.
#include "lsp_uri.h"

#include <cctype>

#include "hex_digit.h"

namespace {

// The text with its %XX escapes decoded; nothing for a broken escape or one of a NUL.
std::optional<std::string> decodeEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow: "%4" at the end is broken.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        // hexDigit is negative for a byte that is no digit. A NUL would cut the path short where
        // it is passed on as a C string.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        // One escape makes one byte: %41 gives 4 * 16 + 1 = 65, 'A'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The colon must end the path or come before a slash: at 1, "/c:" and "/c:/x" hold a drive, "/c:x"
// does not.
bool isDriveAt(std::string_view path, size_t at)
{
    return path.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(path[at])) != 0 &&
           path[at + 1] == ':' && (path.size() == at + 2 || path[at + 2] == '/');
}

}  // namespace

std::optional<std::string> pathOfUri(std::string_view uri, bool windows)
{
    constexpr std::string_view scheme = "file://";
    if (!startsWithNoCase(uri, scheme))
        return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    // Cut before decoding, so that a %23 or %3F in a file's name stays part of it.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    // The size makes the match exact: "localhost2" remains a server.
    if (startsWithNoCase(authority, "localhost") && authority.size() == 9)
        authority = {};
    std::optional<std::string> decoded = decodeEscapes(rest.substr(slash));
    if (!decoded)
        return std::nullopt;
    std::string path = *decoded;
    if (!authority.empty())
        path = "//" + std::string(authority) + path;
    if (!windows)
        return path;
    // "/c:/x.c" becomes "c:/x.c", then "C:/x.c", and the loop below makes it "C:\x.c".
    if (authority.empty() && isDriveAt(path, 1)) {
        path.erase(0, 1);
        path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        // "C:" alone would mean the drive's current directory, not its root.
        if (path.size() == 2)
            path += '/';
    }
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

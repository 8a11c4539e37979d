// Paths as a baseline names them.
#include "baseline_paths.h"

#include <algorithm>
#include <cstddef>

namespace {

bool isSeparator(char c, bool windows)
{
    return c == '/' || (windows && c == '\\');
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of the path's root, and the root as a baseline writes it; 0 for a relative path.
size_t rootOf(std::string_view path, bool windows, std::string& root)
{
    if (windows && path.size() >= 3 && isLetter(path[0]) && path[1] == ':' &&
        isSeparator(path[2], true)) {
        root = {path[0], ':', '/'};
        return 3;
    }
    // Tested before the single separator, which would otherwise match "//host/x" and send it to
    // the working directory's drive.
    if (windows && path.size() >= 2 && isSeparator(path[0], true) && isSeparator(path[1], true)) {
        root.assign(2, '/');
        return 2;
    }
    if (!path.empty() && isSeparator(path[0], windows)) {
        root.assign(1, '/');
        return 1;
    }
    return 0;
}

// Appends to what `into` already holds, so a ".." at the start of `path` takes away a part that an
// earlier call added; with no part left it is dropped. Doubled or trailing separators give empty
// parts, which are skipped: "a//b/../c/" adds a and c.
void addParts(PathParts& into, std::string_view path, bool windows)
{
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = from;
        while (to < path.size() && !isSeparator(path[to], windows))
            ++to;
        const std::string_view part = path.substr(from, to - from);
        if (part == "..") {
            if (!into.parts.empty())
                into.parts.pop_back();
        } else if (!part.empty() && part != ".")
            into.parts.emplace_back(part);
        from = to + 1;
    }
}

}  // namespace

PathParts absoluteParts(std::string_view path, std::string_view cwd, bool windows)
{
    PathParts parts;
    size_t rooted = rootOf(path, windows, parts.root);
    if (rooted == 0 || parts.root == "/") {
        // A relative path, or on Windows one from the root of the working directory's drive.
        const bool fromDrive = rooted != 0;
        // Overwrites the root "/" with that of `cwd`: on Windows "\x" from "C:\a\b" becomes "C:/"
        // and x, while "..\x" becomes "C:/", a and x.
        const size_t cwdRoot = rootOf(cwd, windows, parts.root);
        if (!fromDrive)
            addParts(parts, cwd.substr(cwdRoot), windows);
    }
    addParts(parts, path.substr(rooted), windows);
    return parts;
}

std::string relativePath(const PathParts& dir, const PathParts& file,
                         std::string (*fold)(std::string_view))
{
    std::string out;
    const auto join = [&out](auto from, auto to) {
        for (auto part = from; part != to; ++part) {
            // A root or a "../" already ends in '/', so no second one is added.
            if (!out.empty() && out.back() != '/')
                out += '/';
            out += *part;
        }
    };
    // No run of ".." leads from one root to another, such as from "C:/" to "D:/".
    if (fold(dir.root) != fold(file.root)) {
        out = file.root;
        join(file.parts.begin(), file.parts.end());
        return out;
    }
    size_t shared = 0;
    while (shared < dir.parts.size() && shared < file.parts.size() &&
           fold(dir.parts[shared]) == fold(file.parts[shared]))
        ++shared;
    // From /a/b to /a/c/d one part is shared, so one "../" comes before "c/d". `fold` serves the
    // comparison only; the result keeps the spelling of `file`.
    for (size_t i = shared; i < dir.parts.size(); ++i)
        out += "../";
    join(file.parts.begin() + static_cast<std::ptrdiff_t>(shared), file.parts.end());
    return out;
}

// Walking the directories of a check.
#include "source_walk.h"

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <cstring>

#include "dir_calls.h"
#include "quoted_names.h"

namespace {

// Windows compares names without their case, and so do its patterns.
#if defined(_WIN32)
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

unsigned char lowered(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool sameChar(char a, char b, bool ignoreCase)
{
    return a == b || (ignoreCase && lowered(static_cast<unsigned char>(a)) ==
                                        lowered(static_cast<unsigned char>(b)));
}

// The end of the bracket expression opening at `open`, or null when it does not close.
const char* bracketEnd(const char* open)
{
    const char* p = open + 1;
    if (*p == '!' || *p == '^')
        ++p;
    if (*p == ']')
        ++p;
    while (*p != '\0' && *p != ']')
        ++p;
    return *p == ']' ? p : nullptr;
}

bool isNegated(const char* open)
{
    return open[1] == '!' || open[1] == '^';
}

// Whether the characters or ranges of the bracket from `open` to `close` hold c, before a
// negation.
bool bracketHolds(const char* open, const char* close, unsigned char c)
{
    bool found = false;
    for (const char* p = open + (isNegated(open) ? 2 : 1); p < close; ++p) {
        if (p[1] == '-' && p + 2 < close) {
            found |= static_cast<unsigned char>(*p) <= c && c <= static_cast<unsigned char>(p[2]);
            p += 2;
        } else
            found |= static_cast<unsigned char>(*p) == c;
    }
    return found;
}

// With ignoreCase, a letter is in the bracket when it is there in either case.
bool inBracket(const char* open, const char* close, unsigned char c, bool ignoreCase)
{
    bool found = bracketHolds(open, close, c);
    if (ignoreCase && !found) {
        const unsigned char lower = lowered(c);
        const bool letter = lower >= 'a' && lower <= 'z';
        const auto other = static_cast<unsigned char>(lower == c ? c - 'a' + 'A' : lower);
        found = letter && bracketHolds(open, close, other);
    }
    return found != isNegated(open);
}

// A pattern without '/' matches the last part of a path too: "build" leaves out every
// directory of that name.
bool isExcluded(const std::string& path, const std::string& name,
                const std::vector<std::string>& excludes)
{
    const std::string printed = withSlashes(path);
    return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& pattern) {
        return matchesPattern(pattern.c_str(), printed.c_str(), kNamesIgnoreCase) ||
               (pattern.find('/') == std::string::npos &&
                matchesPattern(pattern.c_str(), name.c_str(), kNamesIgnoreCase));
    });
}

bool isSourceName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && isSourceExtension(name.substr(dot + 1));
}

FoundSource unopened(const std::string& path, int error)
{
    return {path, std::string("can't open the directory (") + std::strerror(error) + ")", {}};
}

// One walk of a directory named on the command line.
struct Walk {
    const std::string& top;  // as typed
    std::string inside;      // the prefix of every resolved path under it, '/' for separators
    char separator;
    const std::vector<std::string>& excludes;
    std::vector<FoundSource>& found;
};

// Whether the file that the link found in the walk names is under the walked directory; a
// link that can't be followed is reported as an entry that can't be looked at.
bool leadsInside(const std::string& link, const std::string& directory, Walk& walk)
{
    std::string target;
    if (!resolvePath(link, target)) {
        walk.found.push_back(unopened(directory, errno));
        return false;
    }
    if (withSlashes(target).starts_with(walk.inside))
        return true;
    walk.found.push_back({{}, {},
                          "note: " + reportedName(link) + ": a link to a file outside " +
                              reportedName(walk.top) + "; left out"});
    return false;
}

void walkDirectory(const std::string& path, Walk& walk)
{
    std::vector<DirEntry> entries;
    int lookupError = 0;
    if (!listDirectory(path, entries, lookupError)) {
        walk.found.push_back(unopened(path, errno));
        return;
    }
    if (lookupError != 0)
        walk.found.push_back(unopened(path, lookupError));
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    const bool joined = !path.empty() && (path.back() == '/' || path.back() == walk.separator);
    for (const DirEntry& entry : entries) {
        if (entry.hidden || entry.kind == EntryKind::other)
            continue;
        const std::string child =
            joined ? path + entry.name : path + walk.separator + entry.name;
        if (isExcluded(child, entry.name, walk.excludes))
            continue;
        if (entry.kind == EntryKind::directory)
            walkDirectory(child, walk);
        else if (isSourceName(entry.name) && (!entry.link || leadsInside(child, path, walk)))
            walk.found.push_back({child, {}, {}});
    }
}

// Walks the directory named on the command line: links to files are followed only to files
// under it, so that a mend of the tree writes nowhere else.
void walkNamedDirectory(const std::string& path, const std::vector<std::string>& excludes,
                        std::vector<FoundSource>& found)
{
    Walk walk{path, {}, separatorOf(path), excludes, found};
    if (!resolvePath(path, walk.inside)) {
        found.push_back(unopened(path, errno));
        return;
    }
    walk.inside = withSlashes(walk.inside);
    if (!walk.inside.ends_with('/'))
        walk.inside += '/';
    const size_t before = found.size();
    walkDirectory(path, walk);
    if (std::all_of(found.begin() + static_cast<std::ptrdiff_t>(before), found.end(),
                    [](const FoundSource& source) { return !source.note.empty(); }))
        found.push_back({{}, {}, "warning: " + reportedName(path) + " holds no C or C++ source"});
}

}  // namespace

bool matchesPattern(const char* pattern, const char* text, bool ignoreCase)
{
    // The last '*' met and where its text resumes: a failed match retries from there.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text != '\0') {
        const char* close = *pattern == '[' ? bracketEnd(pattern) : nullptr;
        if (*pattern == '*') {
            starPattern = ++pattern;
            starText = text;
            continue;
        }
        bool step = false;
        const char* next = pattern + 1;
        if (close != nullptr) {
            step = inBracket(pattern, close, static_cast<unsigned char>(*text), ignoreCase);
            next = close + 1;
        } else if (*pattern == '\\' && pattern[1] != '\0') {
            step = sameChar(pattern[1], *text, ignoreCase);
            next = pattern + 2;
        } else
            step = *pattern != '\0' && (*pattern == '?' || sameChar(*pattern, *text, ignoreCase));
        if (step) {
            pattern = next;
            ++text;
        } else if (starPattern != nullptr) {
            pattern = starPattern;
            text = ++starText;
        } else
            return false;
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::vector<FoundSource> findSources(char* const* paths, int count, const WalkExcludes& excludes)
{
    std::vector<std::string> patterns;
    for (const char* pattern : excludes.patterns)
        patterns.push_back(withSlashes(pattern));
    // A path named is judged as a walk judges its entries: by its whole path and its last part.
    const auto leftOut = [&](const std::string& path) {
        const std::string printed = withSlashes(path);
        return excludes.force && isExcluded(path, printed.substr(printed.rfind('/') + 1), patterns);
    };
    std::vector<FoundSource> found;
    for (int i = 0; i < count; ++i) {
        const std::string path = paths[i];
        if (path == "-") {
            FoundSource input{path, {}, {}};
            input.leftOut = leftOut(excludes.stdinName != nullptr ? excludes.stdinName : "-");
            found.push_back(input);
        } else if (leftOut(path)) {
            continue;
        } else if (!isDirectoryPath(paths[i])) {
            found.push_back({path, {}, {}});
        } else {
            walkNamedDirectory(path, patterns, found);
        }
    }
    return found;
}

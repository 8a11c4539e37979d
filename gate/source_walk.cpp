// Walking the directories of a check.
#include "source_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dir_calls.h"

namespace {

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

bool inBracket(const char* open, const char* close, unsigned char c)
{
    const char* p = open + 1;
    const bool negated = *p == '!' || *p == '^';
    p += negated ? 1 : 0;
    bool found = false;
    for (; p < close; ++p) {
        if (p[1] == '-' && p + 2 < close) {
            found |= static_cast<unsigned char>(*p) <= c && c <= static_cast<unsigned char>(p[2]);
            p += 2;
        } else
            found |= static_cast<unsigned char>(*p) == c;
    }
    return found != negated;
}

// A pattern without '/' matches the last part of a path too: "build" leaves out every
// directory of that name.
bool isExcluded(const std::string& path, const std::string& name,
                const std::vector<std::string>& excludes)
{
    const std::string printed = withSlashes(path);
    return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& pattern) {
        return matchesPattern(pattern.c_str(), printed.c_str()) ||
               (pattern.find('/') == std::string::npos &&
                matchesPattern(pattern.c_str(), name.c_str()));
    });
}

bool isSourceName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && isSourceExtension(name.substr(dot + 1));
}

void walkDirectory(const std::string& path, char separator,
                   const std::vector<std::string>& excludes, std::vector<FoundSource>& found)
{
    std::vector<DirEntry> entries;
    if (!listDirectory(path, entries)) {
        found.push_back({path, std::string("can't read the directory (") + std::strerror(errno) + ")"});
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    const bool joined = !path.empty() && (path.back() == '/' || path.back() == separator);
    for (const DirEntry& entry : entries) {
        if (entry.hidden || entry.kind == EntryKind::other)
            continue;
        const std::string child = joined ? path + entry.name : path + separator + entry.name;
        if (isExcluded(child, entry.name, excludes))
            continue;
        if (entry.kind == EntryKind::directory)
            walkDirectory(child, separator, excludes, found);
        else if (isSourceName(entry.name))
            found.push_back({child, {}});
    }
}

}  // namespace

bool matchesPattern(const char* pattern, const char* text)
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
            step = inBracket(pattern, close, static_cast<unsigned char>(*text));
            next = close + 1;
        } else if (*pattern == '\\' && pattern[1] != '\0') {
            step = pattern[1] == *text;
            next = pattern + 2;
        } else
            step = *pattern != '\0' && (*pattern == '?' || *pattern == *text);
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

std::vector<FoundSource> findSources(char* const* paths, int count,
                                     const std::vector<const char*>& excludes)
{
    std::vector<std::string> patterns;
    for (const char* pattern : excludes)
        patterns.push_back(withSlashes(pattern));
    std::vector<FoundSource> found;
    for (int i = 0; i < count; ++i) {
        const std::string path = paths[i];
        if (path == "-" || !isDirectoryPath(paths[i])) {
            found.push_back({path, {}});
            continue;
        }
        walkDirectory(path, separatorOf(path), patterns, found);
    }
    return found;
}

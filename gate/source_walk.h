// The sources that the paths of a check stand for: a directory stands for the sources below it.
#pragma once

#include <string>
#include <vector>

struct FoundSource {
    std::string path;
    std::string failure;  // why a directory below could not be read; empty for a source
};

// Each path as given, or, for a directory, the sources found below it: depth first, each
// directory's entries in byte order, hidden entries left out (not a directory given), links
// to files followed and links to directories not, and what matches an exclude pattern left
// out (a directory not entered).
std::vector<FoundSource> findSources(char* const* paths, int count,
                                     const std::vector<const char*>& excludes);

// Whether the shell pattern (*, ?, [...] with ! or ^ and ranges, \ quoting the next
// character where it is no separator) matches the whole text; '*' matches '/' too.
bool matchesPattern(const char* pattern, const char* text);

// The sources that the paths of a check stand for: a directory stands for the sources below it.
#pragma once

#include <string>
#include <vector>

struct FoundSource {
    std::string path;
    std::string failure;  // why a directory below could not be read; empty for a source
    // A line for standard error at this place of the walk (after "quillet: "), for no file:
    // a link left out, a directory that holds no source.
    std::string note;
    // Standard input's text, whose name an exclude pattern matches: not judged, not counted.
    bool leftOut = false;
};

// What leaves sources out of a walk: the exclude patterns, and whether they apply to the paths
// named and to the name of standard input's text (stdinName, or "-" when null) as well.
struct WalkExcludes {
    std::vector<const char*> patterns;
    bool force;
    const char* stdinName;
};

// Each path as given, or, for a directory, the sources found below it: depth first, each
// directory's entries in byte order, hidden entries left out (not a directory given), links
// to files followed where they lead to a file under the directory named (a note for each
// other) and links to directories not, and what matches an exclude pattern left out (a
// directory not entered; with excludes.force, a path named too, and "-" marked leftOut). A
// directory that can't be read, or holds an entry that can't be looked at, is a failure; one
// named that yields no source, a warning.
std::vector<FoundSource> findSources(char* const* paths, int count, const WalkExcludes& excludes);

// Whether the shell pattern (*, ?, [...] with ! or ^ and ranges, \ quoting the next
// character where it is no separator) matches the whole text; '*' matches '/' too. With
// ignoreCase, letters of either case match each other (ASCII), as names do on Windows.
bool matchesPattern(const char* pattern, const char* text, bool ignoreCase = false);

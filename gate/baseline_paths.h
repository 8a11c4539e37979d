// Paths as a baseline names them: relative to the baseline file's directory, parted by '/',
// so that runs from different working directories name a file alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// An absolute path as its root ("/", or on Windows "C:/" or "//") and its parts, without
// "." or empty parts, each ".." having taken the part before it away.
struct PathParts {
    std::string root;
    std::vector<std::string> parts;
};

// The absolute form of `path`, a relative one taken from `cwd` (itself absolute). With
// `windows`, '\' parts too, and a root is a drive ("C:"), two separators, or one separator
// (the root of the working directory's drive).
PathParts absoluteParts(std::string_view path, std::string_view cwd, bool windows);

// The path of `file` from the directory `dir`, its parts parted by '/', with ".." for each part
// of `dir` it does not share; `file` whole when their roots differ. Parts compare as `fold`
// gives them.
std::string relativePath(const PathParts& dir, const PathParts& file,
                         std::string (*fold)(std::string_view));

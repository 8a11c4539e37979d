// The calls on directories that differ by platform, one small function each.
#pragma once

#include <string>
#include <vector>

enum class EntryKind {
    file,       // a regular file, or a link to one
    directory,  // a directory itself, not a link to one nor a junction
    other,      // anything else, links to directories and junctions included
};

struct DirEntry {
    std::string name;
    EntryKind kind;
    bool hidden;  // a leading dot; on Windows also the hidden attribute
    bool link;    // a symbolic link (on Windows a reparse point), whatever it names
};

// True when the path names a directory, links followed.
bool isDirectoryPath(const char* path);

// The entries of the directory, "." and ".." left out, in no set order; false with errno
// set when it can't be read. An entry that can't be looked at (a directory that may be listed
// but not searched) is left out, and `lookupError` is then the error of the first, else 0;
// one gone since it was listed is left out as well, as no error.
bool listDirectory(const std::string& path, std::vector<DirEntry>& entries, int& lookupError);

// The path with every link followed, as the system names the file it stands for
// (realpath; on Windows the final path of its handle); false with errno set when it can't be
// found.
bool resolvePath(const std::string& path, std::string& resolved);

// True when a found file's extension is one of the sources': compared exactly here, or
// regardless of case where the file system's names are.
bool isSourceExtension(const std::string& extension);

// The separator that joins the names found below the directory `path` to it: '/', or on
// Windows the last separator that `path` holds, '\\' when it holds none.
char separatorOf(const std::string& path);

// A path or a pattern with every separator written '/': on Windows '\\' is one too.
std::string withSlashes(std::string path);

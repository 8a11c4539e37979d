// What the platform gives as text: the command line's words, a path's length as the file
// calls count it, the console, the matches of a wildcard. One small function each per
// platform (os_text_posix.cpp, os_text_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct CommandWord {
    char* text;     // NUL-terminated, valid for the whole run
    bool wildcard;  // a pattern of file names, to be expanded (Windows only)
};

// The words after the program name. Windows: the wide command line, split as the C runtime
// splits it, each word in UTF-8. Elsewhere: argv as it is, none a pattern (the shell expands).
std::vector<CommandWord> takeCommandWords(int argc, char** argv);

// The files that the pattern matches, as paths in UTF-8 beginning with the pattern's folder:
// long names only, no folder, hidden or system file, sorted by name (ordinal, ignoring case).
// Empty when none matches.
std::vector<std::string> expandWildcard(const char* pattern);

// The path's length in the units of the platform's file calls: UTF-16 code units on
// Windows, bytes elsewhere.
size_t pathLength(const char* path);

// Writes UTF-8 text to a console behind the stream, as characters; false when the stream is
// not a console (or the platform has no such consoles), and nothing was written.
bool writeToConsole(std::FILE* stream, std::string_view text);

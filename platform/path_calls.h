// The platform's calls on path names (path_calls_posix.cpp, path_calls_windows.cpp).
#pragma once

#include <string>
#include <string_view>

// The working directory, absolute; false with errno set when it can't be found.
bool currentDirectory(std::string& path);

// The name folded as the platform compares names: as it is, or on Windows in upper case, so
// that two names the platform takes for one fold alike.
std::string foldedPathName(std::string_view name);

// Whether this platform parts paths with '\' too and roots them in drives.
bool windowsPaths();

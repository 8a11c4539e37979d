// The platform's calls on path names, for POSIX systems: names are bytes, compared as they are.
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "path_calls.h"

bool currentDirectory(std::string& path)
{
    std::vector<char> room(256);
    while (getcwd(room.data(), room.size()) == nullptr) {
        if (errno != ERANGE)
            return false;
        room.resize(room.size() * 2);
    }
    path = room.data();
    return true;
}

std::string foldedPathName(std::string_view name)
{
    return std::string(name);
}

bool windowsPaths()
{
    return false;
}

// What the platform gives as text, for POSIX systems: bytes as they are.
#include <cstring>

#include "os_text.h"

std::vector<CommandWord> takeCommandWords(int argc, char** argv)
{
    std::vector<CommandWord> words;
    for (int i = 1; i < argc; ++i)
        words.push_back({argv[i], false});
    return words;
}

std::vector<std::string> expandWildcard(const char*)
{
    return {};
}

size_t pathLength(const char* path)
{
    return std::strlen(path);
}

bool writeToConsole(std::FILE*, std::string_view)
{
    return false;
}

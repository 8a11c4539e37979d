// Names C-quoted.
#include "quoted_names.h"

#include <algorithm>

namespace {

bool isControlByte(char c)
{
    // Where plain char is signed, the byte 0xC3 of a UTF-8 name is -61, which without the cast
    // would count as below 32.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

}  // namespace

bool holdsControlByte(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), isControlByte);
}

std::string reportedName(std::string_view path)
{
    std::string out;
    if (holdsControlByte(path))
        appendCQuoted(out, path);
    else
        out = path;
    return out;
}

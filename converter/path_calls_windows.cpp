// The platform's calls on path names, for Windows: names are UTF-8 and go to the wide calls.
#include <windows.h>

#include <cerrno>

#include "path_calls.h"
#include "wide_words.h"

bool currentDirectory(std::string& path)
{
    const DWORD units = GetCurrentDirectoryW(0, nullptr);
    std::u16string wide(units, u'\0');
    const DWORD got =
        units == 0 ? 0 : GetCurrentDirectoryW(units, reinterpret_cast<wchar_t*>(wide.data()));
    if (got == 0 || got >= units) {
        errno = EIO;
        return false;
    }
    wide.resize(got);
    path = toUtf8(wide);
    return true;
}

std::string foldedPathName(std::string_view name)
{
    std::u16string wide = toUtf16(name);
    if (!wide.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(wide.data()), static_cast<DWORD>(wide.size()));
    return toUtf8(wide);
}

bool windowsPaths()
{
    return true;
}

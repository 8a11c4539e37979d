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

// Upper case by the system's own table (kernel32, as the file system's comparisons are; the
// call of user32 would bring a DLL that a console program need not load).
std::string foldedPathName(std::string_view name)
{
    std::u16string wide = toUtf16(name);
    if (wide.empty())
        return {};
    std::u16string upper(wide.size(), u'\0');
    const int units = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE,
                                    reinterpret_cast<const wchar_t*>(wide.data()),
                                    static_cast<int>(wide.size()),
                                    reinterpret_cast<wchar_t*>(upper.data()),
                                    static_cast<int>(upper.size()), nullptr, nullptr, 0);
    return toUtf8(units > 0 ? std::u16string_view(upper).substr(0, static_cast<size_t>(units))
                            : std::u16string_view(wide));
}

bool windowsPaths()
{
    return true;
}

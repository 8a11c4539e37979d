// The platform's calls on directories, for Windows.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "dir_calls.h"
#include "wide_words.h"

bool isDirectoryPath(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would also accept a
    // path that does not exist.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool listDirectory(const std::string& path, std::vector<DirEntry>& entries, int& lookupError)
{
    // The search gives each entry's attributes with its name: there is no lookup apart to fail.
    lookupError = 0;
    WIN32_FIND_DATAA found;
    // The search already delivers the first entry here, hence the do-while: the body runs before
    // FindNextFileA, and a continue still goes through that call to advance.
    const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return false;
    }
    do {
        const char* const name = found.cFileName;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const DWORD attributes = found.dwFileAttributes;
        const bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A junction or a link to a directory is a directory with a reparse point.
        const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const EntryKind kind = !isDirectory ? EntryKind::file
                               : reparse    ? EntryKind::other
                                            : EntryKind::directory;
        entries.push_back({name, kind, name[0] == '.' || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                           reparse});
    } while (FindNextFileA(search, &found) != 0);
    // FindNextFileA returns zero at the end and on failure alike; the last error tells which, and
    // is read before FindClose can replace it.
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!complete)
        errno = EIO;
    return complete;
}

bool resolvePath(const std::string& path, std::string& resolved)
{
    // An access of 0 is enough to ask for the name, and full sharing avoids conflicts with handles
    // open elsewhere. Without FILE_FLAG_BACKUP_SEMANTICS a directory could not be opened.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(toUtf16(path).c_str()), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return false;
    }
    std::u16string wide(32768, u'\0');
    const DWORD units = GetFinalPathNameByHandleW(file, reinterpret_cast<wchar_t*>(wide.data()),
                                                  static_cast<DWORD>(wide.size()), FILE_NAME_NORMALIZED);
    CloseHandle(file);
    // On success the count leaves out the terminator, so it is below the buffer's size. When the
    // buffer is too small the call returns the size it needs, and 0 means failure; resolved stays
    // untouched in both cases.
    if (units == 0 || units >= wide.size()) {
        errno = ENOENT;
        return false;
    }
    // Cuts the unused tail, which would otherwise be converted as NULs.
    wide.resize(units);
    resolved = toUtf8(wide);
    return true;
}

bool isSourceExtension(const std::string& extension)
{
    // Case is ignored, so "CPP" and "Cpp" match as "cpp" does.
    for (const char* known : {"c", "cc", "cpp", "cxx", "h", "hh", "hpp", "hxx"})
        if (_stricmp(extension.c_str(), known) == 0)
            return true;
    return false;
}

char separatorOf(const std::string& path)
{
    // The last separator of either kind decides: "a\b/c" gives '/', "a/b\c" gives '\', and "src"
    // falls back to '\'.
    const size_t last = path.find_last_of("/\\");
    return last != std::string::npos ? path[last] : '\\';
}

std::string withSlashes(std::string path)
{
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}

// The platform's calls on files, for Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_calls.h"

namespace {

// The C library's number for the few errors a replacing rename meets.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

// The path in the form of the wide calls, which take any length (the others stop at MAX_PATH).
std::wstring widen(const std::string& path)
{
    const int chars = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 1), L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), chars);
    wide.resize(wide.size() - 1);
    return wide;
}

HANDLE openForQuery(const char* path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identify(const char* path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE file = openForQuery(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool found = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return found;
}

}  // namespace

DestFacts inspectDestination(const char* path)
{
    DestFacts facts{};
    // Opening for writing tells exactly what fopen would; without truncating it changes nothing.
    const int fd = _open(path, _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        facts.kind = errno == ENOENT ? DestKind::absent : DestKind::special;
        return facts;
    }
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    const bool onDisk = GetFileType(file) == FILE_TYPE_DISK &&
                        GetFileInformationByHandle(file, &info) != 0 &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    _close(fd);
    facts.kind = onDisk ? DestKind::regular : DestKind::special;
    // A link does not always show as one (under Wine, a Unix one never does).
    facts.throughLink = true;
    return facts;
}

bool resolveLink(const char* path, std::string& target)
{
    const HANDLE file = openForQuery(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::wstring wide(32768, L'\0');
    const DWORD chars = GetFinalPathNameByHandleW(file, wide.data(), static_cast<DWORD>(wide.size()),
                                                  FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (chars == 0 || chars >= wide.size())
        return false;
    wide.resize(chars);
    // A drive's path comes as \\?\C:\dir\a.c and keeps its plain form.
    if (wide.compare(0, 4, L"\\\\?\\") == 0 && wide.size() > 5 && wide[5] == L':')
        wide.erase(0, 4);
    // A name that the narrow code page cannot spell is not followed.
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy)
        return false;
    target.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, target.data(), bytes, nullptr, nullptr);
    target.resize(static_cast<size_t>(bytes - 1));
    return true;
}

FILE* openUniqueFile(std::string& nameTemplate, const DestFacts&)
{
    const int fd = mkstemp(nameTemplate.data());
    if (fd < 0)
        return nullptr;
    _setmode(fd, _O_TEXT);
    FILE* stream = _fdopen(fd, "w");
    if (stream == nullptr) {
        const int error = errno;
        _close(fd);
        removeFile(nameTemplate);
        errno = error;
    }
    return stream;
}

// Windows gives a file its name when it is made.
FILE* openUnnamedFile(const std::string&)
{
    return nullptr;
}

bool nameUnnamedFile(FILE*, const std::string&)
{
    errno = EINVAL;
    return false;
}

bool replaceByRename(const std::string& tempPath, const std::string& target)
{
    if (MoveFileExW(widen(tempPath).c_str(), widen(target).c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    errno = errnoOf(GetLastError());
    return false;
}

void removeFile(const std::string& path)
{
    DeleteFileW(widen(path).c_str());
}

bool isSameFile(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    return identify(a, infoA) && identify(b, infoB) &&
           infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

bool isSamePathName(const char* a, const char* b)
{
    return _stricmp(a, b) == 0;
}

void ignoreFileSizeSignal() {}

TextModeView textModeView(std::string_view bytes)
{
    // The C runtime drops a carriage return before a line feed and ends the text at a Ctrl-Z.
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
    size_t crlf = 0;
    for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 1))
        ++crlf;
    return {text.size() - crlf, crlf != 0};
}

void setStandardInputBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
}

// The platform's calls on files, for Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    char name[MAX_PATH + 8];
    const DWORD chars = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (chars == 0 || chars >= sizeof name)
        return false;
    // A drive's path comes as \\?\C:\dir\a.c and keeps its plain form.
    const bool onDrive = std::strncmp(name, "\\\\?\\", 4) == 0 && name[5] == ':';
    target = onDrive ? name + 4 : name;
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
        _unlink(nameTemplate.c_str());
        errno = error;
    }
    return stream;
}

bool replaceByRename(const std::string& tempPath, const std::string& target)
{
    if (MoveFileExA(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    errno = errnoOf(GetLastError());
    return false;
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

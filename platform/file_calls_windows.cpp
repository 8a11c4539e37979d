// The platform's calls on files, for Windows: every path is UTF-8 and goes to the wide calls.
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
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

// The path in the form of the wide calls, which take any length (the others stop at MAX_PATH).
std::wstring widen(const std::string& path)
{
    const int chars = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 1), L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), chars);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string narrow(const std::wstring& wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string path(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, path.data(), bytes, nullptr, nullptr);
    path.resize(static_cast<size_t>(bytes - 1));
    return path;
}

HANDLE openForQuery(const std::wstring& path)
{
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identify(const char* path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE file = openForQuery(widen(path));
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool found = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return found;
}

uint64_t fileIdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// A time in hundreds of nanoseconds as seconds and nanoseconds.
void splitTime(LONGLONG time, int64_t& seconds, int64_t& nanoseconds)
{
    seconds = time / 10000000;
    nanoseconds = (time % 10000000) * 100;
}

// The stamp of the open file: its volume and index, size, last write and change times
// (FILE_BASIC_INFO), and whether it has the read-only attribute.
bool stampHandle(HANDLE file, FileStamp& stamp)
{
    const int keptErrno = errno;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times{};
    const bool found = GetFileInformationByHandle(file, &info) != 0 &&
                       GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) != 0;
    if (found) {
        stamp = FileStamp{};
        stamp.device = info.dwVolumeSerialNumber;
        stamp.file = fileIdOf(info);
        stamp.size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
        splitTime(times.LastWriteTime.QuadPart, stamp.modifiedSeconds, stamp.modifiedNanoseconds);
        splitTime(times.ChangeTime.QuadPart, stamp.changedSeconds, stamp.changedNanoseconds);
        stamp.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        stamp.regular = GetFileType(file) == FILE_TYPE_DISK &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    errno = keptErrno;
    return found;
}

// Opened with the right to read attributes, which the times of FILE_BASIC_INFO need.
bool stampPath(const std::string& path, FileStamp& stamp)
{
    const HANDLE file = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool stamped = stampHandle(file, stamp);
    CloseHandle(file);
    return stamped;
}

// The path of the file that the handle names, its links all followed; empty when it can't be
// found.
std::string finalPathOf(HANDLE file)
{
    std::wstring wide(32768, L'\0');
    const DWORD chars = GetFinalPathNameByHandleW(file, wide.data(), static_cast<DWORD>(wide.size()),
                                                  FILE_NAME_NORMALIZED);
    if (chars == 0 || chars >= wide.size())
        return {};
    wide.resize(chars);
    // A drive's path comes as \\?\C:\dir\a.c and keeps its plain form.
    if (wide.compare(0, 4, L"\\\\?\\") == 0 && wide.size() > 5 && wide[5] == L':')
        wide.erase(0, 4);
    return narrow(wide);
}

// A name in the directory that names nothing that can be opened: a dangling link.
bool isDanglingName(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// The console's control events wait for the steps that must not be cut apart, then remove
// the temporary file kept ready, and the process ends as such an event ends it.
CRITICAL_SECTION& cleanupLock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    static_cast<void>(ready);
    return lock;
}

std::wstring cleanupName;
bool cleanupArmed = false;

BOOL WINAPI removeOnControlEvent(DWORD)
{
    EnterCriticalSection(&cleanupLock());
    if (cleanupArmed)
        DeleteFileW(cleanupName.c_str());
    // Still held: the process ends before the writer can go on.
    return FALSE;
}

void installControlHandler()
{
    static const bool installed = SetConsoleCtrlHandler(removeOnControlEvent, TRUE) != 0;
    static_cast<void>(installed);
}

class CleanupHeld {
public:
    CleanupHeld() { EnterCriticalSection(&cleanupLock()); }
    ~CleanupHeld() { LeaveCriticalSection(&cleanupLock()); }
    CleanupHeld(const CleanupHeld&) = delete;
    CleanupHeld& operator=(const CleanupHeld&) = delete;
};

void fillUniqueChars(std::string& nameTemplate, unsigned attempt)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned long long seed = GetTickCount64() * 6364136223846793005ULL +
                              GetCurrentProcessId() * 1442695040888963407ULL +
                              attempt * 2862933555777941757ULL;
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter) != 0)
        seed ^= static_cast<unsigned long long>(counter.QuadPart) * 0x9E3779B97F4A7C15ULL;
    for (size_t i = nameTemplate.size() - 6; i < nameTemplate.size(); ++i) {
        nameTemplate[i] = kChars[seed % (sizeof kChars - 1)];
        seed /= sizeof kChars - 1;
        seed ^= seed << 13;
    }
}

}  // namespace

DestFacts inspectDestination(const char* path)
{
    DestFacts facts{};
    facts.place.name = path;
    // A link does not always show as one (under Wine, a Unix one never does): every path is
    // resolved.
    facts.throughLink = true;
    const std::wstring wide = widen(path);
    // Opening for writing tells exactly what fopen would; without truncating it changes nothing.
    const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        if (errno != ENOENT)
            facts.kind = DestKind::special;
        else if (isDanglingName(wide))
            facts.kind = DestKind::refused;  // errno stays ENOENT: where it points is unknown
        else
            facts.kind = DestKind::absent;
        return facts;
    }
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    const bool onDisk = GetFileType(file) == FILE_TYPE_DISK &&
                        GetFileInformationByHandle(file, &info) != 0 &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (onDisk) {
        facts.identified = true;
        facts.device = info.dwVolumeSerialNumber;
        facts.fileId = fileIdOf(info);
        facts.place.name = finalPathOf(file);
    }
    _close(fd);
    facts.kind = onDisk ? DestKind::regular : DestKind::special;
    // A file whose own path can't be found can't be replaced beside it: nothing is written.
    if (onDisk && facts.place.name.empty()) {
        facts.kind = DestKind::refused;
        errno = EACCES;
    }
    return facts;
}

FILE* openSourceStream(const char* path, const char* mode)
{
    // No name on Windows holds a wildcard: such a word (quoted, or matching nothing) names no
    // file, where the runtime would say "Invalid argument".
    if (std::strpbrk(path, "*?") != nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(widen(path).c_str(), wideMode.c_str());
}

FILE* openDirectly(const char* path)
{
    return _wfopen(widen(path).c_str(), L"w");
}

FILE* openPlaced(const DestPlace& place, const char* mode)
{
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(widen(place.name).c_str(), wideMode.c_str());
}

// Opened with the right to read its attributes too: the stamp is taken through the handle.
FILE* openPlacedUntruncated(const DestPlace& place)
{
    const HANDLE file = CreateFileW(widen(place.name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_TEXT);
    FILE* const stream = fd < 0 ? nullptr : _fdopen(fd, "w");
    if (stream == nullptr) {
        if (fd < 0)
            CloseHandle(file);
        else
            _close(fd);
    }
    return stream;
}

bool truncateStream(FILE* stream)
{
    return _chsize_s(_fileno(stream), 0) == 0;
}

FILE* openBeside(const DestPlace&, std::string& nameTemplate, bool binary, bool removedOnInterrupt)
{
    if (removedOnInterrupt)
        installControlHandler();
    HANDLE file = INVALID_HANDLE_VALUE;
    {
        const CleanupHeld held;
        std::wstring wide;
        for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
            fillUniqueChars(nameTemplate, attempt);
            wide = widen(nameTemplate);
            // Delete sharing lets the control handler remove it while it is open.
            file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
            if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
                error != ERROR_ALREADY_EXISTS) {
                errno = errnoOf(error);
                return nullptr;
            }
        }
        if (file == INVALID_HANDLE_VALUE) {
            errno = EEXIST;
            return nullptr;
        }
        if (removedOnInterrupt) {
            cleanupName = wide;
            cleanupArmed = true;
        }
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), binary ? _O_BINARY : _O_TEXT);
    FILE* const stream = fd < 0 ? nullptr : _fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) {
        const int error = errno;
        if (fd < 0)
            CloseHandle(file);
        else
            _close(fd);
        removeBeside(DestPlace{}, nameTemplate);
        errno = error;
    }
    return stream;
}

// The new file takes the old one's kept attributes before it takes its name.
bool giveAttributes(FILE* stream, const DestFacts& facts)
{
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (facts.kind != DestKind::regular)
        return true;
    const DWORD old = GetFileAttributesW(widen(facts.place.name).c_str());
    if (old == INVALID_FILE_ATTRIBUTES || (old & kKept) == 0)
        return true;
    FILE_BASIC_INFO info{};
    info.FileAttributes = old & kKept;
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
    return true;
}

// Windows gives a file its name when it is made.
FILE* openUnnamedFile(const DestPlace&)
{
    return nullptr;
}

bool nameUnnamedFile(FILE*, const DestPlace&)
{
    errno = EINVAL;
    return false;
}

bool replaceByRename(const DestPlace& place, const std::string& name)
{
    const CleanupHeld held;
    const std::wstring target = widen(place.name);
    const std::wstring temp = widen(name);
    const bool replacing = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    bool done = false;
    if (replacing) {
        // One rename replaces the old file: ReplaceFileW takes two steps (the old name goes,
        // then the new file takes it), and a run ended or failed between them leaves no file.
        done = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    } else if (CreateHardLinkW(target.c_str(), temp.c_str(), nullptr) != 0) {
        // A second name where nothing stands, not even a dangling link (which a rename
        // without replacing passes over under Wine); the first goes.
        done = true;
        DeleteFileW(temp.c_str());
    } else if (const DWORD error = GetLastError();
               error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
        // A file system without hard links.
        done = MoveFileExW(temp.c_str(), target.c_str(), 0) != 0;
    } else {
        SetLastError(error);
    }
    if (!done) {
        errno = errnoOf(GetLastError());
        return false;
    }
    cleanupArmed = false;
    return true;
}

bool removeBeside(const DestPlace&, const std::string& name)
{
    const CleanupHeld held;
    cleanupArmed = false;
    return DeleteFileW(widen(name).c_str()) != 0;
}

void keepOnInterrupt()
{
    const CleanupHeld held;
    cleanupArmed = false;
}

void emptyBeside(const DestPlace&, const std::string& name)
{
    const HANDLE file = CreateFileW(widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

std::string pathBeside(const char*, const DestPlace&, const std::string& name)
{
    return name;
}

void holdInterrupts()
{
    EnterCriticalSection(&cleanupLock());
}

void releaseInterrupts()
{
    LeaveCriticalSection(&cleanupLock());
}

// No signal ends a writer whose reader left: the write fails.
void keepBrokenPipeFromEnding(bool) {}

bool isSameFile(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    return identify(a, infoA) && identify(b, infoB) &&
           infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           fileIdOf(infoA) == fileIdOf(infoB);
}

bool isSameFileAs(const char* path, const DestFacts& facts)
{
    BY_HANDLE_FILE_INFORMATION info;
    return facts.identified && identify(path, info) && info.dwVolumeSerialNumber == facts.device &&
           fileIdOf(info) == facts.fileId;
}

bool isSamePathName(const char* a, const char* b)
{
    return CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

void ignoreFileSizeSignal() {}

bool identifyFile(const char* path, FileIdentity& identity)
{
    const int keptErrno = errno;
    BY_HANDLE_FILE_INFORMATION info;
    identity.name.clear();
    bool found = identify(path, info);
    if (found && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = keptErrno;
        return false;
    }
    const DWORD error = found ? 0 : GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        const char* const end = path + std::strlen(path);
        const char* name = end;
        while (name != path && name[-1] != '/' && name[-1] != '\\' && name[-1] != ':')
            --name;
        const std::string dir = name == path ? "." : std::string(path, name);
        identity.name.assign(name, end);
        for (char& c : identity.name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        found = identify(dir.c_str(), info);
    }
    errno = keptErrno;
    if (found) {
        identity.device = info.dwVolumeSerialNumber;
        identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    return found;
}

void fillClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        const intptr_t handle = _get_osfhandle(fd);
        // -2: the descriptor is there but stands for no stream.
        if (handle != -1 && handle != -2)
            continue;
        const int null = _open("NUL", _O_RDONLY);
        if (null >= 0 && null != fd) {
            _dup2(null, fd);
            _close(null);
        }
    }
    errno = 0;
}

bool stampFile(const char* path, FileStamp& stamp)
{
    return stampPath(path, stamp);
}

bool stampStream(FILE* stream, const char*, FileStamp& stamp)
{
    return stampHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), stamp);
}

bool stampPlaced(const DestPlace& place, FileStamp& stamp)
{
    return stampPath(place.name, stamp);
}

void setBinaryStream(FILE* stream)
{
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

bool seekStreamEnd(FILE* stream)
{
    return _fseeki64(stream, 0, SEEK_END) == 0;
}

int64_t streamPosition(FILE* stream)
{
    return _ftelli64(stream);
}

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

bool isDescriptorOpen(int fd)
{
    const int keptErrno = errno;
    // -2: the descriptor is there but stands for no stream.
    const intptr_t handle = _get_osfhandle(fd);
    errno = keptErrno;
    return handle != -1 && handle != -2;
}

// The platform's calls on files, for POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_calls.h"

namespace {

// Asked once: reading it means setting it, and a run never changes it.
mode_t currentUmask()
{
    static const mode_t mask = [] {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return mask;
}

}  // namespace

DestFacts inspectDestination(const char* path)
{
    DestFacts facts{};
    struct stat st;
    if (lstat(path, &st) != 0) {
        facts.kind = errno == ENOENT ? DestKind::absent : DestKind::special;
        return facts;
    }
    facts.throughLink = S_ISLNK(st.st_mode);
    // A dangling link is written through, as fopen does, to create the file it names.
    if ((facts.throughLink && stat(path, &st) != 0) || !S_ISREG(st.st_mode)) {
        facts.kind = DestKind::special;
        return facts;
    }
    // Opening for writing tells exactly what fopen would; without truncating it changes nothing.
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        facts.kind = DestKind::refused;
        return facts;
    }
    close(fd);
    facts.kind = DestKind::regular;
    facts.mode = st.st_mode & 07777;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    return facts;
}

bool resolveLink(const char* path, std::string& target)
{
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return false;
    target = resolved;
    std::free(resolved);
    return true;
}

FILE* openUniqueFile(std::string& nameTemplate, const DestFacts& facts)
{
    const int fd = mkstemp(nameTemplate.data());
    if (fd < 0)
        return nullptr;
    mode_t mode = static_cast<mode_t>(0666) & ~currentUmask();
    if (facts.kind == DestKind::regular) {
        mode = facts.mode;
        // Owned by another, the file must not keep set-id bits in the process's name.
        if (fchown(fd, facts.owner, facts.group) != 0)
            mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    }
    FILE* stream = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        unlink(nameTemplate.c_str());
        errno = error;
    }
    return stream;
}

FILE* openUnnamedFile(const std::string& target)
{
#if defined(O_TMPFILE)
    // The file is named through /proc, which must be there.
    static const bool named = access("/proc/self/fd", X_OK) == 0;
    if (!named)
        return nullptr;
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const int keptErrno = errno;
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    errno = keptErrno;
    if (fd < 0)
        return nullptr;
    FILE* const stream = fdopen(fd, "w");
    if (stream == nullptr)
        close(fd);
    errno = keptErrno;
    return stream;
#else
    static_cast<void>(target);
    return nullptr;
#endif
}

bool nameUnnamedFile(FILE* stream, const std::string& target)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream));
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool replaceByRename(const std::string& tempPath, const std::string& target)
{
    return std::rename(tempPath.c_str(), target.c_str()) == 0;
}

void removeFile(const std::string& path)
{
    unlink(path.c_str());
}

bool isSameFile(const char* a, const char* b)
{
    struct stat stA;
    struct stat stB;
    // The second path is the destination, mostly not there yet: it is looked at first.
    return stat(b, &stB) == 0 && stat(a, &stA) == 0 && stA.st_dev == stB.st_dev &&
           stA.st_ino == stB.st_ino;
}

bool isSamePathName(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

TextModeView textModeView(std::string_view bytes)
{
    // Text mode changes nothing here, so the length is the full byte count and no carriage return
    // is dropped.
    return {bytes.size(), false};
}

void setStandardInputBinary()
{
}

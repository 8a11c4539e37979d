// The platform's calls on files, for POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include "errno_kept.h"
#include "file_calls.h"

namespace {

constexpr int kMaxLinks = 40;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The descriptor set back to blocking after an open that would not wait for the other end of a
// pipe; -1 (closed, errno set) when it can't be.
int blockingAgain(int fd)
{
    const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
    if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1)
        return fd;
    if (fd >= 0) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return -1;
}

FILE* streamOf(int fd, const char* mode)
{
    if (fd < 0)
        return nullptr;
    FILE* const stream = fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}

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

int dirOf(const DestPlace& place)
{
    return place.dir ? *place.dir : AT_FDCWD;
}

std::shared_ptr<const int> holdDir(int fd)
{
    return std::shared_ptr<const int>(new int(fd), [](const int* held) {
        close(*held);
        delete held;
    });
}

// The name a signal handler removes, kept ready: no allocation happens in the handler.
volatile sig_atomic_t cleanupArmed = 0;
int cleanupDir = AT_FDCWD;
char cleanupName[PATH_MAX + 64];

void removeOnInterrupt(int signal)
{
    if (cleanupArmed != 0)
        unlinkat(cleanupDir, cleanupName, 0);
    // The process ends as the signal would have ended it, once the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts)
        sigaddset(&set, signal);
    return set;
}

// A signal that the run's caller ignores (nohup) stays ignored.
void installInterruptHandlers()
{
    const ErrnoKept kept;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = removeOnInterrupt;
    action.sa_mask = interruptSet();
    for (const int signal : kInterrupts) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

// Holds the interrupts back for the steps that must not be cut apart; restores the mask after.
class InterruptsBlocked {
public:
    InterruptsBlocked()
    {
        const sigset_t set = interruptSet();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~InterruptsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    InterruptsBlocked(const InterruptsBlocked&) = delete;
    InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

private:
    sigset_t old_{};
};

void disarmCleanup()
{
    cleanupArmed = 0;
}

// Six characters from the process, the time and a counter.
void fillUniqueChars(std::string& nameTemplate, unsigned attempt)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) * 6364136223846793005ULL +
                              static_cast<unsigned long long>(getpid()) * 1442695040888963407ULL +
                              attempt * 2862933555777941757ULL;
    for (size_t i = nameTemplate.size() - 6; i < nameTemplate.size(); ++i) {
        nameTemplate[i] = kChars[seed % (sizeof kChars - 1)];
        seed /= sizeof kChars - 1;
        seed ^= seed << 13;
    }
}

// The facts of an existing file found at (dir, name).
void describeFile(DestFacts& facts, const struct stat& st, int dir, const char* name)
{
    facts.identified = true;
    facts.device = static_cast<uint64_t>(st.st_dev);
    facts.fileId = static_cast<uint64_t>(st.st_ino);
    if (!S_ISREG(st.st_mode)) {
        facts.kind = DestKind::special;
        return;
    }
    // Opening for writing tells exactly what fopen would; without truncating it changes nothing.
    const int fd = openat(dir, name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        facts.kind = DestKind::refused;
        return;
    }
    close(fd);
    facts.kind = DestKind::regular;
    facts.mode = st.st_mode & 07777;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
#if defined(__linux__) && defined(STATX_BASIC_STATS)
#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif
    const ErrnoKept kept;
    struct statx sx {};
    facts.mountPoint = statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
                       (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                       (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
}

// The directory part of a path ("." for none) and its last name.
void splitPath(const std::string& path, std::string& dir, std::string& name)
{
    const size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link in a sticky directory that others may write is followed only when it is the caller's
// or the directory owner's, as the kernel's protection of such links has it.
bool mayFollow(int dir, const struct stat& link)
{
    struct stat st;
    if (fstat(dir, &st) != 0)
        return false;
    const bool guarded = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return !guarded || link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

// Follows the link at path one link at a time, each read in the directory that holds it, so
// that no full path is ever looked up.
void followLinks(DestFacts& facts, const char* path)
{
    std::string dirPart;
    std::string name;
    splitPath(path, dirPart, name);
    int dir = open(dirPart.empty() ? "." : dirPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        facts.kind = DestKind::refused;
        return;
    }
    std::shared_ptr<const int> held = holdDir(dir);
    for (int links = 0;; ++links) {
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A dangling link: the new file is made where it points, under the name it gives.
            facts.kind = errno == ENOENT && !name.empty() ? DestKind::absent : DestKind::refused;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            describeFile(facts, st, dir, name.c_str());
            break;
        }
        if (links == kMaxLinks || !mayFollow(dir, st)) {
            errno = links == kMaxLinks ? ELOOP : EACCES;
            facts.kind = DestKind::refused;
            break;
        }
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t chars = readlinkat(dir, name.c_str(), text.data(), text.size());
        if (chars < 0 || static_cast<size_t>(chars) >= text.size()) {
            errno = chars < 0 ? errno : ENAMETOOLONG;
            facts.kind = DestKind::refused;
            break;
        }
        splitPath(std::string(text.data(), static_cast<size_t>(chars)), dirPart, name);
        if (!dirPart.empty()) {
            // The kernel resolves the directories and ".." from the link's own directory.
            const int next = openat(dir, dirPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) {
                facts.kind = DestKind::refused;
                break;
            }
            dir = next;
            held = holdDir(dir);
        }
    }
    facts.place = DestPlace{held, name};
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// The old file's attributes that a rename must carry over, by name.
bool isKeptAttribute(const char* name)
{
    return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, kAccessAcl) == 0 ||
           std::strcmp(name, "security.selinux") == 0;
}

// The old file's path for the attribute calls, which take no directory.
std::string attributePath(const DestPlace& place)
{
    if (!place.dir)
        return place.name;
    return "/proc/self/fd/" + std::to_string(*place.dir) + "/" + place.name;
}

bool copyKeptAttributes(int fd, const DestPlace& place, bool& accessAcl)
{
    accessAcl = false;
#if defined(__linux__)
    const std::string from = attributePath(place);
    ssize_t size = llistxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP || errno == ENOENT;
    std::vector<char> names(static_cast<size_t>(size));
    size = llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    std::vector<char> value;
    for (size_t at = 0; at < static_cast<size_t>(size); at += std::strlen(&names[at]) + 1) {
        const char* const name = &names[at];
        if (!isKeptAttribute(name))
            continue;
        accessAcl = accessAcl || std::strcmp(name, kAccessAcl) == 0;
        const ssize_t length = lgetxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(static_cast<size_t>(length) + 1);
        const ssize_t got = lgetxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0 || fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0) != 0)
            return false;
    }
#else
    static_cast<void>(fd);
    static_cast<void>(place);
#endif
    return true;
}

// A new file made in a directory with a default ACL has an access ACL from it: the old file had
// none, so the new one has none either, and the permission bits that the ACL's mask had taken.
bool dropInheritedAcl(int fd, uint32_t mode)
{
#if defined(__linux__)
    if (fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP &&
        errno != EOPNOTSUPP)
        return false;
#endif
    return fchmod(fd, mode) == 0;
}

#if defined(__linux__)
// The inode flags that a user may set, which a replacement carries over. A file that is
// immutable or append-only is never replaced; extents, inline data, encryption, verity and case
// folding belong to how the file system stores a file, not to what it is.
constexpr int kCarriedFlags = FS_FL_USER_MODIFIABLE & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);

// The old file's carried flags; none where they can't be read.
int carriedFlagsOf(const DestPlace& place)
{
    int fd = openat(dirOf(place), place.name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fd = openat(dirOf(place), place.name.c_str(),
                    O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    close(fd);
    return flags & kCarriedFlags;
}
#endif

// The new file takes the old one's carried flags in place of any it was given; false where it
// can't (ENOTTY or EOPNOTSUPP: the file system keeps none here).
bool carryFlags(int fd, const DestPlace& place)
{
#if defined(__linux__)
    const int carried = carriedFlagsOf(place);
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return carried == 0;
    const int wanted = (flags & ~kCarriedFlags) | carried;
    return wanted == flags || ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
#else
    static_cast<void>(fd);
    static_cast<void>(place);
    return true;
#endif
}

// Nobody may write the file: no write permission bit (root included), the running user refused
// (its class's bits, its groups, an ACL), or the flags that keep any write out.
bool isReadOnly(int fd, const struct stat& st, const char* path)
{
    if ((st.st_mode & 0222) == 0)
        return true;
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return true;
#if defined(__linux__)
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        return true;
#else
    static_cast<void>(fd);
#endif
    return false;
}

bool stampDescriptor(int fd, const char* path, FileStamp& stamp)
{
    const ErrnoKept kept;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    stamp = FileStamp{static_cast<uint64_t>(st.st_dev),
                      static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec),
                      static_cast<int64_t>(st.st_mtim.tv_nsec),
                      static_cast<int64_t>(st.st_ctim.tv_sec),
                      static_cast<int64_t>(st.st_ctim.tv_nsec),
                      false,
                      S_ISREG(st.st_mode)};
    stamp.readOnly = stamp.regular && path != nullptr && isReadOnly(fd, st, path);
    return true;
}

}  // namespace

DestFacts inspectDestination(const char* path)
{
    DestFacts facts{};
    facts.place.name = path;
    struct stat st;
    if (lstat(path, &st) != 0) {
        facts.kind = errno == ENOENT ? DestKind::absent : DestKind::special;
        return facts;
    }
    facts.throughLink = S_ISLNK(st.st_mode);
    if (facts.throughLink)
        followLinks(facts, path);
    else
        describeFile(facts, st, AT_FDCWD, path);
    return facts;
}

FILE* openSourceStream(const char* path, const char* mode)
{
    return streamOf(blockingAgain(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), mode);
}

FILE* openDirectly(const char* path)
{
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    return streamOf(blockingAgain(fd), "w");
}

FILE* openPlaced(const DestPlace& place, const char* mode)
{
    const int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_TRUNC;
    const int fd = openat(dirOf(place), place.name.c_str(), flags | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    return streamOf(fd, mode);
}

FILE* openPlacedUntruncated(const DestPlace& place)
{
    return streamOf(openat(dirOf(place), place.name.c_str(),
                           O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC),
                    "w");
}

bool truncateStream(FILE* stream)
{
    return ftruncate(fileno(stream), 0) == 0;
}

FILE* openBeside(const DestPlace& place, std::string& nameTemplate, bool binary,
                 bool removedOnInterrupt)
{
    if (removedOnInterrupt)
        installInterruptHandlers();
    int fd = -1;
    {
        const InterruptsBlocked blocked;
        for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            fillUniqueChars(nameTemplate, attempt);
            fd = openat(dirOf(place), nameTemplate.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                return nullptr;
        }
        if (fd < 0)
            return nullptr;
        if (removedOnInterrupt && nameTemplate.size() < sizeof cleanupName) {
            std::memcpy(cleanupName, nameTemplate.c_str(), nameTemplate.size() + 1);
            cleanupDir = dirOf(place);
            cleanupArmed = 1;
        }
    }
    FILE* const stream = fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        removeBeside(place, nameTemplate);
        errno = error;
    }
    return stream;
}

bool giveAttributes(FILE* stream, const DestFacts& facts)
{
    const int fd = fileno(stream);
    if (facts.kind != DestKind::regular)
        return fchmod(fd, static_cast<mode_t>(0666) & ~currentUmask()) == 0;
    bool accessAcl = false;
    return fchown(fd, facts.owner, facts.group) == 0 && fchmod(fd, facts.mode) == 0 &&
           copyKeptAttributes(fd, facts.place, accessAcl) &&
           (accessAcl || dropInheritedAcl(fd, facts.mode)) && carryFlags(fd, facts.place);
}

FILE* openUnnamedFile(const DestPlace& place)
{
#if defined(O_TMPFILE)
    // The file is named through /proc, which must be there.
    static const bool named = access("/proc/self/fd", X_OK) == 0;
    if (!named)
        return nullptr;
    const int keptErrno = errno;
    int fd = -1;
    if (place.dir) {
        fd = openat(*place.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } else {
        const size_t slash = place.name.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : place.name.substr(0, slash + 1);
        fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    errno = keptErrno;
    if (fd < 0)
        return nullptr;
    FILE* const stream = fdopen(fd, "w");
    if (stream == nullptr)
        close(fd);
    errno = keptErrno;
    return stream;
#else
    static_cast<void>(place);
    return nullptr;
#endif
}

bool nameUnnamedFile(FILE* stream, const DestPlace& place)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream));
    return linkat(AT_FDCWD, self.c_str(), dirOf(place), place.name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool replaceByRename(const DestPlace& place, const std::string& name)
{
    const InterruptsBlocked blocked;
    const bool done = renameat(dirOf(place), name.c_str(), dirOf(place), place.name.c_str()) == 0;
    if (done)
        disarmCleanup();
    return done;
}

bool removeBeside(const DestPlace& place, const std::string& name)
{
    const InterruptsBlocked blocked;
    disarmCleanup();
    return unlinkat(dirOf(place), name.c_str(), 0) == 0;
}

void keepOnInterrupt()
{
    disarmCleanup();
}

void emptyBeside(const DestPlace& place, const std::string& name)
{
    const int fd = openat(dirOf(place), name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
}

std::string pathBeside(const char*, const DestPlace& place, const std::string& name)
{
    if (!place.dir)
        return name;
    std::vector<char> dir(PATH_MAX + 1);
    const std::string self = "/proc/self/fd/" + std::to_string(*place.dir);
    const ssize_t chars = readlink(self.c_str(), dir.data(), dir.size());
    if (chars <= 0 || static_cast<size_t>(chars) >= dir.size())
        return name;
    std::string path(dir.data(), static_cast<size_t>(chars));
    return path + (path.back() == '/' ? "" : "/") + name;
}

// The mask goes back to what it was: an interrupt that the caller blocks stays blocked.
static sigset_t maskBeforeHold;

void holdInterrupts()
{
    const sigset_t set = interruptSet();
    sigprocmask(SIG_BLOCK, &set, &maskBeforeHold);
}

void releaseInterrupts()
{
    sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

void keepBrokenPipeFromEnding(bool keep)
{
    const ErrnoKept kept;
    static struct sigaction before {};
    if (keep) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &before);
    } else {
        sigaction(SIGPIPE, &before, nullptr);
    }
}

bool isSameFile(const char* a, const char* b)
{
    struct stat stA;
    struct stat stB;
    // The second path is the destination, mostly not there yet: it is looked at first.
    return stat(b, &stB) == 0 && stat(a, &stA) == 0 && stA.st_dev == stB.st_dev &&
           stA.st_ino == stB.st_ino;
}

bool isSameFileAs(const char* path, const DestFacts& facts)
{
    struct stat st;
    return facts.identified && stat(path, &st) == 0 &&
           static_cast<uint64_t>(st.st_dev) == facts.device &&
           static_cast<uint64_t>(st.st_ino) == facts.fileId;
}

bool isSamePathName(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool identifyFile(const char* path, FileIdentity& identity)
{
    const int keptErrno = errno;
    struct stat st;
    identity.name.clear();
    bool found = stat(path, &st) == 0;
    // A device or a pipe is written, not replaced: nothing written there is lost by another write.
    if (found && !S_ISREG(st.st_mode)) {
        errno = keptErrno;
        return false;
    }
    if (!found && errno == ENOENT) {
        const char* const slash = std::strrchr(path, '/');
        const std::string dir = slash == nullptr ? "." : std::string(path, slash + 1);
        identity.name = slash == nullptr ? path : slash + 1;
        found = stat(dir.c_str(), &st) == 0;
    }
    errno = keptErrno;
    if (found) {
        identity.device = static_cast<uint64_t>(st.st_dev);
        identity.file = static_cast<uint64_t>(st.st_ino);
    }
    return found;
}

void fillClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one.
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd)
            close(null);
    }
    errno = 0;
}

bool stampFile(const char* path, FileStamp& stamp)
{
    const ErrnoKept kept;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool stamped = stampDescriptor(fd, path, stamp);
    close(fd);
    return stamped;
}

bool stampStream(FILE* stream, const char* path, FileStamp& stamp)
{
    return stampDescriptor(fileno(stream), path, stamp);
}

bool stampPlaced(const DestPlace& place, FileStamp& stamp)
{
    const ErrnoKept kept;
    const int fd = openat(dirOf(place), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool stamped = stampDescriptor(fd, nullptr, stamp);
    close(fd);
    return stamped;
}

// POSIX streams translate nothing.
void setBinaryStream(FILE*) {}

bool seekStreamEnd(FILE* stream)
{
    return fseeko(stream, 0, SEEK_END) == 0;
}

int64_t streamPosition(FILE* stream)
{
    return static_cast<int64_t>(ftello(stream));
}

TextModeView textModeView(std::string_view bytes)
{
    return {bytes.size(), false};
}

void setStandardInputBinary()
{
}

bool isDescriptorOpen(int fd)
{
    const int keptErrno = errno;
    const bool open = fcntl(fd, F_GETFD) != -1 || errno != EBADF;
    errno = keptErrno;
    return open;
}

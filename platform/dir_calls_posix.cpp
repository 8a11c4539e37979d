// The platform's calls on directories, for POSIX systems.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dir_calls.h"

bool isDirectoryPath(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool listDirectory(const std::string& path, std::vector<DirEntry>& entries, int& lookupError)
{
    lookupError = 0;
    DIR* const dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    errno = 0;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call, after a continue too, because the lookups in the body may set it.
    for (const dirent* entry; (entry = readdir(dir)) != nullptr; errno = 0) {
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string full = path + "/" + name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) {
            if (errno != ENOENT && lookupError == 0)
                lookupError = errno;
            continue;
        }
        // Taken before the stat below overwrites st with the link's target. A link to a regular
        // file becomes file with link true; one to a directory, or to nothing, stays other.
        const bool link = S_ISLNK(st.st_mode);
        EntryKind kind = EntryKind::other;
        if (S_ISDIR(st.st_mode))
            kind = EntryKind::directory;
        else if (S_ISREG(st.st_mode) || (link && stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
            kind = EntryKind::file;
        entries.push_back({name, kind, name[0] == '.', link});
    }
    // closedir may change errno, so the loop's result is kept across it. After a read error the
    // entries already added stay in the vector.
    const int error = errno;
    closedir(dir);
    errno = error;
    return error == 0;
}

bool resolvePath(const std::string& path, std::string& resolved)
{
    // Given a null buffer, realpath allocates the result, which is freed here once copied.
    char* const found = realpath(path.c_str(), nullptr);
    if (found == nullptr)
        return false;
    resolved = found;
    std::free(found);
    return true;
}

bool isSourceExtension(const std::string& extension)
{
    // The extension comes without its dot: "cpp" matches, ".cpp" and "CPP" do not.
    for (const char* known : {"c", "cc", "cpp", "cxx", "h", "hh", "hpp", "hxx"})
        if (extension == known)
            return true;
    return false;
}

char separatorOf(const std::string&)
{
    return '/';
}

std::string withSlashes(std::string path)
{
    return path;
}

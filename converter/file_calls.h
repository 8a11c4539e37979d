// The few calls on files that differ by platform, one small function each.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class DestKind {
    absent,   // no file and no link by that name
    regular,  // a regular file that the process may write
    special,  // anything else: a device, a pipe, a directory, a dangling link, an unreadable path
    refused,  // a regular file that the process may not write; errno says why
};

struct DestFacts {
    DestKind kind;
    bool throughLink;  // the file must be found first: the path is a link, or may pass through one
    uint32_t mode;     // permission bits of a regular file (POSIX)
    uint32_t owner;    // its owner and group (POSIX)
    uint32_t group;
};

// What the destination is, found without changing it and without blocking on a pipe.
DestFacts inspectDestination(const char* path);

// The path of the file that the path names, its links all followed; false when it can't be found.
bool resolveLink(const char* path, std::string& target);

// Creates a new file of a unique name from the template (ending in six X, which are replaced), with
// the permissions and owner of the destination described by facts (or, when it is absent, those a
// new file gets), and opens it for writing in text mode; nullptr with errno set on failure.
FILE* openUniqueFile(std::string& nameTemplate, const DestFacts& facts);

// A new file without a name in the directory of `target`, which is not there, opened for
// writing in text mode with the permissions a new file gets; nameUnnamedFile() later gives it
// that name. nullptr where the platform or the file system has no such files: a named one
// is made instead. Killed before it has its name, a run leaves nothing behind.
FILE* openUnnamedFile(const std::string& target);

// Gives the unnamed file of `stream`, its text flushed, the name `target`, where nothing may
// stand by then; false with errno set when it can't.
bool nameUnnamedFile(FILE* stream, const std::string& target);

// Gives the temporary file the target's name, replacing the file there in one step.
bool replaceByRename(const std::string& tempPath, const std::string& target);

// Removes the file, whatever errno becomes.
void removeFile(const std::string& path);

// True when both paths name one existing file (the same device and file number).
bool isSameFile(const char* a, const char* b);

// True when the two paths are spelt alike, as the platform compares names.
bool isSamePathName(const char* a, const char* b);

// A write past the file size limit fails with EFBIG instead of ending the process.
void ignoreFileSizeSignal();

// What tells a file's version apart: its identity (device and file number), size and time of
// last change. Two stamps of a file are equal while nothing has changed it or taken its name.
struct FileStamp {
    uint64_t device;
    uint64_t file;
    uint64_t size;
    int64_t changedSeconds;
    int64_t changedNanoseconds;
    bool readOnly;  // nobody may write it: no write permission bit, or the read-only attribute
};

// The stamp of the file the path names, links followed; false when it can't be taken.
bool stampFile(const char* path, FileStamp& stamp);

// Makes the stream write its bytes as they are: no line end is translated.
void setBinaryStream(FILE* stream);

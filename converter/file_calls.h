// The few calls on files that differ by platform, one small function each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// What a text-mode read makes of a file's bytes: how many it gives, and whether it dropped
// the carriage return of a CR LF (or else stopped at a Ctrl-Z).
struct TextModeView {
    size_t length;
    bool crlf;
};
TextModeView textModeView(std::string_view bytes);

// Standard input is read byte for byte.
void setStandardInputBinary();

// A write past the file size limit fails with EFBIG instead of ending the process.
void ignoreFileSizeSignal();

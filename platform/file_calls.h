// The few calls on files that differ by platform, one small function each. On Windows every path
// is UTF-8 and goes to the wide calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

enum class DestKind {
    absent,   // no file by that name (a dangling link: none where it points)
    regular,  // a regular file that the process may write
    special,  // anything else: a device, a pipe, a directory, an unreadable path
    refused,  // a file that the process may not write, or a link that can't be followed; errno
              // says why
};

// Where the destination's file stands, its links followed. POSIX: the directory that holds it,
// open (null: the working directory), and its name there. Windows: its path.
struct DestPlace {
    std::shared_ptr<const int> dir;
    std::string name;
};

struct DestFacts {
    DestKind kind;
    bool throughLink;  // the path is a link
    bool mountPoint;   // a file is mounted on it: no rename can replace it
    uint32_t mode;     // permission bits of a regular file (POSIX)
    uint32_t owner;    // its owner and group (POSIX)
    uint32_t group;
    bool identified;   // the file was found: device and fileId tell which it is
    uint64_t device;
    uint64_t fileId;
    DestPlace place;
};

// What the destination is, found without changing it and without blocking on a pipe.
DestFacts inspectDestination(const char* path);

// The source file opened for reading ("r", or "rb" to mend it); nullptr with errno set when it
// can't be. A pipe with no writer is opened without waiting for one.
FILE* openSourceStream(const char* path, const char* mode);

// A path that is not a regular file (a device, a pipe), opened for writing in text mode; a pipe
// with no reader fails (ENXIO) instead of waiting for one.
FILE* openDirectly(const char* path);

// The resolved file opened in text mode ("r" or "w") or byte for byte ("rb", "wb"), without
// creating it.
FILE* openPlaced(const DestPlace& place, const char* mode);

// The resolved file opened for writing in text mode, its text left as it is until
// truncateStream.
FILE* openPlacedUntruncated(const DestPlace& place);

// Cuts the file open in the stream to nothing; false with errno set when it can't be.
bool truncateStream(FILE* stream);

// Creates a new file beside the placed one from the name template (ending in six X, which are
// replaced), opened for writing in text mode (byte for byte with binary) with the permission bits
// 0600; nullptr with errno set on failure. With
// removedOnInterrupt, SIGINT, SIGTERM and SIGHUP (Windows: the console's control events) remove
// it until replaceByRename or removeBeside.
FILE* openBeside(const DestPlace& place, std::string& nameTemplate, bool binary,
                 bool removedOnInterrupt);

// Gives the new file what the old one has (the permission bits, owner and group; on Linux its
// access ACL, none where it had none, whatever the directory's default ACL gave the new file,
// its user and SELinux attributes and its inode flags that a user may set) or, for an absent
// one, the permission bits of a new file. False when something the old file had can't be given
// by this process: a rename would change the file, and the text is written in place instead.
bool giveAttributes(FILE* stream, const DestFacts& facts);

// A new file without a name in the directory of the placed one, which is not there, opened for
// writing in text mode with the permissions a new file gets; nameUnnamedFile() later gives it
// that name. nullptr where the platform or the file system has no such files: a named one
// is made instead. Killed before it has its name, a run leaves nothing behind.
FILE* openUnnamedFile(const DestPlace& place);

// Gives the unnamed file of `stream`, its text flushed, the placed name, where nothing may
// stand by then; false with errno set when it can't.
bool nameUnnamedFile(FILE* stream, const DestPlace& place);

// Gives the new file beside the placed one its name, replacing the file there in one step
// (Windows: keeping its ACL, attributes and streams).
bool replaceByRename(const DestPlace& place, const std::string& name);

// Removes the file beside the placed one; false, errno whatever it becomes, when it stays.
bool removeBeside(const DestPlace& place, const std::string& name);

// Empties the file beside the placed one.
void emptyBeside(const DestPlace& place, const std::string& name);

// A file made with removedOnInterrupt that must stay (the only copy of an old text) is no longer
// removed by an interrupt.
void keepOnInterrupt();

// The path of a file beside the placed one, as a report shows it.
std::string pathBeside(const char* destPath, const DestPlace& place, const std::string& name);

// From the first write in place of an old file until its text is whole again, the interrupts
// that would remove a temporary file are held back (Windows: the handler waits).
void holdInterrupts();
void releaseInterrupts();

// While a destination is written, a reader that leaves it makes the write fail (EPIPE) instead
// of ending the process; standard output keeps the signal.
void keepBrokenPipeFromEnding(bool keep);

// True when both paths name one existing file (the same device and file number).
bool isSameFile(const char* a, const char* b);

// True when the path names the file the facts identify.
bool isSameFileAs(const char* path, const DestFacts& facts);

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

// What a file is known by after its links: its device and file number. A path where no file
// stands is known by the directory that would hold it and its name there, folded as the
// platform compares names.
struct FileIdentity {
    uint64_t device;
    uint64_t file;
    std::string name;  // empty for a file that is there

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file that the path names, found without opening it (on Windows it
// is opened for its attributes only); false when the path names something else (a directory, a
// device, a pipe) or when neither the file nor the directory that would hold it is there.
bool identifyFile(const char* path, FileIdentity& identity);

// Opens the null device for reading on each closed descriptor of standard input, output and
// error, so that no file of the run takes its number, and writing there still fails.
void fillClosedStandardDescriptors();
// Whether the descriptor stands for an open file; asked before the closed ones are filled.
bool isDescriptorOpen(int fd);
// What tells a file's version apart: its identity (device and file number; on Windows the
// volume serial number and the file index), size, and the times of its last modification and
// of its last change, to the nanosecond (as far as the file system keeps them). Two stamps of a
// file are equal while nothing has changed it or taken its name.
struct FileStamp {
    uint64_t device;
    uint64_t file;
    uint64_t size;
    int64_t modifiedSeconds;
    int64_t modifiedNanoseconds;
    int64_t changedSeconds;
    int64_t changedNanoseconds;
    bool readOnly;  // the running user may not write it: no write permission bit, write access
                    // refused to the user, the read-only attribute, or (Linux) the immutable
                    // or append-only flag
    bool regular;   // a regular file, not a device, a pipe, a socket or a directory
};

// The stamp of the file the path names, links followed; false when it can't be taken.
bool stampFile(const char* path, FileStamp& stamp);

// The stamp of the file open in the stream (path: the name it was opened by, for the user's
// write access); false when it can't be taken.
bool stampStream(FILE* stream, const char* path, FileStamp& stamp);

// The stamp of the placed file, as it stands by that name now.
bool stampPlaced(const DestPlace& place, FileStamp& stamp);

// Makes the stream write its bytes as they are: no line end is translated.
void setBinaryStream(FILE* stream);

// Moves the stream to its end; false when it can't. Its position there counts 64 bits on every
// platform (a long has 32 on Windows): -1 when it can't be told.
bool seekStreamEnd(FILE* stream);
int64_t streamPosition(FILE* stream);

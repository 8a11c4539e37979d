// The safe replacement of a destination, shared by the converted text and the construct map.
#include "replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "file_calls.h"

#if defined(QUILLET_TEST_SEAMS)
void (*inPlaceCutSeam)() = nullptr;
#endif

namespace {

#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// "<name><suffix>" beside the target, the name cut so that it fits 255 characters.
std::string nameBeside(const std::string& target, const char* suffix)
{
    constexpr size_t kMaxNameChars = 255;
    const size_t suffixChars = std::char_traits<char>::length(suffix);
    const size_t nameStart = target.find_last_of(kPathSeparators) + 1;
    const size_t keep = std::min(target.size() - nameStart, kMaxNameChars - suffixChars);
    return target.substr(0, nameStart + keep) + suffix;
}

// No room even for an empty file: writing the old file in place would lose it.
bool isOutOfRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

// Lines for standard error at the end of the run, after the report.
std::vector<std::string>& leftBehind()
{
    static std::vector<std::string> notes;
    return notes;
}

void printLeftBehind()
{
    for (const std::string& note : leftBehind())
        std::fprintf(stderr, "%s\n", note.c_str());
    std::fflush(stderr);
}

void noteLeftBehind(std::string note)
{
    if (leftBehind().empty())
        std::atexit(printLeftBehind);
    leftBehind().push_back(std::move(note));
}

// Copies the whole stream; false when a read or a write fails.
bool copyStream(FILE* from, FILE* to)
{
    std::vector<char> chunk(64 * 1024);
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), from)) != 0) {
        if (std::fwrite(chunk.data(), 1, got, to) != got)
            return false;
    }
    return std::ferror(from) == 0 && std::fflush(to) == 0;
}

// Closes the stream; false when what it held could not all be written out.
bool closeStream(FILE* stream)
{
    // A full disk often shows only when the stream is flushed at the close.
    const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const int error = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!flushed)
        errno = error;
    return flushed && closed;
}

// The copy of the old text at (place, name), whole, or false with errno set.
bool copyPlaced(const DestPlace& from, const DestPlace& to)
{
    FILE* const in = openPlaced(from, "rb");
    if (in == nullptr)
        return false;
    FILE* const out = openPlaced(to, "wb");
    bool done = out != nullptr && copyStream(in, out);
    const int error = errno;
    if (out != nullptr)
        done = closeStream(out) && done;
    std::fclose(in);
    if (!done && out == nullptr)
        errno = error;
    return done;
}

// The old file, open for writing in place, is still the version the stamp was taken of.
bool isUnchangedInPlace(Replacement& out)
{
    FileStamp now{};
    out.changed = out.guarded &&
                  !(stampStream(out.stream, nullptr, now) && isSameStamp(now, out.unchanged));
    return !out.changed;
}

// The old file's text cut, the interrupts held back from then until finishReplacement.
bool cutInPlace(FILE* stream)
{
    holdInterrupts();
    const bool cut = truncateStream(stream);
#if defined(QUILLET_TEST_SEAMS)
    if (cut && inPlaceCutSeam != nullptr)
        inPlaceCutSeam();
#endif
    if (!cut)
        releaseInterrupts();
    return cut;
}

// The route of a file that a new one can't replace: a whole copy of the old text beside it
// (which an interrupt removes while the old text is still whole), then the old file opened
// without cutting it, its stamp looked at, and only then its text cut and written in place.
bool beginInPlace(Replacement& out)
{
    std::string copyName = nameBeside(out.place.name, ".quillet-old-XXXXXX");
    FILE* const copy = openBeside(out.place, copyName, true, true);
    if (copy == nullptr)
        return false;
    FILE* const old = openPlaced(out.place, "rb");
    bool done = old != nullptr && copyStream(old, copy);
    int error = errno;
    done = closeStream(copy) && done;
    if (old != nullptr)
        std::fclose(old);
    if (done) {
        out.stream = openPlacedUntruncated(out.place);
        done = out.stream != nullptr && isUnchangedInPlace(out) && cutInPlace(out.stream);
        error = out.changed ? 0 : errno;
        if (!done && out.stream != nullptr)
            std::fclose(std::exchange(out.stream, nullptr));
    }
    if (!done) {
        removeBeside(out.place, copyName);
        errno = error;
        return false;
    }
    out.copyPath = copyName;
    return true;
}

// Just before the rename: the old file is still the version the stamp was taken of.
bool isUnchangedBeforeRename(Replacement& out)
{
    FileStamp now{};
    out.changed = out.guarded &&
                  !(stampPlaced(out.place, now) && isSameStamp(now, out.unchanged));
    if (out.changed)
        errno = 0;
    return !out.changed;
}

// The text in place is whole, or the old one goes back from its copy.
bool finishInPlace(Replacement& out, FILE* stream, bool written, int keptErrno)
{
    bool done = closeStream(stream) && written;
    const int error = errno;
    const DestPlace copy{out.place.dir, std::exchange(out.copyPath, {})};
    const bool restored = done || copyPlaced(copy, out.place);
    // The copy goes, or is kept, before an interrupt held back may end the run.
    if (restored && !removeBeside(out.place, copy.name))
        noteLeftBehind(std::string(out.reporter) + ": can't remove the copy of the old text (" +
                       pathBeside(out.target.c_str(), out.place, copy.name) + ").");
    if (!restored) {
        keepOnInterrupt();
        noteLeftBehind(std::string(out.reporter) + ": the old text of the destination path (" +
                       out.target + ") could not be put back; it is kept in " +
                       pathBeside(out.target.c_str(), out.place, copy.name) + ".");
    }
    releaseInterrupts();
    errno = done ? keptErrno : error;
    return done;
}

// The unnamed file takes its name once its text is out whole; a failed close after that takes
// the name away again. A file that never got its name vanishes with its stream.
bool finishUnnamed(const Replacement& out, FILE* stream, bool written, int keptErrno)
{
    bool done = written && std::fflush(stream) == 0 && nameUnnamedFile(stream, out.place);
    const int error = errno;
    if (std::fclose(stream) != 0 && done) {
        done = false;
        const int closeError = errno;
        removeBeside(out.place, out.place.name);
        errno = closeError;
    } else {
        errno = error;
    }
    if (done)
        errno = keptErrno;
    return done;
}

// A new file beside the destination, given what the old one has; nullptr where the old one
// would lose something (errno 0) or no file can be made (errno set).
FILE* openNewBeside(Replacement& out, const DestFacts& facts)
{
    std::string name = nameBeside(out.place.name, ".quillet-XXXXXX");
    FILE* const stream = openBeside(out.place, name, false, true);
    if (stream == nullptr)
        return nullptr;
    if (!giveAttributes(stream, facts)) {
        std::fclose(stream);
        removeBeside(out.place, name);
        errno = 0;
        return nullptr;
    }
    out.tempPath = name;
    return stream;
}

}  // namespace

bool isSameStamp(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device &&
           a.file == b.file &&
           a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds &&
           a.changedSeconds == b.changedSeconds &&
           a.changedNanoseconds == b.changedNanoseconds;
}

DestFacts lookAtDestination(const char* path)
{
    const int keptErrno = errno;
    const DestFacts facts = inspectDestination(path);
    // A destination refused says why in errno; looking at any other changes nothing.
    if (facts.kind != DestKind::refused)
        errno = keptErrno;
    return facts;
}

bool beginReplacement(Replacement& out, const char* path)
{
    return beginReplacement(out, path, lookAtDestination(path));
}

bool beginReplacement(Replacement& out, const char* path, const DestFacts& facts,
                      const char* reporter)
{
    // A run that goes on reports a later failure with the error number it had before.
    const int keptErrno = errno;
    const bool guarded = out.guarded;
    const FileStamp unchanged = out.unchanged;
    out = Replacement{};
    out.target = path;
    out.place = facts.place;
    out.reporter = reporter;
    out.guarded = guarded;
    out.unchanged = unchanged;
    switch (facts.kind) {
    case DestKind::refused:
        return false;
    case DestKind::special:
        out.direct = true;
        keepBrokenPipeFromEnding(true);
        out.stream = openDirectly(path);
        if (out.stream == nullptr)
            keepBrokenPipeFromEnding(false);
        return out.stream != nullptr;
    case DestKind::absent:
        out.stream = openUnnamedFile(out.place);
        out.unnamed = out.stream != nullptr;
        if (out.stream == nullptr)
            out.stream = openNewBeside(out, facts);
        break;
    case DestKind::regular:
        if (!facts.mountPoint)
            out.stream = openNewBeside(out, facts);
        if (out.stream == nullptr && !isOutOfRoom(errno) && !beginInPlace(out))
            return false;
        break;
    }
    if (out.stream == nullptr)
        return false;
    errno = keptErrno;
    return true;
}

bool finishReplacement(Replacement& out, bool written)
{
    const int keptErrno = errno;
    FILE* const stream = std::exchange(out.stream, nullptr);
    if (std::exchange(out.unnamed, false))
        return finishUnnamed(out, stream, written, keptErrno);
    if (!out.copyPath.empty())
        return finishInPlace(out, stream, written, keptErrno);
    bool done = closeStream(stream) && written;
    if (std::exchange(out.direct, false))
        keepBrokenPipeFromEnding(false);
    if (done && !out.tempPath.empty())
        done = isUnchangedBeforeRename(out) && replaceByRename(out.place, out.tempPath);
    if (!done && !out.tempPath.empty()) {
        const int error = errno;
        if (!removeBeside(out.place, out.tempPath)) {
            emptyBeside(out.place, out.tempPath);
            noteLeftBehind(std::string(out.reporter) + ": can't remove the temporary file (" +
                           pathBeside(out.target.c_str(), out.place, out.tempPath) +
                           "); it is left empty.");
        }
        errno = error;
    }
    out.tempPath.clear();
    if (done)
        errno = keptErrno;
    return done;
}

bool beginBinaryReplacement(Replacement& out, const char* path, const DestFacts& facts,
                            const FileStamp* unchanged)
{
    out = Replacement{};
    if (facts.kind != DestKind::regular) {
        if (facts.kind != DestKind::refused)
            errno = EINVAL;
        return false;
    }
    out.guarded = unchanged != nullptr;
    out.unchanged = unchanged != nullptr ? *unchanged : FileStamp{};
    if (!beginReplacement(out, path, facts, "quillet"))
        return false;
    setBinaryStream(out.stream);
    return true;
}

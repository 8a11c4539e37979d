// The safe replacement of a destination, shared by the converted text and the construct map.
#include "replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "file_calls.h"

namespace {

// "<name>.quillet-XXXXXX" beside the target, the name cut so that it fits 255 characters.
std::string tempTemplateFor(const std::string& target)
{
    constexpr char kSuffix[] = ".quillet-XXXXXX";
    constexpr size_t kMaxNameChars = 255;
    constexpr size_t kKeepChars = kMaxNameChars - (sizeof kSuffix - 1);
    const size_t nameStart = target.find_last_of("/\\") + 1;
    const size_t keep = std::min(target.size() - nameStart, kKeepChars);
    return target.substr(0, nameStart + keep) + kSuffix;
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

// The unnamed file takes its name once its text is out whole; a failed close after that takes
// the name away again. A file that never got its name vanishes with its stream.
bool finishUnnamed(FILE* stream, const std::string& target, bool written, int keptErrno)
{
    bool done = written && std::fflush(stream) == 0 && nameUnnamedFile(stream, target);
    const int error = errno;
    if (std::fclose(stream) != 0 && done) {
        done = false;
        const int closeError = errno;
        removeFile(target);
        errno = closeError;
    } else {
        errno = error;
    }
    if (done)
        errno = keptErrno;
    return done;
}

}  // namespace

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

bool beginReplacement(Replacement& out, const char* path, const DestFacts& facts)
{
    // A run that goes on reports a later failure with the error number it had before.
    const int keptErrno = errno;
    out = Replacement{nullptr, path, {}, false};
    if (facts.kind == DestKind::absent) {
        out.stream = openUnnamedFile(out.target);
        out.unnamed = out.stream != nullptr;
        if (out.unnamed)
            return true;
    }
    if (facts.kind == DestKind::refused)
        return false;
    if (facts.kind != DestKind::special && (!facts.throughLink || resolveLink(path, out.target))) {
        out.tempPath = tempTemplateFor(out.target);
        out.stream = openUniqueFile(out.tempPath, facts);
        if (out.stream != nullptr) {
            errno = keptErrno;
            return true;
        }
        if (facts.kind == DestKind::regular && isOutOfRoom(errno))
            return false;
    }
    out.target = path;
    out.tempPath.clear();
    errno = keptErrno;
    out.stream = std::fopen(path, "w");
    return out.stream != nullptr;
}

bool finishReplacement(Replacement& out, bool written)
{
    const int keptErrno = errno;
    FILE* const stream = std::exchange(out.stream, nullptr);
    if (std::exchange(out.unnamed, false))
        return finishUnnamed(stream, out.target, written, keptErrno);
    // A full disk often shows only when the stream is flushed at the close.
    bool done = std::fclose(stream) == 0 && written;
    if (done && !out.tempPath.empty())
        done = replaceByRename(out.tempPath, out.target);
    if (!done && !out.tempPath.empty()) {
        const int error = errno;
        removeFile(out.tempPath);
        errno = error;
    }
    out.tempPath.clear();
    if (done)
        errno = keptErrno;
    return done;
}

bool beginBinaryReplacement(Replacement& out, const char* path, const DestFacts& facts)
{
    const int keptErrno = errno;
    out = Replacement{nullptr, path, {}, false};
    if (facts.kind != DestKind::regular) {
        if (facts.kind != DestKind::refused)
            errno = EINVAL;
        return false;
    }
    if (facts.throughLink && !resolveLink(path, out.target))
        return false;
    out.tempPath = tempTemplateFor(out.target);
    out.stream = openUniqueFile(out.tempPath, facts);
    if (out.stream == nullptr) {
        out.tempPath.clear();
        return false;
    }
    setBinaryStream(out.stream);
    errno = keptErrno;
    return true;
}

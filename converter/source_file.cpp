// Loading a source file into the buffer and writing the converted text out.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "file_calls.h"
#include "file_sink.h"
#include "os_text.h"
#include "replace_file.h"
#include "run_files.h"
#include "source_limit.h"
#include "src_context.h"
#include "wide_words.h"

namespace {

// Windows opens a device for such a name, in any folder: the run refuses it before opening,
// with the open message.
void refuseDeviceName(const char* path, Format openMessage)
{
#if defined(_WIN32)
    if (namesReservedDevice(path)) {
        errno = EPERM;
        abortApp(openMessage, path);
    }
#else
    static_cast<void>(path);
    static_cast<void>(openMessage);
#endif
}

[[noreturn]] void refuseTooLarge(const std::string& bytes)
{
    refuseContent(RuleId::fileTooLarge, "the file is larger than the conversion's buffer can hold",
                  bytes.c_str(), static_cast<int>(kMaxSrcSize));
}

void setDestPath(const char* path)
{
    const char* lastDot = std::strrchr(path, '.');
    if (lastDot == nullptr)
        abortApp("readSrcFile(): there is no dot in source file's path.");
    const size_t keep = static_cast<size_t>(lastDot - path) + 1;
    const size_t destChars = pathLength(std::string(path, keep).c_str()) + 1;
    if (destChars >= kMaxPathChars)
        abortApp("readSrcFile(): length of the destination path is too long (%d characters).",
                 static_cast<int>(destChars));
    std::memcpy(srcContext.destPath, path, keep);
    srcContext.destPath[keep] = 'c';
    srcContext.destPath[keep + 1] = '\0';
}

// The size found by seeking to the end; the stream is left at its start.
int32_t measureSrcFile(FILE* file)
{
    if (!seekStreamEnd(file))
        abortApp("readSrcFile(): can't find end of the source file.");
    const int64_t size = streamPosition(file);
    if (size < 0)
        abortApp("readSrcFile(): can't calculate the size of the source file.");
    if (size > kMaxSrcSize)
        refuseTooLarge(std::to_string(size));
    std::rewind(file);
    return static_cast<int32_t>(size);
}

struct CloseStream {
    void operator()(FILE* stream) const { std::fclose(stream); }
};

// The buffer of a source of `size` bytes, twice its size; none for an empty one.
void allocSourceBuffer(int32_t size)
{
    if (size == 0)
        refuseContent(RuleId::emptyFile, kEmptyTextCause, 0);
    // Memory refused for a text of some bytes is a failure of no rule, told in the same words.
    allocTextBuffer(size, size * 2, ruleFormat(RuleId::emptyFile));
}

// The stream's bytes to its end, or to the first chunk past `limit` bytes.
std::string readBytes(FILE* stream, size_t limit)
{
    std::string bytes;
    char chunk[1 << 16];
    for (size_t got; bytes.size() <= limit && (got = std::fread(chunk, 1, sizeof chunk, stream)) != 0;)
        bytes.append(chunk, got);
    return bytes;
}

const char* causeOf(const TextModeView& view)
{
    return view.crlf ? "the file has CR LF line ends, which the text mode drops; quillet --fix "
                       "mends them"
                     : "the file holds a Ctrl-Z, where the text mode ends it";
}

// Why a text-mode read gave `items` bytes of a file of more, when its bytes say: the line
// ends or the Ctrl-Z that the text mode drops. Null when they do not explain it (the file
// changed while it was read, or the text mode drops nothing here).
const char* textModeCause(const char* path, size_t items)
{
    const std::unique_ptr<FILE, CloseStream> stream(openSourceStream(path, "rb"));
    if (stream == nullptr)
        return nullptr;
    const std::string bytes = readBytes(stream.get(), SIZE_MAX);
    const TextModeView view = textModeView(bytes);
    return view.length == items && view.length != bytes.size() ? causeOf(view) : nullptr;
}

// A destination that is the source under another name (a link) would overwrite the source.
// One that is not there is no other name of anything; a link is judged by the file it names.
void refuseSourceUnderOtherName(const DestFacts& facts)
{
    const int keptErrno = errno;
    const char* const src = srcContext.srcPath;
    const char* const dest = srcContext.destPath;
    if (facts.kind != DestKind::absent && !isSamePathName(src, dest) && isSameFileAs(src, facts)) {
        errno = 0;
        abortApp("writeModFile(): the destination path (%s) is another name of the source file (%s); "
                 "the source is not overwritten.",
                 dest, src);
    }
    errno = keptErrno;
}

// The check, diff and fix modes judge regular files only: a device or a pipe is no source. A
// conversion reads whatever it opened, and needs no stamp.
void refuseUnlessRegular(FILE* file, const char* path, FileStamp& stamp)
{
    if (!fileSink().judgesRegularFilesOnly())
        return;
    if (!stampStream(file, path, stamp))
        stamp = FileStamp{};
    else if (!stamp.regular)
        abortApp("can't open the source file (not a regular file)");
}

void loadSrcFile(const char* path, const char* openMode, FileStamp& stamp)
{
    srcContext.srcPath = path;
    const size_t pathChars = pathLength(path);
    if (pathChars >= kMaxPathChars)
        abortApp("readSrcFile(): length of the source file's path is too long (%d characters).",
                 static_cast<int>(pathChars));
    setDestPath(path);
    refuseDeviceName(path, "readSrcFile(): can't open the source file.");

    // A file given up by the check mode, which goes on with the next, is closed on the way out.
    const std::unique_ptr<FILE, CloseStream> stream(openSourceStream(path, openMode));
    FILE* const file = stream.get();
    // Unbuffered, the file comes into the buffer in one read, not through the stream's own.
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IONBF, 0);
    // Some systems open a directory as a stream: its first read fails, and its
    // size is whatever the file system makes of it.
    if (file == nullptr || (std::fgetc(file) == EOF && std::ferror(file)))
        abortApp("readSrcFile(): can't open the source file.");
    refuseUnlessRegular(file, path, stamp);
    srcContext.srcSize = measureSrcFile(file);

    allocSourceBuffer(srcContext.srcSize);
    const auto items = static_cast<size_t>(srcContext.srcSize);
    // More content than measured: the file grew, or its size wrapped past 32 bits.
    const size_t got = std::fread(srcContext.buffer, 1, items, file);
    if (got != items || std::fgetc(file) != EOF) {
        if (const char* cause = got < items ? textModeCause(path, got) : nullptr; cause != nullptr)
            refuseContent(RuleId::textModeBytes, cause);
        // A read that fails or gives what the bytes do not explain refuses no rule.
        abortApp(ruleFormat(RuleId::textModeBytes));
    }
}

// The source's name, with `destName` the destination set from it.
void nameSource(const char* name, const char* destName)
{
    srcContext.srcPath = name;
    if (destName != nullptr) {
        if (std::strlen(destName) >= kMaxPathChars)
            abortApp("readSrcFile(): length of the source file's path is too long (%d characters).",
                     static_cast<int>(std::strlen(destName)));
        setDestPath(destName);
    }
}

// The text of `bytes`, at most the largest source; `asBytes` keeps it as it is, without the
// text mode's view of it.
void layOutBytes(std::string_view bytes, bool asBytes)
{
    const auto size = static_cast<int32_t>(bytes.size());
    allocSourceBuffer(size);
    // What a text-mode read of the same bytes from a file would give.
    const TextModeView view = textModeView(bytes);
    if (!asBytes && view.length != bytes.size())
        refuseContent(RuleId::textModeBytes, causeOf(view));
    std::memcpy(srcContext.buffer, bytes.data(), bytes.size());
}

// The stream's text; `asBytes` keeps it as it is, without the text mode's view of it.
void loadSrcStream(FILE* stream, const char* name, const char* diffName, bool asBytes)
{
    nameSource(name, diffName);
    const std::string bytes = readBytes(stream, static_cast<size_t>(kMaxSrcSize));
    if (std::ferror(stream))
        abortApp(ruleFormat(RuleId::textModeBytes));
    if (bytes.size() > static_cast<size_t>(kMaxSrcSize))
        refuseTooLarge("more than " + std::to_string(kMaxSrcSize));
    layOutBytes(bytes, asBytes);
}

}  // namespace

void readSrcStream(FILE* stream, const char* name, const char* diffName)
{
    loadSrcStream(stream, name, diffName, false);
}

void readSrcStreamBytes(FILE* stream, const char* name, const char* diffName)
{
    loadSrcStream(stream, name, diffName, true);
}

void readSrcText(std::string_view bytes, const char* name, bool asBytes)
{
    nameSource(name == nullptr ? "" : name, name);
    if (bytes.size() > static_cast<size_t>(kMaxSrcSize))
        refuseTooLarge(std::to_string(bytes.size()));
    layOutBytes(bytes, asBytes);
}

void readSrcFile(const char* path)
{
    FileStamp stamp{};
    loadSrcFile(path, "r", stamp);
}

void readSrcBytes(const char* path, FileStamp& stamp)
{
    loadSrcFile(path, "rb", stamp);
}

void writeModFile()
{
    refuseDeviceName(srcContext.destPath,
                     "writeModFile(): can't open the destination path for writing (%s).");
    const DestFacts facts = lookAtDestination(srcContext.destPath);
    refuseSourceUnderOtherName(facts);
    // What is not there is neither a source nor a destination written before.
    if (facts.kind != DestKind::absent)
        refuseWritingOverRunFiles();
    Replacement out;
    if (!beginReplacement(out, srcContext.destPath, facts))
        abortApp("writeModFile(): can't open the destination path for writing (%s).",
                 srcContext.destPath);
    // Unbuffered, the text goes out in one write.
    std::setvbuf(out.stream, nullptr, _IONBF, 0);
    const size_t length = std::strlen(srcContext.buffer);
    const bool written = std::fwrite(srcContext.buffer, 1, length, out.stream) == length;
    if (!finishReplacement(out, written))
        abortApp("writeModFile(): can't write the buffer to the destination path (%s).",
                 srcContext.destPath);
    noteDestinationWritten();
}

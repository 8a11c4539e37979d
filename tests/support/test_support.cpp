#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "src_context.h"

namespace {

struct AbortSignal {};

[[noreturn]] void throwAbortSignal()
{
    throw AbortSignal{};
}

}  // namespace

void loadText(std::string_view text, const char* path, int fileNumber)
{
    unloadText();
    srcContext.fileNumber = fileNumber;
    srcContext.srcPath = path;
    const size_t size = text.size();
    // Never an empty allocation, so that an empty text still has its NUL.
    const size_t capacity = size == 0 ? 1 : size * 2;
    srcContext.buffer = static_cast<char*>(std::calloc(capacity, 1));
    if (size != 0)
        std::memcpy(srcContext.buffer, text.data(), size);
    srcContext.bufferSize = static_cast<int32_t>(capacity);
    srcContext.srcSize = static_cast<int32_t>(size);
    const char* dot = std::strrchr(path, '.');
    const size_t keep = dot == nullptr ? 0 : static_cast<size_t>(dot - path) + 1;
    std::memcpy(srcContext.destPath, path, keep);
    srcContext.destPath[keep] = 'c';
    srcContext.destPath[keep + 1] = '\0';
    bcRewind();
}

std::string bufferText()
{
    return srcContext.buffer == nullptr ? std::string() : std::string(srcContext.buffer);
}

void unloadText()
{
    resetSrcContext();
}

AbortReport runCapturing(const std::function<void()>& fn)
{
    AbortReport report{false, {}, {}};
    setAbortHandler(throwAbortSignal);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    errno = 0;
    try {
        fn();
    } catch (const AbortSignal&) {
        report.aborted = true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    report.out = testing::internal::GetCapturedStdout();
    report.err = testing::internal::GetCapturedStderr();
    setAbortHandler(nullptr);
    return report;
}

std::string fileReport(int fileNumber, const std::string& path, int line, const std::string& message)
{
    return "\nError while processing source file #" + std::to_string(fileNumber) + " (" + path +
           ").\nBuffer's cursor is placed at line #" + std::to_string(line) + ".\n\n" + message + "\n";
}

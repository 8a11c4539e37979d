// Text for the user on standard output and standard error.
#include "console_text.h"

#include <cstdarg>
#include <string>

#include "os_text.h"
#include "run_guards.h"

namespace {

std::string formatText(const char* format, va_list args)
{
    // The measuring pass uses up the list it reads, so it gets a copy and args stays fresh for the
    // pass that writes.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // An empty result or a formatting error (negative length) gives an empty string. The size
    // passed counts the terminator: "abc" has length 3 and size 4, the NUL landing on the string's
    // own.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

void writeText(std::FILE* stream, std::string_view text)
{
    // The stream gets the bytes only when the console did not take them.
    if (!writeToConsole(stream, text))
        std::fwrite(text.data(), 1, text.size(), stream);
    if (stream == stdout)
        noteOutputFailure();
}

void printOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeText(stdout, formatText(format, args));
    va_end(args);
}

void printErr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    flushStandardOutput();
    writeText(stderr, text);
    std::fflush(stderr);
}

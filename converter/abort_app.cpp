// The one failure path: the report, then exit status 1.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run_guards.h"
#include "src_context.h"

namespace {

constexpr size_t kMaxFormatChars = 255;

AbortHandler abortHandler = nullptr;

[[noreturn]] void endProcess()
{
    if (abortHandler != nullptr)
        abortHandler();
    std::exit(1);
}

void printPlace()
{
    if (srcContext.fileNumber != 0) {
        std::printf("\nError while processing source file #%d (%s).\n", srcContext.fileNumber,
                    srcContext.srcPath);
        if (srcContext.buffer != nullptr)
            std::printf("Buffer's cursor is placed at line #%d.\n", bcGetLine());
    }
    std::printf("\n");
}

void printLiteral(const char* from, const char* to)
{
    std::fwrite(from, 1, static_cast<size_t>(to - from), stdout);
}

// Prints the format with its placeholders filled; false when it met an unknown one.
bool fillMessage(const char* format, va_list args)
{
    const char* piece = format;
    for (const char* mark = std::strchr(piece, '%'); mark != nullptr;
         mark = std::strchr(piece, '%')) {
        const char spec = mark[1];
        if (spec != 'd' && spec != 's' && spec != 'c' && spec != '%') {
            std::printf("%s [Message filling is aborted because unknown '%c' specifier character "
                        "was found.]\n",
                        piece, spec);
            return false;
        }
        printLiteral(piece, mark);
        if (spec == 'd')
            std::printf("%d", va_arg(args, int));
        else if (spec == 's')
            std::fputs(va_arg(args, const char*), stdout);
        else if (spec == 'c')
            std::putchar(static_cast<unsigned char>(va_arg(args, int)));
        else
            std::putchar('%');
        piece = mark + 2;
    }
    std::printf("%s\n", piece);
    return true;
}

}  // namespace

void setAbortHandler(AbortHandler handler)
{
    abortHandler = handler;
}

void abortApp(const char* format, ...)
{
    const int errorNumber = errno;
    printPlace();
    if (std::strlen(format) > kMaxFormatChars) {
        std::printf("abortApp(): message is too long.\nMSG: %s\n", format);
        flushStandardOutput();
        endProcess();
    }
    va_list args;
    va_start(args, format);
    const bool filled = fillMessage(format, args);
    va_end(args);
    if (filled && errorNumber != 0) {
        std::printf("ERRNO(%d): ", errorNumber);
        flushStandardOutput();
        std::fprintf(stderr, "%s\n", std::strerror(errorNumber));
    }
    flushStandardOutput();
    std::fflush(stderr);
    endProcess();
}

// The one failure path: the report, then exit status 1; and reports at a place.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_text.h"
#include "problems.h"
#include "run_guards.h"
#include "src_context.h"

namespace {

// Ends the run on a failure: it prints where processing stood, the filled message and any errno
// text, then lets an optional handler act before exit status 1. abortApp and reportAt gather their
// arguments and pass them to abortAppWith, which first asks whether problems are being collected;
// if so, the failure goes to abandonFile. reportAt records its problem and returns while
// collecting, but otherwise does not come back.
AbortHandler abortHandler = nullptr;

[[noreturn]] void endProcess()
{
    if (abortHandler != nullptr)
        abortHandler();
    std::exit(1);
}

void printPlace()
{
    // File number 0 means that no file is being processed, so only the blank line is printed.
    if (srcContext.fileNumber != 0) {
        printOut("\nError while processing source file #%d (%s).\n", srcContext.fileNumber,
                 srcContext.srcPath);
        if (srcContext.buffer != nullptr)
            printOut("Buffer's cursor is placed at line #%d.\n", lineOfPlace(srcContext.cursor));
    }
    printOut("\n");
}

void printText(const std::string& text)
{
    writeText(stdout, text);
}

}  // namespace

bool fillMessage(std::string& out, const char* format, va_list args)
{
    const char* piece = format;
    for (const char* mark = std::strchr(piece, '%'); mark != nullptr;
         mark = std::strchr(piece, '%')) {
        const char spec = mark[1];
        // A lone '%' at the end gives the terminating null here and leaves by this branch, so the
        // step of two characters below cannot pass the end.
        if (spec != 'd' && spec != 's' && spec != 'c' && spec != '%') {
            out += piece;
            out += " [Message filling is aborted because unknown '";
            out += spec;
            out += "' specifier character was found.]";
            return false;
        }
        // With "line %d: %s", 7 and "x", the rounds append "line ", "7", ": " and "x".
        out.append(piece, mark);
        if (spec == 'd')
            out += std::to_string(va_arg(args, int));
        else if (spec == 's')
            out += va_arg(args, const char*);
        else if (spec == 'c')
            out += static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
        else
            out += '%';
        piece = mark + 2;
    }
    out += piece;
    return true;
}

void setAbortHandler(AbortHandler handler)
{
    abortHandler = handler;
}

[[noreturn]] void abortAppWith(const char* format, va_list args)
{
    // Saved before anything else, because the output calls below may change errno.
    const int errorNumber = errno;
    if (collectingProblems())
        abandonFile(format, args, errorNumber);
    printPlace();
    // An overlong format is printed as it stands, its specifiers unfilled and its arguments
    // unread.
    if (std::strlen(format) > kMaxFormatChars) {
        printOut("abortApp(): message is too long.\nMSG: %s\n", format);
        flushStandardOutput();
        endProcess();
    }
    std::string message;
    const bool filled = fillMessage(message, format, args);
    message += '\n';
    printText(message);
    if (filled && errorNumber != 0) {
        printOut("ERRNO(%d): ", errorNumber);
        flushStandardOutput();
        printErr("%s\n", std::strerror(errorNumber));
    }
    flushStandardOutput();
    std::fflush(stderr);
    endProcess();
}

void abortApp(Format format, ...)
{
    va_list args;
    va_start(args, format);
    abortAppWith(format.text(), args);
}

void reportAt(const char* place, Format format, ...)
{
    va_list args;
    va_start(args, format);
    if (!collectingProblems()) {
        // printPlace takes the line from the cursor, so it must be moved to the reported place
        // first.
        srcContext.cursor = const_cast<char*>(place);
        abortAppWith(format.text(), args);
    }
    collectProblem(place, format.text(), args);
    va_end(args);
}

int32_t lineOfPlace(const char* place)
{
    int32_t line = 1;
    if (place == nullptr)
        return line;
    for (const char* p = srcContext.buffer; p < place && *p != '\0'; ++p)
        line += *p == '\n';
    return line;
}

// The one failure path and the reports at a place, through the sink of the file in hand; the
// conversion's sink.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_text.h"
#include "file_sink.h"
#include "problems.h"
#include "run_guards.h"
#include "src_context.h"

namespace {

// Turns a format and its arguments into a failure report and passes failures, refusals and rule
// reports to the sink in use. abortApp, refuseContent and reportAt gather their variable arguments
// and call fileSink(), which is conversionSink unless a FileSinkInUse has put another in its
// place. conversionSink prints the report and ends the process. The head of the report is read
// from srcContext, so file number, path, buffer and cursor must describe the file in hand before a
// failure is raised.
AbortHandler abortHandler = nullptr;

// The handler runs before std::exit, so static objects still exist while it works. The exit status
// is 1 with or without a handler.
[[noreturn]] void endProcess()
{
    if (abortHandler != nullptr)
        abortHandler();
    std::exit(1);
}

// The head of the report: the file in hand and the line of its cursor.
std::string placeText()
{
    std::string text;
    // File number 0 stands for no file in hand: the head is then a single line feed.
    if (srcContext.fileNumber != 0) {
        text += "\nError while processing source file #" + std::to_string(srcContext.fileNumber) +
                " (" + (srcContext.srcPath != nullptr ? srcContext.srcPath : "(null)") + ").\n";
        // Without a loaded buffer the line is left out, since lineOfPlace would read from a null
        // pointer.
        if (srcContext.buffer != nullptr)
            text += "Buffer's cursor is placed at line #" +
                    std::to_string(lineOfPlace(srcContext.cursor)) + ".\n";
    }
    return text + "\n";
}

}  // namespace

bool fillMessage(std::string& out, const char* format, va_list args,
                 std::vector<std::string>* values)
{
    const char* piece = format;
    for (const char* mark = std::strchr(piece, '%'); mark != nullptr;
         mark = std::strchr(piece, '%')) {
        const char spec = mark[1];
        // The type of the argument is unknown here, so no later one can be fetched either: the
        // rest of the format goes out unfilled. A lone % at the end lands here too, its specifier
        // being the terminator, so `mark + 2` never steps past the end.
        if (spec != 'd' && spec != 's' && spec != 'c' && spec != '%') {
            out += piece;
            out += " [Message filling is aborted because unknown '";
            out += spec;
            out += "' specifier character was found.]";
            return false;
        }
        out.append(piece, mark);
        const size_t valueAt = out.size();
        if (spec == 'd')
            out += std::to_string(va_arg(args, int));
        else if (spec == 's')
            out += va_arg(args, const char*);
        else if (spec == 'c')
            out += static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
        else
            out += '%';
        if (values != nullptr && spec != '%')
            values->emplace_back(out, valueAt);
        piece = mark + 2;
    }
    out += piece;
    return true;
}

ConversionReport conversionReport(const char* format, va_list args, int errorNumber)
{
    ConversionReport report{placeText(), {}};
    if (std::strlen(format) > kMaxFormatChars) {
        report.out += std::string("abortApp(): message is too long.\nMSG: ") + format + "\n";
        return report;
    }
    const bool filled = fillMessage(report.out, format, args);
    report.out += '\n';
    // The error number goes to `out` and its text to `err`, which printReport writes to different
    // streams. After an aborted filling both are left out.
    if (filled && errorNumber != 0) {
        report.out += "ERRNO(" + std::to_string(errorNumber) + "): ";
        report.err = std::string(std::strerror(errorNumber)) + "\n";
    }
    return report;
}

void setAbortHandler(AbortHandler handler)
{
    abortHandler = handler;
}

namespace {

[[noreturn]] void printReport(const char* format, va_list args, int errorNumber)
{
    const ConversionReport report = conversionReport(format, args, errorNumber);
    writeText(stdout, report.out);
    if (!report.err.empty()) {
        // Flushed first, so that "ERRNO(2): " comes before its text when both streams end in the
        // same place.
        flushStandardOutput();
        printErr("%s", report.err.c_str());
    }
    flushStandardOutput();
    std::fflush(stderr);
    endProcess();
}

// The conversion's sink: every failure and every broken rule is the report, and the end.
class ConversionSink final : public FileSink {
public:
    void report(const char* place, RuleMessage message, va_list args) override
    {
        // reportAt passes no error number, so it is taken here before another call can change it.
        const int errorNumber = errno;
        // placeText counts lines up to the cursor, so moving it makes the report name the line of
        // the broken rule.
        srcContext.cursor = const_cast<char*>(place);
        printReport(ruleFormat(message).text(), args, errorNumber);
    }
    void refuse(RuleId rule, const char* /*cause*/, va_list args, int errorNumber) override
    {
        printReport(ruleFormat(rule).text(), args, errorNumber);
    }
    void fail(const char* format, va_list args, int errorNumber) override
    {
        printReport(format, args, errorNumber);
    }
    void noteLine(const char* /*place*/, int32_t /*line*/) override {}
    bool judgesRegularFilesOnly() const override { return false; }
};

ConversionSink conversionSink;
FileSink* sinkInUse = &conversionSink;

}  // namespace

FileSink& fileSink()
{
    return *sinkInUse;
}

// Scopes may nest: each object remembers the sink before it and puts that back, so they must end
// in reverse order, and `sink` must outlive its object.
FileSinkInUse::FileSinkInUse(FileSink& sink) : before_(sinkInUse)
{
    sinkInUse = &sink;
}

FileSinkInUse::~FileSinkInUse()
{
    sinkInUse = before_;
}

void abortApp(Format format, ...)
{
    const int errorNumber = errno;
    va_list args;
    va_start(args, format);
    fileSink().fail(format.text(), args, errorNumber);
    // A sink's failure never returns; the compiler cannot tell through the virtual call.
    std::abort();
}

void refuseContent(RuleId rule, const char* cause, ...)
{
    const int errorNumber = errno;
    va_list args;
    va_start(args, cause);
    fileSink().refuse(rule, cause, args, errorNumber);
    std::abort();
}

// Unlike abortApp, this returns when the sink's report() does, so a sink can gather several broken
// rules from one file.
void reportAt(const char* place, RuleMessage message, ...)
{
    va_list args;
    va_start(args, message);
    fileSink().report(place, message, args);
    va_end(args);
}

void noteLineOfPlace(const char* place, int32_t line)
{
    fileSink().noteLine(place, line);
}

// Lines count from 1, and a line feed belongs to the line it ends: in "a\nb" the place of b gives
// 2, that of the line feed 1. A null place gives 1.
int32_t lineOfPlace(const char* place)
{
    int32_t line = 1;
    if (place == nullptr)
        return line;
    for (const char* p = srcContext.buffer; p < place && *p != '\0'; ++p)
        line += *p == '\n';
    return line;
}

// Where the failures and the broken rules of the file in hand go: the conversion's sink prints
// the report and ends the process; a check's sink records them and gives the file up instead.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "rule_messages.h"

class FileSink {
public:
    virtual ~FileSink() = default;

    // A broken rule at `place`, a character of the text, its format filled from `args`.
    virtual void report(const char* place, RuleMessage message, va_list args) = 0;
    // The text refused for what it holds, at its start; `cause` says why.
    [[noreturn]] virtual void refuse(RuleId rule, const char* cause, va_list args,
                                     int errorNumber) = 0;
    // A failure of no rule: the file cannot be had or written.
    [[noreturn]] virtual void fail(const char* format, va_list args, int errorNumber) = 0;
    // A check's word that it reports at `place`, on `line`, next.
    virtual void noteLine(const char* place, int32_t line) = 0;
    // The check modes judge regular files only: a device or a pipe is no source of theirs.
    virtual bool judgesRegularFilesOnly() const = 0;
};

// What the conversion's sink prints for a failure of the file in hand, the format filled from
// `args`: the report on standard output, and the error number's text on standard error.
struct ConversionReport {
    std::string out;
    std::string err;
};
ConversionReport conversionReport(const char* format, va_list args, int errorNumber);

// The sink of the file in hand: the conversion's unless another is in use.
FileSink& fileSink();

// Puts `sink` in use for as long as the object lives; the one before comes back after.
class FileSinkInUse {
public:
    explicit FileSinkInUse(FileSink& sink);
    ~FileSinkInUse();
    FileSinkInUse(const FileSinkInUse&) = delete;
    FileSinkInUse& operator=(const FileSinkInUse&) = delete;

private:
    FileSink* before_;
};

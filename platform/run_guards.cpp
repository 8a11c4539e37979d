// What every run of the console programs sets up first: failures that would otherwise end the
// process unreported, or pass unseen, come out as reports with exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_calls.h"
#include "run_guards.h"

namespace {

const char* programName = "";
int outputErrno = 0;
int outputFailureStatus = 1;

// At exit: progress lines or a report that never reached standard output fail the run, as in
// the GNU tools. Runs also after abortApp, whose status is 1 already.
void checkStandardOutput()
{
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    if (!failedBefore && !closeFailed)
        return;
    // The first failure says why; a close after it may say something else.
    const int error = outputErrno != 0 ? outputErrno : closeFailed ? errno : 0;
    if (error != 0)
        std::fprintf(stderr, "%s: write error on standard output: %s\n", programName,
                     std::strerror(error));
    else
        std::fprintf(stderr, "%s: write error on standard output\n", programName);
    std::fflush(stderr);
    std::_Exit(outputFailureStatus);
}

}  // namespace

void flushStandardOutput()
{
    const int keptErrno = errno;
    if (std::fflush(stdout) != 0 && outputErrno == 0)
        outputErrno = errno;
    errno = keptErrno;
}

void noteOutputFailure()
{
    if (outputErrno == 0 && std::ferror(stdout) != 0)
        outputErrno = errno;
}

void setOutputFailureStatus(int status)
{
    outputFailureStatus = status;
}

void prepareRun(const char* name)
{
    programName = name;
    // Before any file is opened, so that none takes the number of a closed one.
    fillClosedStandardDescriptors();
    // Each line of standard error goes out as it is printed, also when it is redirected
    // (where the C library of Windows would hold it back).
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    ignoreFileSizeSignal();
    std::atexit(checkStandardOutput);
}

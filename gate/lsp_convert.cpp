// Converting one file as quillet PATH does, in the server's process. The run collects its
// problems, so that a refusal comes back as an exception or a recorded problem instead of
// ending the process; the first one recorded is the one quillet PATH stops at, and its
// report is written as that run's would be.
#include "lsp_convert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pipeline.h"
#include "problems.h"
#include "rewrite_passes.h"
#include "run_files.h"
#include "src_context.h"

namespace {

// The head of the report of a failure: the file, and the line of the cursor when a text is in.
std::string failureHead(const std::string& path, int32_t cursorLine)
{
    std::string head = "\nError while processing source file #1 (" + path + ").\n";
    if (srcContext.buffer != nullptr)
        head += "Buffer's cursor is placed at line #" + std::to_string(cursorLine) + ".\n";
    return head + "\n";
}

// The report of the problem recorded first: the run stops at it, its cursor there.
Conversion refusedAt(const std::string& path, const std::vector<Problem>& problems)
{
    const Problem& first = *std::min_element(
        problems.begin(), problems.end(),
        [](const Problem& a, const Problem& b) { return a.order < b.order; });
    return {false, failureHead(path, first.line) + problemMessage(first.message) + "\n", {}};
}

// The report of a file given up: its message, and the error number's line after it.
Conversion abandoned(const std::string& path, std::string message, int errorNumber)
{
    Conversion conversion{false, failureHead(path, lineOfPlace(srcContext.cursor)), {}};
    const std::string why = errorNumber == 0 ? std::string()
                                             : std::string(" (") + std::strerror(errorNumber) + ")";
    const bool withError = !why.empty() && message.size() >= why.size() &&
                           message.compare(message.size() - why.size(), why.size(), why) == 0;
    if (withError)
        message.resize(message.size() - why.size());
    conversion.out += message + "\n";
    if (withError) {
        conversion.out += "ERRNO(" + std::to_string(errorNumber) + "): ";
        conversion.err = std::string(std::strerror(errorNumber)) + "\n";
    }
    return conversion;
}

Conversion convertLoaded(const std::string& path)
{
    readSrcFile(path.c_str());
    // As --check judges it: the line comment pass is first only asked what it would refuse,
    // so that no pass rewrites a text that breaks a rule.
    runChecks();
    reportLineCommentRefusals();
    std::vector<Problem> problems = takeProblems();
    if (!problems.empty())
        return refusedAt(path, problems);
    runPasses(kCheckPasses);
    writeModFile();
    problems = takeProblems();
    if (!problems.empty())
        return refusedAt(path, problems);
    return {true, "\n#1: " + path + " is converted.\n", {}};
}

}  // namespace

Conversion convertInProcess(const std::string& path)
{
    std::vector<char> named(path.begin(), path.end());
    named.push_back('\0');
    char* paths[] = {named.data()};
    noteRunSources(paths, 1);
    startCollecting();
    srcContext.fileNumber = 1;
    errno = 0;
    Conversion conversion;
    try {
        conversion = convertLoaded(path);
    } catch (const FileAbandoned& given) {
        conversion = abandoned(path, given.message, errno);
    } catch (const ContentRefused&) {
        conversion = refusedAt(path, takeProblems());
    }
    takeProblems();
    stopCollecting();
    resetSrcContext();
    forgetRunFiles();
    return conversion;
}

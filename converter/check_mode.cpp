// quillet --check and --diff.
#include "check_mode.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console_text.h"
#include "pipeline.h"
#include "problems.h"
#include "run_guards.h"
#include "src_context.h"
#include "unified_diff.h"

namespace {

// Judges each source without writing its conversion, and turns the outcome into printed problems,
// a summary and an exit status. runSources is the loop: it finds the files, gives each to a
// `judge` callback, and sorts failures into unreadable files and refused ones. checkFiles supplies
// checkFile as that callback and shares one tally with it, while another mode can supply its own.
// Each file goes through the global srcContext, which is reset before the next one is read.
struct Tally {
    int problems;
    int filesWithProblems;
    int unreadable;
};

void appendNumber(std::string& out, int32_t number)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

// PATH:LINE:COLUMN: error: MESSAGE, a line each; written a chunk at a time.
void printProblems(const std::vector<Problem>& problems)
{
    constexpr size_t kChunk = 1 << 16;
    std::string out;
    for (const Problem& problem : problems) {
        out += srcContext.srcPath;
        out += ':';
        appendNumber(out, problem.line);
        out += ':';
        appendNumber(out, problem.column);
        out += ": error: ";
        out += problemMessage(problem.message);
        out += '\n';
        if (out.size() >= kChunk) {
            writeText(stdout, out);
            out.clear();
        }
    }
    writeText(stdout, out);
}

const char* plural(int count)
{
    return count == 1 ? "" : "s";
}

void printSummary(const Tally& tally, int files)
{
    if (tally.problems == 0 && tally.unreadable == 0)
        return;
    // Standard output goes out first, so that the summary follows the problems when both streams
    // reach the same terminal.
    flushStandardOutput();
    printErr("quillet: ");
    if (tally.problems != 0)
        printErr("%d problem%s in %d of %d file%s", tally.problems,
                 plural(tally.problems), tally.filesWithProblems, files, plural(files));
    if (tally.problems != 0 && tally.unreadable != 0)
        printErr("; ");
    if (tally.unreadable != 0)
        printErr("%d of %d file%s could not be read", tally.unreadable, files, plural(files));
    printErr("\n");
}

// Holds the loaded file against every rule; with `diff`, shows its conversion when it
// keeps them all.
void checkFile(const char* path, bool diff, Tally& tally)
{
    readSrcFile(path);
    const std::string source = diff ? std::string(srcContext.buffer) : std::string();
    runPasses(0, kReportingPasses);
    const std::vector<Problem> problems = takeProblems();
    printProblems(problems);
    tally.problems += static_cast<int>(problems.size());
    tally.filesWithProblems += problems.empty() ? 0 : 1;
    if (!diff || !problems.empty())
        return;
    runPasses(kReportingPasses);
    writeUnifiedDiff(stdout, source, srcContext.buffer, srcContext.srcPath, srcContext.destPath);
}

}  // namespace

int checkFiles(char* const* paths, int count, bool diff)
{
    Tally tally{0, 0, 0};
    startCollecting();
    for (int i = 0; i < count; ++i) {
        srcContext.fileNumber = i + 1;
        // Each file's failure is its own: no error number of an earlier one reaches it.
        errno = 0;
        try {
            checkFile(paths[i], diff, tally);
        } catch (const FileAbandoned&) {
            // A file that could not be read whole is not judged.
            takeProblems();
            ++tally.unreadable;
        }
        resetSrcContext();
    }
    stopCollecting();
    printSummary(tally, count);
    return tally.unreadable != 0 ? 2 : tally.problems != 0 ? 1 : 0;
}

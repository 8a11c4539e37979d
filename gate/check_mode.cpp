// quillet --check and --diff.
#include "check_mode.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baseline.h"
#include "file_calls.h"
#include "console_text.h"
#include "pipeline.h"
#include "problems.h"
#include "quoted_names.h"
#include "run_files.h"
#include "run_guards.h"
#include "source_walk.h"
#include "src_context.h"
#include "terminal_calls.h"
#include "text_check.h"
#include "unified_diff.h"

namespace {

// Standard input's bytes to standard output, as they are.
void passStandardInputThrough()
{
    setStandardInputBinary();
    flushStandardOutput();
    setBinaryStream(stdout);
    char chunk[1 << 16];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) != 0;)
        std::fwrite(chunk, 1, got, stdout);
    noteOutputFailure();
    flushStandardOutput();
}

struct Tally {
    int problems;
    int filesWithProblems;
    int unreadable;
};

const char* plural(int count)
{
    return count == 1 ? "" : "s";
}

void printSummary(const Tally& tally, int files)
{
    if (tally.problems == 0 && tally.unreadable == 0 && !baselineHasSummary())
        return;
    flushStandardOutput();
    printErr("quillet: ");
    if (tally.problems != 0)
        printErr("%d problem%s in %d of %d file%s", tally.problems,
                 plural(tally.problems), tally.filesWithProblems, files, plural(files));
    if (tally.problems != 0 && tally.unreadable != 0)
        printErr("; ");
    if (tally.unreadable != 0)
        printErr("%d of %d file%s could not be read", tally.unreadable, files, plural(files));
    printBaselineSummary(tally.problems != 0 || tally.unreadable != 0);
    printErr("\n");
}

void countProblems(const std::vector<Problem>& problems, Tally& tally)
{
    tally.problems += static_cast<int>(problems.size());
    tally.filesWithProblems += problems.empty() ? 0 : 1;
}

// Holds the file against every rule; with `diff`, shows its conversion when it keeps them all.
void checkFile(const char* path, const CheckOptions& options, Tally& tally)
{
    if (isStandardInput(path)) {
        setStandardInputBinary();
        readSrcStream(stdin, options.stdinName != nullptr ? options.stdinName : "-",
                      options.stdinName);
    } else
        readSrcFile(path);
    const bool keepSource = options.diff || reportShowsText(options.style);
    // Whole, past a NUL byte too.
    const std::string source =
        keepSource ? std::string(srcContext.buffer, static_cast<size_t>(srcContext.srcSize))
                   : std::string();
    // The line comment pass's rewriting waits for the diff.
    std::vector<Problem> problems = problemsOfLoadedText();
    // --check judges each file by its content alone: it passes exactly when converting it on
    // its own would. --diff previews the whole run, so there, as in a conversion, a file that
    // keeps every rule is then held against the run's files, and counts as written when it
    // passes.
    if (problems.empty() && options.diff) {
        refuseWritingOverRunFiles();
        problems = takeProblems();
        if (problems.empty())
            noteDestinationAsIfWritten();
    }
    const bool keepsEveryRule = problems.empty();
    problems = leaveOutRecorded(srcContext.srcPath, std::move(problems));
    reportNotes(srcContext.srcPath, problems,
                std::string_view(srcContext.buffer, static_cast<size_t>(srcContext.srcSize)));
    reportProblems(srcContext.srcPath, problems, source, nullptr);
    countProblems(problems, tally);
    if (!options.diff || !keepsEveryRule)
        return;
    runPasses(kCheckPasses);
    writeUnifiedDiff(stdout, source, srcContext.buffer, srcContext.srcPath, srcContext.destPath);
    noteOutputFailure();
}

void reportStandardInputClosed()
{
    const std::string why = "standard input is closed";
    flushStandardOutput();
    printErr("quillet: -: %s\n", why.c_str());
    reportUnreadable("-", why);
}

// A file given up: its text refused for what it holds, the refusal its one problem; or not
// read whole, and then not judged.
void endedFile(const char* path, const FileEnded& ended, int& unreadable,
               const std::function<void(const char* path, const std::vector<Problem>& problems,
                                        const char* cause)>& refused)
{
    if (ended.refused()) {
        const std::vector<Problem> problems = leaveOutRecorded(srcContext.srcPath, takeProblems());
        reportProblems(srcContext.srcPath, problems, {}, ended.cause);
        refused(path, problems, ended.cause);
        return;
    }
    takeProblems();
    // In one piece, a line of its own.
    const std::string line = "quillet: " +
                             reportedName(srcContext.srcPath == nullptr ? "" : srcContext.srcPath) +
                             ": " + ended.message + "\n";
    printErr("%s", line.c_str());
    reportUnreadable(srcContext.srcPath, ended.message);
    ++unreadable;
}

}  // namespace

bool isStandardInput(const char* path)
{
    return std::strcmp(path, "-") == 0;
}

int runSources(char* const* paths, int count, const CheckOptions& options, int& unreadable,
               const std::function<void(const char* path)>& judge,
               const std::function<void(const char* path, const std::vector<Problem>& problems,
                                        const char* cause)>& refused)
{
    const std::vector<FoundSource> sources =
        findSources(paths, count, {options.excludes, options.forceExclude, options.stdinName});
    // Files found in a directory count as named.
    std::vector<char*> named;
    for (const FoundSource& source : sources)
        if (source.note.empty() && !source.leftOut)
            named.push_back(const_cast<char*>(source.path.c_str()));
    const int files = static_cast<int>(named.size());
    noteRunSources(named.data(), files);
    startReport(options.style);
    int number = 0;
    for (const FoundSource& source : sources) {
        if (!source.note.empty()) {
            flushStandardOutput();
            printErr("quillet: %s\n", source.note.c_str());
            continue;
        }
        if (source.leftOut) {
            // The text of --fix - goes back whole all the same: its caller takes it as the mend.
            if (options.style.toStandardError && !options.stdinClosed)
                passStandardInputThrough();
            continue;
        }
        ++number;
        if (!source.failure.empty()) {
            flushStandardOutput();
            printErr("quillet: %s: %s\n", reportedName(source.path).c_str(),
                     source.failure.c_str());
            reportUnreadable(source.path.c_str(), source.failure);
            ++unreadable;
            continue;
        }
        if (options.stdinClosed && isStandardInput(source.path.c_str())) {
            // What stands there is the null device, filled in at the start: no text of the
            // user's, and an empty one would be taken back as the mend of -.
            reportStandardInputClosed();
            ++unreadable;
            continue;
        }
        srcContext.fileNumber = number;
        // Each file's problems and failure are its own: its own record, and no error number of
        // an earlier file reaches it.
        const ProblemRecord record;
        errno = 0;
        try {
            judge(source.path.c_str());
        } catch (const FileEnded& ended) {
            endedFile(source.path.c_str(), ended, unreadable, refused);
        }
        resetSrcContext();
    }
    finishReport();
    return files;
}

namespace {

// The conventions of terminal programs: NO_COLOR set to anything but the empty text, or TERM
// dumb, asks for no colour. They describe the terminal; they configure no rule.
bool terminalAsksNoColor()
{
    const char* const noColor = std::getenv("NO_COLOR");
    const char* const term = std::getenv("TERM");
    return (noColor != nullptr && *noColor != '\0') ||
           (term != nullptr && std::strcmp(term, "dumb") == 0);
}

}  // namespace

bool readCheckOptions(const CommandLine& line, CheckOptions& options, std::string& why)
{
    options = CheckOptions{line.mode == RunMode::diff || line.preview,
                           {OutputFormat::gcc, false, false, false}, nullptr, {}};
    const char* color = "auto";
    for (const auto& [id, value] : line.values) {
        if (id == OptionId::outputFormat && !outputFormatNamed(value, options.style.format)) {
            why = std::string("unknown output format '") + value +
                  "': " + outputFormatNames();
            return false;
        }
        if (id == OptionId::color)
            color = value;
        if (id == OptionId::stdinFilename)
            options.stdinName = value;
        if (id == OptionId::exclude)
            options.excludes.push_back(value);
    }
    for (const OptionId id : line.flags) {
        options.style.statistics |= id == OptionId::statistics;
        options.forceExclude |= id == OptionId::forceExclude;
    }
    int fromStdin = 0;
    for (const char* path : line.paths)
        fromStdin += isStandardInput(path) ? 1 : 0;
    if (std::strcmp(color, "always") != 0 && std::strcmp(color, "never") != 0 &&
        std::strcmp(color, "auto") != 0)
        why = std::string("unknown colour choice '") + color + "': auto, always or never";
    else if (options.diff && isDocumentFormat(options.style.format))
        why = "a diff does not go into a json, json-lines or sarif report";
    else if (fromStdin > 1)
        why = "standard input ('-') can be read once only";
    else if (options.stdinName != nullptr && fromStdin == 0)
        why = "'--stdin-filename' names standard input, which is not among the paths ('-')";
    else if (options.diff && fromStdin != 0 && options.stdinName == nullptr)
        why = std::string(line.mode == RunMode::fix ? "'--fix --diff -'" : "'--diff -'") +
              " needs '--stdin-filename PATH' for the names of its headers";
    if (!why.empty())
        return false;
    // With --fix -, standard output carries the text, and the report goes to standard error,
    // which auto does not colour.
    options.style.toStandardError = line.mode == RunMode::fix && !line.preview && fromStdin != 0;
    const bool colorable =
        options.style.format == OutputFormat::gcc || options.style.format == OutputFormat::full;
    options.style.color =
        colorable && (std::strcmp(color, "always") == 0 ||
                      (std::strcmp(color, "auto") == 0 && !options.style.toStandardError &&
                       !terminalAsksNoColor() && startColorTerminal()));
    return true;
}

int checkFiles(char* const* paths, int count, const CheckOptions& options)
{
    Tally tally{0, 0, 0};
    const int files = runSources(
        paths, count, options, tally.unreadable,
        [&](const char* path) { checkFile(path, options, tally); },
        [&](const char*, const std::vector<Problem>& problems, const char*) {
            countProblems(problems, tally);
        });
    printSummary(tally, files);
    return tally.unreadable != 0 ? 2 : tally.problems != 0 ? 1 : 0;
}

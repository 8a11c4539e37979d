// quillet --fix.
#include "fix_mode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "baseline.h"
#include "check_mode.h"
#include "console_text.h"
#include "construct_spans.h"
#include "indent_step.h"
#include "mend.h"
#include "pipeline.h"
#include "problems.h"
#include "quoted_names.h"
#include "report_formats.h"
#include "replace_file.h"
#include "rules.h"
#include "run_guards.h"
#include "src_context.h"
#include "text_check.h"
#include "unified_diff.h"

namespace {

struct FixTally {
    int mended;
    int filesMended;  // files whose text the mend changed
    int left;
    int filesLeft;
    int unreadable;
    int unwritten;
    int leftInTextOut;  // left in the text written to standard output: no part of the status
};

// The problems of `before` that `after` no longer has. The mend keeps every line where it
// was, and a rule is reported once on a line, so a problem is its line and its message.
int mendedCount(const std::vector<ProblemKey>& before, const std::vector<Problem>& after)
{
    if (after.empty())
        return static_cast<int>(before.size());
    const auto key = [](int32_t line, uint32_t message) {
        return static_cast<uint64_t>(static_cast<uint32_t>(line)) << 32 | message;
    };
    std::unordered_set<uint64_t> left;
    for (const Problem& problem : after)
        left.insert(key(problem.line, problem.message));
    int mended = 0;
    for (const ProblemKey& problem : before)
        mended += left.count(key(problem.line, problem.message)) == 0 ? 1 : 0;
    return mended;
}

void countLeft(const std::vector<Problem>& problems, bool textOut, FixTally& tally)
{
    tally.left += static_cast<int>(problems.size());
    tally.filesLeft += problems.empty() ? 0 : 1;
    tally.leftInTextOut += textOut ? static_cast<int>(problems.size()) : 0;
}

// The text of --fix -, mended or not, whole on standard output.
void writeTextOut(std::string_view text)
{
    flushStandardOutput();
    setBinaryStream(stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    noteOutputFailure();
    flushStandardOutput();
}

void reportWriteFailure(const char* path, const std::string& why)
{
    flushStandardOutput();
    printErr("quillet: %s: can't write the mended text back (%s)\n", reportedName(path).c_str(),
             why.c_str());
}

void fixFile(const char* path, const CheckOptions& options, int tabWidth, FixTally& tally)
{
    const int32_t fileNumber = srcContext.fileNumber;
    const bool preview = options.diff;
    const bool fromStdin = isStandardInput(path);
    const bool textOut = fromStdin && !preview;
    FileStamp stamp{};
    bool stamped = false;
    if (fromStdin) {
        setStandardInputBinary();
        readSrcStreamBytes(stdin, options.stdinName != nullptr ? options.stdinName : "-",
                           options.stdinName);
        path = srcContext.srcPath;
    } else {
        readSrcBytes(path, stamp);
        stamped = stamp.regular;
    }
    const bool full = reportShowsText(options.style);
    const std::string original =
        preview || full ? std::string(srcContext.buffer, static_cast<size_t>(srcContext.srcSize))
                        : std::string();
    LoadedMend mend = mendLoadedText(tabWidth);
    if (preview && tabWidth == 0 && mend.indentation.step != kTabColumns) {
        flushStandardOutput();
        printErr("quillet: %s: indentation step %d\n", reportedName(path).c_str(),
                 mend.indentation.step);
    }
    const std::vector<ProblemKey>& checked = mend.checked;
    const bool changed = mend.changed;
    const bool mendable = mend.mendable;
    const std::string& whyNot = mend.whyNot;
    const std::string& left = mend.left;
    const std::string_view mendedText(srcContext.buffer, static_cast<size_t>(srcContext.srcSize));
    if (!changed) {
        if (textOut)
            writeTextOut(mendedText);
        // The text as it was: its checks' problems are found again, with their places.
        if (!checked.empty())
            runChecks();
        reportLineCommentRefusals();
        std::vector<Problem> problems = leaveOutRecorded(path, takeProblems());
        const size_t firstRule = problems.empty() ? kNoRule : problemRuleIndex(problems[0].message);
        if (!mendable && !problems.empty())
            reportNote(path, ("not mended: " + whyNot).c_str(), firstRule);
        if (!left.empty())
            reportNote(path, left.c_str(), firstRule);
        reportNotes(path, problems, mendedText, true);
        reportProblems(path, problems, original, nullptr);
        countLeft(problems, textOut, tally);
        return;
    }
    // The mend changes blanks only, so no problem of the line comment pass goes with it
    // (a mend may join comment lines into one group, never part them): the checks' problems
    // are all that it can have mended.
    std::string why = stamped ? std::string() : std::string(std::strerror(errno));
    if (preview) {
        writeUnifiedDiff(stdout, original, std::string(mendedText), path, path);
    } else if (textOut) {
        writeTextOut(mendedText);
    } else if (!stamped || !writeMendedBack(path, stamp, mendedText, why)) {
        reportWriteFailure(path, why);
        ++tally.unwritten;
        // The source stays as it was, and so do its problems: they are those of the file as
        // it is now, read again (it may have changed, which is why it was left).
        resetSrcContext();
        srcContext.fileNumber = fileNumber;
        FileStamp again{};
        readSrcBytes(path, again);
        const std::string text = full ? std::string(srcContext.buffer) : std::string();
        std::vector<Problem> problems = leaveOutRecorded(path, problemsOfLoadedText());
        reportProblems(path, problems, text, nullptr);
        countLeft(problems, false, tally);
        return;
    }
    const std::string text = full ? std::string(mendedText) : std::string();
    std::vector<Problem> problems = problemsOfMendedText(checked);
    tally.mended += mendedCount(checked, problems);
    problems = leaveOutRecorded(path, std::move(problems));
    if (!left.empty())
        reportNote(path, left.c_str(),
                   problems.empty() ? kNoRule : problemRuleIndex(problems[0].message));
    reportNotes(path, problems, mendedText, true);
    reportProblems(path, problems, text, nullptr);
    ++tally.filesMended;
    countLeft(problems, textOut, tally);
}

const char* plural(int count)
{
    return count == 1 ? "" : "s";
}

void printFixSummary(const FixTally& tally, int files, bool preview)
{
    flushStandardOutput();
    printErr("quillet: %s %d problem%s in %d of %d file%s; %d problem%s left in %d of %d file%s",
                 preview ? "would mend" : "mended", tally.mended, plural(tally.mended),
                 tally.filesMended, files, plural(files), tally.left, plural(tally.left),
                 tally.filesLeft, files, plural(files));
    if (tally.unreadable != 0)
        printErr("; %d of %d file%s could not be read", tally.unreadable, files,
                     plural(files));
    if (tally.unwritten != 0)
        printErr("; %d of %d file%s could not be written back", tally.unwritten, files,
                     plural(files));
    printBaselineSummary(true);
    printErr("\n");
}

static_assert(kCheckPasses == 5 && kPipeline[0].run == checkNonPrintChars &&
                  kPipeline[1].run == checkEscapedChars && kPipeline[2].run == checkExcessSpaces &&
                  kPipeline[3].run == checkDoubleQuotes && kPipeline[4].run == checkSingleQuotes,
              "the checks of a mended text are those of the pipeline, in its order");

// The places of the checks in the pipeline, which are the passes of their rules.
enum CheckIndex : size_t { invalidChars, backslashes, blanks, doubleQuoted, singleQuoted };
static_assert(static_cast<size_t>(RulePass::invalidChars) == invalidChars &&
                  static_cast<size_t>(RulePass::backslashes) == backslashes &&
                  static_cast<size_t>(RulePass::blanks) == blanks &&
                  static_cast<size_t>(RulePass::doubleQuoted) == doubleQuoted &&
                  static_cast<size_t>(RulePass::singleQuoted) == singleQuoted,
              "the checks' passes are their places in the pipeline");

// Which of the checks found a problem among `problems`: the pass of the problem's rule. A
// problem of no rule counts for every check.
std::array<bool, kCheckPasses> checksThatFound(const std::vector<ProblemKey>& problems)
{
    std::array<bool, kCheckPasses> found{};
    // Most problems come in runs of one message.
    uint32_t judged = UINT32_MAX;
    for (const ProblemKey& problem : problems) {
        if (problem.message == judged)
            continue;
        judged = problem.message;
        const RuleId rule = problemRule(problem.message);
        if (rule == RuleId::none) {
            found.fill(true);
            continue;
        }
        const auto pass = static_cast<size_t>(ruleRow(rule).pass);
        if (pass < kCheckPasses)
            found[pass] = true;
    }
    return found;
}

}  // namespace

std::vector<Problem> problemsOfMendedText(const std::vector<ProblemKey>& checked)
{
    const std::array<bool, kCheckPasses> found = checksThatFound(checked);
    if (bcLogOfText() == nullptr || found[backslashes])
        return problemsOfLoadedText();
    // The mend removes blanks and invalid characters (carriage returns, byte order marks,
    // the end-of-file mark) and writes blanks only. In a text without invalid characters,
    // the byte before a literal stays a blank where it was one, and the byte after it stays
    // or becomes a line feed: no literal breaks a rule after the mend that it kept before.
    if (found[invalidChars])
        checkNonPrintChars();
    checkExcessSpaces();
    if (found[invalidChars] || found[doubleQuoted])
        checkDoubleQuotes();
    if (found[invalidChars] || found[singleQuoted])
        checkSingleQuotes();
    reportLineCommentRefusals();
    return takeProblems();
}

bool writeMendedBack(const char* path, const FileStamp& readStamp, std::string_view text,
                     std::string& why)
{
    const DestFacts facts = lookAtDestination(path);
    if (readStamp.readOnly) {
        why = "the file is read-only";
        return false;
    }
    if (facts.kind == DestKind::special) {
        why = "it is not a regular file that can be written";
        return false;
    }
    // Whatever changed the file since it was read must not be lost: the replacement looks at
    // its stamp as late as it can.
    Replacement out;
    bool done = beginBinaryReplacement(out, path, facts, &readStamp);
    if (done) {
        // Unbuffered, the text goes out in one write.
        std::setvbuf(out.stream, nullptr, _IONBF, 0);
        const bool written = std::fwrite(text.data(), 1, text.size(), out.stream) == text.size() &&
                             std::fflush(out.stream) == 0;
        done = finishReplacement(out, written);
    }
    if (!done)
        why = out.changed ? "the file changed after it was read; it is left as it is"
                          : std::strerror(errno);
    return done;
}

int fixFiles(char* const* paths, int count, const CheckOptions& options, int tabWidth)
{
    FixTally tally{0, 0, 0, 0, 0, 0, 0};
    const int files = runSources(
        paths, count, options, tally.unreadable,
        [&](const char* path) { fixFile(path, options, tabWidth, tally); },
        [&](const char* path, const std::vector<Problem>& problems, const char* cause) {
            // An empty text is written out as it is; a text too large to hold is not, and
            // the caller must keep its own.
            const bool textOut = isStandardInput(path) && !options.diff;
            if (textOut && cause != kEmptyTextCause) {
                reportWriteFailure(srcContext.srcPath, "it is too large to be held");
                ++tally.unwritten;
            }
            countLeft(problems, textOut && cause == kEmptyTextCause, tally);
        });
    // A run that --force-exclude left with no file prints nothing, as a hook wants it.
    if (files != 0 || !options.forceExclude)
        printFixSummary(tally, files, options.diff);
    return tally.unreadable != 0 || tally.unwritten != 0 ? 2
           : tally.left != tally.leftInTextOut           ? 1
                                                         : 0;
}

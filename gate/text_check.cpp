// The check of a text in memory and its mends as edits, through the record as a file goes.
#include "text_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mend.h"
#include "pipeline.h"
#include "problems.h"
#include "src_context.h"
#include "text_edits.h"

namespace {

// The record, emptied, holds the text in a sink of its own while it is there, and is empty
// again after: a file in hand before it is given up.
class TextInRecord {
public:
    TextInRecord()
    {
        resetSrcContext();
        errno = 0;
    }
    ~TextInRecord() { resetSrcContext(); }
    TextInRecord(const TextInRecord&) = delete;
    TextInRecord& operator=(const TextInRecord&) = delete;

private:
    ProblemRecord record_;
};

// Where each line begins, as the problems count lines: after each line feed before the first
// NUL, past which every place is on the last line.
std::vector<int32_t> lineStartsOf(std::string_view text)
{
    std::vector<int32_t> starts(1, 0);
    const std::string_view counted = text.substr(0, text.find('\0'));
    for (size_t at = counted.find('\n'); at != std::string_view::npos;
         at = counted.find('\n', at + 1))
        starts.push_back(static_cast<int32_t>(at + 1));
    return starts;
}

std::vector<FoundProblem> foundOf(const std::vector<Problem>& problems, std::string_view text,
                                  const char* cause)
{
    std::vector<FoundProblem> found;
    found.reserve(problems.size());
    if (problems.empty())
        return found;
    const std::vector<int32_t> starts = lineStartsOf(text);
    for (const Problem& problem : problems) {
        const size_t line = std::min(static_cast<size_t>(problem.line), starts.size());
        found.push_back({problemRule(problem.message), starts[line - 1] + problem.column - 1,
                         problem.line, problem.column, problemMessage(problem.message),
                         problemArgs(problem.message), cause});
    }
    return found;
}

}  // namespace

std::vector<Problem> problemsOfLoadedText()
{
    // The line comment pass is only asked what it would refuse.
    runChecks();
    reportLineCommentRefusals();
    return takeProblems();
}

LoadedMend mendLoadedText(int tabWidth)
{
    LoadedMend mend{{}, {}, false, false, {}, {}};
    // The checks change nothing and leave the log of constructs that the mend reads; the line
    // comment pass, which may report too, judges the text as it is after the mend. What is
    // mended is counted by the problems' keys.
    recordKeysOnly();
    runChecks();
    mend.checked = takeProblemKeys();
    mend.indentation = indentationOf(tabWidth);
    mend.mendable = mendText(mend.indentation, mend.changed, mend.whyNot, mend.left);
    return mend;
}

std::vector<FoundProblem> checkText(std::string_view text, const char* name,
                                    const CheckSettings& settings)
{
    const TextInRecord record;
    try {
        readSrcText(text, name, !settings.textMode);
        return foundOf(problemsOfLoadedText(), text, nullptr);
    } catch (const FileEnded& ended) {
        if (ended.refused())
            return foundOf(takeProblems(), text, ended.cause);
        return {{RuleId::unreadableFile, 0, 1, 1, ended.message, {}, nullptr}};
    }
}

TextMends mendTextAsEdits(std::string_view text, const char* name, const CheckSettings& settings)
{
    const TextInRecord record;
    TextMends mends{{}, std::string(text), {}, {}};
    try {
        readSrcText(text, name, true);
        LoadedMend mend = mendLoadedText(settings.tabWidth);
        mends.whyNot = std::move(mend.whyNot);
        mends.left = std::move(mend.left);
        if (!mend.changed)
            return mends;
        mends.mended.assign(srcContext.buffer, static_cast<size_t>(srcContext.srcSize));
        mends.edits = editsBetween(text, mends.mended);
    } catch (const FileEnded&) {
    }
    return mends;
}

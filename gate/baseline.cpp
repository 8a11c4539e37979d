// The baseline of a run: reading it, matching the problems of each file against it, and
// recording them.
#include "baseline.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "baseline_file.h"
#include "baseline_paths.h"
#include "console_text.h"
#include "file_calls.h"
#include "path_calls.h"
#include "recorded_problems.h"
#include "replace_file.h"
#include "rules.h"
#include "src_context.h"
#include "text_lines.h"

namespace {

enum class Use { none, match, record };

// The keys matched or recorded at a time: few enough that their slots stay in the cache.
constexpr size_t kKeysAtOnce = 4096;
constexpr uint32_t kNoFile = UINT32_MAX;

// A problem recorded while writing the baseline: its path among the paths, and its line's
// text among the texts.
struct Recorded {
    const char* code;
    size_t path;
    size_t textFrom;
    size_t textLength;
};

struct RunBaseline {
    Use use;
    const char* file;
    std::string cwd;
    PathParts dir;  // the baseline file's directory
    RecordedProblems problems;
    std::unordered_map<std::string, uint32_t> files;  // the number of each folded path
    std::vector<char> judged;                         // by the file's number
    std::vector<Recorded> recorded;  // one a problem
    std::vector<std::string> recordedPaths;
    std::string recordedTexts;
    long long leftOut;
    int filesRecorded;
    int withProblems;
};

RunBaseline baseline{};

// The reading of the baseline beside the check of the first file. A run that ends before it
// is waited for still waits for it, so that no reading is left running as the process ends.
struct Loading {
    std::thread thread;
    bool loaded;
    std::string fault;

    ~Loading()
    {
        if (thread.joinable())
            thread.join();
    }
};

Loading loading{};

// Waits for the baseline read beside the check; a refused one ends the run as a usage error,
// before anything is reported.
void awaitBaseline()
{
    if (!loading.thread.joinable())
        return;
    loading.thread.join();
    if (loading.loaded)
        return;
    std::exit(reportUsageError("quillet", loading.fault));
}

const char* plural(long long count)
{
    return count == 1 ? "" : "s";
}

// The text of a problem's line; empty for one at 1:1, which may stand for the whole file.
std::string_view lineTextOf(const Problem& problem, LineFinder& lines)
{
    if (problem.line == 1 && problem.column == 1)
        return {};
    return lines.lineNumbered(problem.line);
}

// The text the problems were found in; none for a file refused before it was loaded.
std::string_view textInRecord()
{
    if (srcContext.buffer == nullptr)
        return {};
    return {srcContext.buffer, static_cast<size_t>(srcContext.srcSize)};
}

const char* codeOf(const Problem& problem)
{
    const size_t rule = problemRuleIndex(problem.message);
    return rule == kNoRule ? "" : kRules[rule].code;
}

// The rule of a recorded code: the index in kRules, kNoRule for the empty code of a problem
// of no rule, and past kRules for a code of none, which no problem matches.
size_t ruleOfCode(std::string_view code)
{
    if (code.empty())
        return kNoRule;
    for (size_t i = 0; i < kRules.size(); ++i)
        if (code == kRules[i].code)
            return i;
    return kRules.size();
}

std::string pathFromBaseline(const char* path)
{
    return relativePath(baseline.dir, absoluteParts(path, baseline.cwd, windowsPaths()),
                        foldedPathName);
}

// The number of the file at the path, as the baseline names it.
uint32_t numberOfFile(std::string_view path)
{
    const auto [found, added] =
        baseline.files.try_emplace(foldedPathName(path), static_cast<uint32_t>(baseline.files.size()));
    if (added)
        baseline.judged.push_back(0);
    return found->second;
}

bool loadEntries(std::string& why)
{
    FILE* const stream = openSourceStream(baseline.file, "rb");
    if (stream == nullptr) {
        why = std::string(baseline.file) + ": can't read the baseline (" + std::strerror(errno) + ")";
        return false;
    }
    // Room for a key a line, the lines guessed from the size as lines of 64 bytes: a table
    // that grows is filled again, one too large touches pages for nothing.
    if (seekStreamEnd(stream)) {
        const int64_t size = streamPosition(stream);
        if (size > 0)
            baseline.problems.reserve(static_cast<size_t>(size / 64));
        std::rewind(stream);
    }
    // The entries come sorted by path, and then by code: each run of one path finds its file
    // once, and each run of one code its rule.
    std::string path;
    uint32_t file = kNoFile;
    std::string code;
    size_t rule = kNoRule;
    const auto take = [&](const BaselineEntry& entry) {
        if (entry.path != path || file == kNoFile) {
            path = entry.path;
            file = numberOfFile(path);
        }
        if (entry.code != code || rule == kNoRule) {
            code = entry.code;
            rule = ruleOfCode(code);
        }
        baseline.problems.add({file, rule, entry.text, entry.count});
    };
    const auto read = [stream](char* into, size_t room) { return std::fread(into, 1, room, stream); };
    size_t line = 0;
    std::string fault;
    const bool wellFormed = readBaseline(read, take, line, fault);
    const bool readWhole = std::ferror(stream) == 0;
    const int error = errno;
    std::fclose(stream);
    baseline.problems.addingDone();
    if (!readWhole)
        why = std::string(baseline.file) + ": can't read the baseline (" + std::strerror(error) + ")";
    else if (!wellFormed)
        why = std::string(baseline.file) + ":" + std::to_string(line) + ": " + fault;
    return readWhole && wellFormed;
}

// The problems that the record of the file does not match; each match uses up one recorded
// problem.
std::vector<Problem> unmatched(uint32_t file, std::vector<Problem> problems)
{
    LineFinder lines{textInRecord(), 1, 0};
    std::vector<RecordedKey> keys;
    keys.reserve(std::min(problems.size(), kKeysAtOnce));
    std::vector<char> matched;
    size_t kept = 0;
    for (size_t from = 0; from < problems.size(); from += kKeysAtOnce) {
        const size_t to = std::min(problems.size(), from + kKeysAtOnce);
        keys.clear();
        for (size_t i = from; i < to; ++i)
            keys.push_back(
                {file, problemRuleIndex(problems[i].message), lineTextOf(problems[i], lines), 1});
        baseline.problems.useUp(keys, matched);
        for (size_t i = from; i < to; ++i) {
            if (matched[i - from] != 0)
                ++baseline.leftOut;
            else
                problems[kept++] = problems[i];
        }
    }
    problems.resize(kept);
    return problems;
}

void record(const char* path, const std::vector<Problem>& problems)
{
    ++baseline.filesRecorded;
    if (problems.empty())
        return;
    ++baseline.withProblems;
    baseline.recordedPaths.push_back(pathFromBaseline(path));
    LineFinder lines{textInRecord(), 1, 0};
    for (const Problem& problem : problems) {
        const std::string_view text = lineTextOf(problem, lines);
        baseline.recorded.push_back({codeOf(problem), baseline.recordedPaths.size() - 1,
                                     baseline.recordedTexts.size(), text.size()});
        baseline.recordedTexts += text;
    }
}

bool writeRecorded(std::string& why)
{
    std::vector<BaselineEntry> entries;
    entries.reserve(baseline.recorded.size());
    const std::string_view texts = baseline.recordedTexts;
    for (const Recorded& problem : baseline.recorded)
        entries.push_back({1, problem.code, baseline.recordedPaths[problem.path],
                           texts.substr(problem.textFrom, problem.textLength)});
    const std::string text = baselineText(std::move(entries));
    const DestFacts facts = lookAtDestination(baseline.file);
    if (facts.kind == DestKind::special) {
        why = "it is not a regular file that can be written";
        return false;
    }
    Replacement out;
    if (!beginReplacement(out, baseline.file, facts, "quillet")) {
        why = std::strerror(errno);
        return false;
    }
    // Binary: LF line ends on every platform, so that the file reads alike everywhere.
    setBinaryStream(out.stream);
    const bool written = std::fwrite(text.data(), 1, text.size(), out.stream) == text.size() &&
                         std::fflush(out.stream) == 0;
    if (!finishReplacement(out, written)) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool startBaseline(const CommandLine& line, std::string& why)
{
    for (const auto& [id, value] : line.values) {
        if (id == OptionId::baseline || id == OptionId::writeBaseline) {
            baseline.use = id == OptionId::baseline ? Use::match : Use::record;
            baseline.file = value;
        }
    }
    if (baseline.use == Use::none)
        return true;
    if (!currentDirectory(baseline.cwd)) {
        why = std::string("can't find the working directory (") + std::strerror(errno) + ")";
        return false;
    }
    baseline.dir = absoluteParts(baseline.file, baseline.cwd, windowsPaths());
    if (!baseline.dir.parts.empty())
        baseline.dir.parts.pop_back();
    if (baseline.use == Use::record)
        return true;
    // --fix writes files, which a refused baseline must leave alone: it is read first. The
    // check modes read it while the first file is checked, and wait for it before they report.
    if (line.mode == RunMode::fix)
        return loadEntries(why);
    loading.thread = std::thread([] { loading.loaded = loadEntries(loading.fault); });
    return true;
}

std::vector<Problem> leaveOutRecorded(const char* path, std::vector<Problem> problems)
{
    awaitBaseline();
    if (baseline.use == Use::record) {
        record(path, problems);
        return {};
    }
    if (baseline.use == Use::none)
        return problems;
    const auto found = baseline.files.find(foldedPathName(pathFromBaseline(path)));
    if (found == baseline.files.end())
        return problems;
    baseline.judged[found->second] = 1;
    return problems.empty() ? problems : unmatched(found->second, std::move(problems));
}

namespace {

long long goneCount()
{
    long long gone = 0;
    for (uint32_t file = 0; file < baseline.judged.size(); ++file)
        gone += baseline.judged[file] != 0 ? baseline.problems.left(file) : 0;
    return gone;
}

}  // namespace

bool baselineHasSummary()
{
    awaitBaseline();
    return baseline.use == Use::match && (baseline.leftOut != 0 || goneCount() != 0);
}

void printBaselineSummary(bool afterOther)
{
    awaitBaseline();
    if (baseline.use != Use::match)
        return;
    const char* separator = afterOther ? "; " : "";
    if (baseline.leftOut != 0) {
        printErr("%s%lld recorded problem%s left out", separator, baseline.leftOut,
                 plural(baseline.leftOut));
        separator = "; ";
    }
    if (const long long gone = goneCount(); gone != 0)
        printErr("%s%lld recorded problem%s %s gone; write the baseline again", separator, gone,
                 plural(gone), gone == 1 ? "is" : "are");
}

int finishBaseline(int status)
{
    awaitBaseline();
    if (baseline.use != Use::record)
        return status;
    if (status == 2) {
        printErr("quillet: %s: the baseline is not written: a file could not be read\n",
                 baseline.file);
        return status;
    }
    std::string why;
    if (!writeRecorded(why)) {
        printErr("quillet: %s: can't write the baseline (%s)\n", baseline.file, why.c_str());
        return 2;
    }
    const auto problems = static_cast<long long>(baseline.recorded.size());
    printErr("quillet: recorded %lld problem%s in %d of %d file%s in %s\n", problems,
             plural(problems), baseline.withProblems,
             baseline.filesRecorded, plural(baseline.filesRecorded), baseline.file);
    return 0;
}

// The problems of a file, collected.
#include "problems.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "rules.h"
#include "console_text.h"
#include "run_guards.h"
#include "src_context.h"

namespace {

struct Collected {
    bool on;
    std::vector<Problem> problems;
    // The filled messages, each once; formats without placeholders are found by address.
    std::vector<std::string> messages;
    std::vector<size_t> rules;  // of each message
    std::unordered_map<std::string, uint32_t> byText;
    std::unordered_map<const char*, uint32_t> byFormat;
    // The placeholder-free format last seen, and its message: a rule reports one after another.
    const char* lastFormat;
    uint32_t lastMessage;
    // Where each line of the text begins, for the text of one version, and the line of the
    // last place asked for.
    std::vector<int32_t> lineStarts;
    uint64_t linesOfVersion;
    size_t lastLine;
    // For each message, the problem last recorded with it: a rule reports in the order of
    // the text, so a line that breaks it many times is recorded once.
    std::vector<size_t> lastWith;
    const char* contentCause;
};

Collected collected{};

uint32_t messageOf(std::string&& text, const char* format)
{
    const auto [found, added] =
        collected.byText.try_emplace(text, static_cast<uint32_t>(collected.messages.size()));
    if (added) {
        collected.messages.push_back(std::move(text));
        collected.rules.push_back(ruleOfFormat(format));
    }
    return found->second;
}

uint32_t messageOf(const char* format, va_list args)
{
    if (format == collected.lastFormat)
        return collected.lastMessage;
    if (std::strchr(format, '%') == nullptr) {
        const auto known = collected.byFormat.find(format);
        if (known != collected.byFormat.end()) {
            collected.lastFormat = format;
            collected.lastMessage = known->second;
            return known->second;
        }
        const uint32_t message = messageOf(std::string(format), format);
        collected.byFormat.emplace(format, message);
        collected.lastFormat = format;
        collected.lastMessage = message;
        return message;
    }
    std::string text;
    fillMessage(text, format, args);
    return messageOf(std::move(text), format);
}

const std::vector<int32_t>& lineStarts()
{
    if (collected.linesOfVersion == textVersion() && !collected.lineStarts.empty())
        return collected.lineStarts;
    collected.lineStarts.assign(1, 0);
    collected.lastLine = 0;
    const char* const text = srcContext.buffer;
    const char* const end = text + std::strlen(text);
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr;)
        collected.lineStarts.push_back(static_cast<int32_t>(++p - text));
    collected.linesOfVersion = textVersion();
    // Room for a problem a line, asked once, where it grew by doubling: a text with many has
    // one a line or so, and the pages of room never used are never touched.
    if (collected.problems.empty())
        collected.problems.reserve(collected.lineStarts.size());
    return collected.lineStarts;
}

}  // namespace

void startCollecting()
{
    collected.on = true;
    collected.problems.clear();
}

void stopCollecting()
{
    collected.on = false;
    takeProblems();
}

bool collectingProblems()
{
    return collected.on;
}

void collectProblem(const char* place, const char* format, va_list args)
{
    const auto offset = static_cast<int32_t>(place - srcContext.buffer);
    const std::vector<int32_t>& starts = lineStarts();
    // A line feed belongs to the line it ends. Reports mostly go forward a line at a time.
    size_t& index = collected.lastLine;
    const auto within = [&starts, offset](size_t i) {
        return starts[i] <= offset && (i + 1 == starts.size() || offset < starts[i + 1]);
    };
    if (!within(index) && !(index + 1 < starts.size() && within(++index)))
        index = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin()) - 1;
    const auto line = static_cast<int32_t>(index + 1);
    const int32_t column = offset - starts[index] + 1;
    const uint32_t message = messageOf(format, args);
    if (collected.lastWith.size() <= message)
        collected.lastWith.resize(message + 1, SIZE_MAX);
    size_t& last = collected.lastWith[message];
    if (last != SIZE_MAX && collected.problems[last].line == line &&
        collected.problems[last].column <= column)
        return;
    last = collected.problems.size();
    collected.problems.push_back(
        {line, column, static_cast<uint32_t>(collected.problems.size()), message});
}

std::vector<Problem> takeProblems()
{
    std::vector<Problem> problems = std::move(collected.problems);
    collected.problems.clear();
    collected.lineStarts.clear();
    collected.lastWith.clear();
    collected.contentCause = nullptr;
    const auto before = [](const Problem& a, const Problem& b) {
        if (a.line != b.line)
            return a.line < b.line;
        return a.column != b.column ? a.column < b.column : a.order < b.order;
    };
    if (!std::is_sorted(problems.begin(), problems.end(), before))
        std::sort(problems.begin(), problems.end(), before);
    // Once per message on a line: the problems kept on the line so far, from lineBegin.
    size_t kept = 0;
    size_t lineBegin = 0;
    for (size_t i = 0; i < problems.size(); ++i) {
        if (kept == 0 || problems[i].line != problems[kept - 1].line) {
            lineBegin = kept;
        } else {
            const uint32_t message = problems[i].message;
            const auto same = [message](const Problem& p) { return p.message == message; };
            if (std::any_of(problems.begin() + static_cast<ptrdiff_t>(lineBegin),
                            problems.begin() + static_cast<ptrdiff_t>(kept), same))
                continue;
        }
        problems[kept++] = problems[i];
    }
    problems.resize(kept);
    return problems;
}

const std::string& problemMessage(uint32_t message)
{
    return collected.messages[message];
}

size_t problemRule(uint32_t message)
{
    return collected.rules[message];
}

void setContentCause(const char* cause)
{
    collected.contentCause = cause;
}

void abandonFile(const char* format, va_list args, int errorNumber)
{
    std::string message;
    fillMessage(message, format, args);
    if (collected.contentCause != nullptr && ruleOfFormat(format) != kNoRule) {
        const char* const cause = collected.contentCause;
        const uint32_t id = messageOf(std::move(message), format);
        collected.problems.assign(1, Problem{1, 1, 0, id});
        throw ContentRefused{cause};
    }
    if (errorNumber != 0) {
        message += " (";
        message += std::strerror(errorNumber);
        message += ')';
    }
    std::string line = "quillet: ";
    line += srcContext.srcPath == nullptr ? "" : srcContext.srcPath;
    line += ": ";
    line += message;
    line += '\n';
    printErr("%s", line.c_str());
    throw FileAbandoned{std::move(message)};
}

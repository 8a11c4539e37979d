// The problems of a file, collected.
#include "problems.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "rules.h"
#include "console_text.h"
#include "quoted_names.h"
#include "run_guards.h"
#include "src_context.h"

namespace {

struct Collected {
    bool on;
    std::vector<Problem> problems;
    // While keysOnly, the problems are recorded as keys alone, in `keys`.
    bool keysOnly;
    std::vector<ProblemKey> keys;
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
    // For the keys: the line of the place last asked about, in the text of one version.
    bool counted;
    int32_t countedTo;
    int32_t countedLine;
    int32_t countedEnd;
    uint64_t countedVersion;
    // The place whose line a check noted right before it reports there, and that line.
    const char* notedPlace;
    int32_t notedLine;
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

// The message of a format other than the one last seen.
[[gnu::noinline]] uint32_t messageOfNewFormat(const char* format, va_list args)
{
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

// Most reports repeat the format of the one before, which is answered without a call.
inline uint32_t messageOf(const char* format, va_list args)
{
    return format == collected.lastFormat ? collected.lastMessage : messageOfNewFormat(format, args);
}

// The top bit of each byte of the eight at `at` that is a line feed, the first byte lowest:
// the byte is zero in x, and adding the low bits of a byte carries into its top bit only when
// one of them is set.
uint64_t feedBits(const char* at)
{
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7F;
    uint64_t word = 0;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    const uint64_t x = word ^ (kOnes * '\n');
    return ~(((x & kLows) + kLows) | x) & ~kLows;
}

// The line feeds among the `size` bytes at `at`.
int32_t countFeeds(const char* at, size_t size)
{
    // One bit a byte at most: a multiplication adds the bytes up in the top one.
    const auto bitsIn = [](uint64_t bits) {
        return static_cast<int32_t>(((bits >> 7) * 0x0101010101010101) >> 56);
    };
    if (size < 8) {
        int32_t count = 0;
        for (size_t i = 0; i < size; ++i)
            count += at[i] == '\n' ? 1 : 0;
        return count;
    }
    int32_t count = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
        count += bitsIn(feedBits(at + i));
    // The last eight bytes, less those counted already, which come first.
    if (i < size)
        count += bitsIn(feedBits(at + size - 8) >> (8 * (8 - (size - i))));
    return count;
}

// The line of the place at `offset`, counted from the place asked about before: the checks
// that report go forward, each from the text's start.
int32_t lineCounted(int32_t offset)
{
    if (!collected.counted || collected.countedVersion != textVersion()) {
        collected.counted = true;
        collected.countedTo = 0;
        collected.countedLine = 1;
        collected.countedVersion = textVersion();
        // As in the table of lines, the text ends at its first NUL: places after it are on
        // its last line.
        collected.countedEnd = static_cast<int32_t>(std::strlen(srcContext.buffer));
    }
    offset = std::min(offset, collected.countedEnd);
    const char* const text = srcContext.buffer;
    const int32_t from = collected.countedTo;
    if (offset >= from)
        collected.countedLine += countFeeds(text + from, static_cast<size_t>(offset - from));
    else
        collected.countedLine -= countFeeds(text + offset, static_cast<size_t>(from - offset));
    collected.countedTo = offset;
    return collected.countedLine;
}

// Where each line of the text of `size` bytes begins: at its start, and after each line
// feed, found eight bytes at a time (a call per line costs more than the search).
void findLineStarts(const char* text, size_t size, std::vector<int32_t>& starts)
{
    starts.assign(1, 0);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        for (uint64_t feeds = feedBits(text + i); feeds != 0; feeds &= feeds - 1)
            starts.push_back(static_cast<int32_t>(i + static_cast<size_t>(__builtin_ctzll(feeds)) / 8 + 1));
    }
    for (; i < size; ++i)
        if (text[i] == '\n')
            starts.push_back(static_cast<int32_t>(i + 1));
}

const std::vector<int32_t>& lineStarts()
{
    if (collected.linesOfVersion == textVersion() && !collected.lineStarts.empty())
        return collected.lineStarts;
    collected.lastLine = 0;
    const char* const text = srcContext.buffer;
    findLineStarts(text, std::strlen(text), collected.lineStarts);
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

void noteLineOfPlace(const char* place, int32_t line)
{
    collected.notedPlace = place;
    collected.notedLine = line;
}

namespace {

// Records the key of a problem: its line counted without a table of lines, which a key needs
// no column of.
void collectKey(const char* place, const char* format, va_list args)
{
    const int32_t line = place == collected.notedPlace
                             ? collected.notedLine
                             : lineCounted(static_cast<int32_t>(place - srcContext.buffer));
    const uint32_t message = messageOf(format, args);
    if (collected.lastWith.size() <= message)
        collected.lastWith.resize(message + 1, SIZE_MAX);
    size_t& last = collected.lastWith[message];
    if (last != SIZE_MAX && collected.keys[last].line == line)
        return;
    // Room for a key every 16 bytes at once: the pages of room never used are never touched.
    if (collected.keys.empty())
        collected.keys.reserve(static_cast<size_t>(std::max(srcContext.srcSize, 0)) / 16 + 16);
    last = collected.keys.size();
    collected.keys.push_back({line, message});
}

}  // namespace

void collectProblem(const char* place, const char* format, va_list args)
{
    if (collected.keysOnly) {
        collectKey(place, format, args);
        collected.notedPlace = nullptr;
        return;
    }
    collected.notedPlace = nullptr;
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

namespace {

// Keeps the first of the items (problems or keys, in the order of their lines) of each message
// on a line: those kept on the line so far stand from lineBegin on.
template <typename Item>
void keepFirstOfMessageOnLine(std::vector<Item>& items)
{
    size_t kept = 0;
    size_t lineBegin = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (kept == 0 || items[i].line != items[kept - 1].line) {
            lineBegin = kept;
        } else {
            const uint32_t message = items[i].message;
            const auto same = [message](const Item& item) { return item.message == message; };
            if (std::any_of(items.begin() + static_cast<ptrdiff_t>(lineBegin),
                            items.begin() + static_cast<ptrdiff_t>(kept), same))
                continue;
        }
        items[kept++] = items[i];
    }
    items.resize(kept);
}

// Clears the file's record for the next.
void clearRecord()
{
    collected.problems.clear();
    collected.keys.clear();
    collected.keysOnly = false;
    collected.lineStarts.clear();
    collected.lastWith.clear();
    collected.counted = false;
    collected.notedPlace = nullptr;
    collected.contentCause = nullptr;
}

}  // namespace

void recordKeysOnly()
{
    collected.keysOnly = true;
    collected.notedPlace = nullptr;
}

std::vector<ProblemKey> takeProblemKeys()
{
    std::vector<ProblemKey> keys = std::move(collected.keys);
    clearRecord();
    const auto before = [](const ProblemKey& a, const ProblemKey& b) {
        return a.line != b.line ? a.line < b.line : a.message < b.message;
    };
    // In the order of their lines, the keys of each message came in that order too, and a
    // key of a message on the line of the key last recorded with it was not recorded: each
    // is then once per message on a line already.
    if (!std::is_sorted(keys.begin(), keys.end(),
                        [](const ProblemKey& a, const ProblemKey& b) { return a.line < b.line; })) {
        std::sort(keys.begin(), keys.end(), before);
        keepFirstOfMessageOnLine(keys);
    }
    return keys;
}

std::vector<Problem> takeProblems()
{
    std::vector<Problem> problems = std::move(collected.problems);
    clearRecord();
    const auto before = [](const Problem& a, const Problem& b) {
        if (a.line != b.line)
            return a.line < b.line;
        return a.column != b.column ? a.column < b.column : a.order < b.order;
    };
    if (!std::is_sorted(problems.begin(), problems.end(), before))
        std::sort(problems.begin(), problems.end(), before);
    keepFirstOfMessageOnLine(problems);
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
    line += reportedName(srcContext.srcPath == nullptr ? "" : srcContext.srcPath);
    line += ": ";
    line += message;
    line += '\n';
    printErr("%s", line.c_str());
    throw FileAbandoned{std::move(message)};
}

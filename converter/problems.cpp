// The problems of a file, recorded.
#include "problems.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "src_context.h"

namespace {

// The messages met so far, each once, with their rules and values; a format without
// placeholders is found by its address.
struct Messages {
    std::vector<std::string> texts;
    std::vector<RuleId> rules;
    std::vector<std::vector<std::string>> values;
    std::unordered_map<std::string, uint32_t> byText;
    std::unordered_map<const char*, uint32_t> byFormat;
    // The placeholder-free format last seen, and its message: a rule reports one after another.
    const char* lastFormat;
    uint32_t lastMessage;
};

Messages messages{};

uint32_t messageOf(std::string&& text, RuleId rule, std::vector<std::string>&& values)
{
    const auto [found, added] =
        messages.byText.try_emplace(text, static_cast<uint32_t>(messages.texts.size()));
    if (added) {
        messages.texts.push_back(std::move(text));
        messages.rules.push_back(rule);
        messages.values.push_back(std::move(values));
    }
    return found->second;
}

// The message of a format other than the one last seen.
[[gnu::noinline]] uint32_t messageOfNewFormat(const char* format, RuleId rule, va_list args)
{
    if (std::strchr(format, '%') == nullptr) {
        const auto known = messages.byFormat.find(format);
        if (known != messages.byFormat.end()) {
            messages.lastFormat = format;
            messages.lastMessage = known->second;
            return known->second;
        }
        const uint32_t message = messageOf(std::string(format), rule, {});
        messages.byFormat.emplace(format, message);
        messages.lastFormat = format;
        messages.lastMessage = message;
        return message;
    }
    std::string text;
    std::vector<std::string> values;
    fillMessage(text, format, args, &values);
    return messageOf(std::move(text), rule, std::move(values));
}

// Most reports repeat the format of the one before, which is answered without a call.
inline uint32_t messageOf(RuleMessage rule, va_list args)
{
    const char* const format = ruleFormat(rule).text();
    return format == messages.lastFormat ? messages.lastMessage
                                         : messageOfNewFormat(format, rule.rule, args);
}

ProblemRecord* recordInUse = nullptr;

}  // namespace

// The record of the file in hand.
struct ProblemRecord::State {
    std::vector<Problem> problems;
    // While keysOnly, the problems are recorded as keys alone, in `keys`.
    bool keysOnly;
    std::vector<ProblemKey> keys;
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

    int32_t lineCounted(int32_t offset);
    const std::vector<int32_t>& starts();
    void collectKey(const char* place, RuleMessage rule, va_list args);
    void collect(const char* place, RuleMessage rule, va_list args);
    void clear();
};

namespace {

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

}  // namespace

// The line of the place at `offset`, counted from the place asked about before: the checks
// that report go forward, each from the text's start.
int32_t ProblemRecord::State::lineCounted(int32_t offset)
{
    if (!counted || countedVersion != textVersion()) {
        counted = true;
        countedTo = 0;
        countedLine = 1;
        countedVersion = textVersion();
        // As in the table of lines, the text ends at its first NUL: places after it are on
        // its last line.
        countedEnd = static_cast<int32_t>(std::strlen(srcContext.buffer));
    }
    offset = std::min(offset, countedEnd);
    const char* const text = srcContext.buffer;
    const int32_t from = countedTo;
    if (offset >= from)
        countedLine += countFeeds(text + from, static_cast<size_t>(offset - from));
    else
        countedLine -= countFeeds(text + offset, static_cast<size_t>(from - offset));
    countedTo = offset;
    return countedLine;
}

const std::vector<int32_t>& ProblemRecord::State::starts()
{
    if (linesOfVersion == textVersion() && !lineStarts.empty())
        return lineStarts;
    lastLine = 0;
    const char* const text = srcContext.buffer;
    findLineStarts(text, std::strlen(text), lineStarts);
    linesOfVersion = textVersion();
    // Room for a problem a line, asked once, where it grew by doubling: a text with many has
    // one a line or so, and the pages of room never used are never touched.
    if (problems.empty())
        problems.reserve(lineStarts.size());
    return lineStarts;
}

// Records the key of a problem: its line counted without a table of lines, which a key needs
// no column of.
void ProblemRecord::State::collectKey(const char* place, RuleMessage rule, va_list args)
{
    const int32_t line = place == notedPlace
                             ? notedLine
                             : lineCounted(static_cast<int32_t>(place - srcContext.buffer));
    const uint32_t message = messageOf(rule, args);
    if (lastWith.size() <= message)
        lastWith.resize(message + 1, SIZE_MAX);
    size_t& last = lastWith[message];
    if (last != SIZE_MAX && keys[last].line == line)
        return;
    // Room for a key every 16 bytes at once: the pages of room never used are never touched.
    if (keys.empty())
        keys.reserve(static_cast<size_t>(std::max(srcContext.srcSize, 0)) / 16 + 16);
    last = keys.size();
    keys.push_back({line, message});
}

void ProblemRecord::State::collect(const char* place, RuleMessage rule, va_list args)
{
    if (keysOnly) {
        collectKey(place, rule, args);
        notedPlace = nullptr;
        return;
    }
    notedPlace = nullptr;
    const auto offset = static_cast<int32_t>(place - srcContext.buffer);
    const std::vector<int32_t>& lines = starts();
    // A line feed belongs to the line it ends. Reports mostly go forward a line at a time.
    size_t& index = lastLine;
    const auto within = [&lines, offset](size_t i) {
        return lines[i] <= offset && (i + 1 == lines.size() || offset < lines[i + 1]);
    };
    if (!within(index) && !(index + 1 < lines.size() && within(++index)))
        index = static_cast<size_t>(std::upper_bound(lines.begin(), lines.end(), offset) -
                                    lines.begin()) - 1;
    const auto line = static_cast<int32_t>(index + 1);
    const int32_t column = offset - lines[index] + 1;
    const uint32_t message = messageOf(rule, args);
    if (lastWith.size() <= message)
        lastWith.resize(message + 1, SIZE_MAX);
    size_t& last = lastWith[message];
    if (last != SIZE_MAX && problems[last].line == line && problems[last].column <= column)
        return;
    last = problems.size();
    problems.push_back({line, column, static_cast<uint32_t>(problems.size()), message});
}

// Clears the file's record for the next.
void ProblemRecord::State::clear()
{
    problems.clear();
    keys.clear();
    keysOnly = false;
    lineStarts.clear();
    lastWith.clear();
    counted = false;
    notedPlace = nullptr;
}

ProblemRecord::ProblemRecord() : state_(std::make_unique<State>()), inUse_(*this)
{
    before_ = recordInUse;
    recordInUse = this;
}

ProblemRecord::~ProblemRecord()
{
    recordInUse = before_;
}

void ProblemRecord::report(const char* place, RuleMessage message, va_list args)
{
    state_->collect(place, message, args);
}

void ProblemRecord::noteLine(const char* place, int32_t line)
{
    state_->notedPlace = place;
    state_->notedLine = line;
}

void ProblemRecord::refuse(RuleId rule, const char* cause, va_list args, int /*errorNumber*/)
{
    std::string text;
    std::vector<std::string> values;
    fillMessage(text, ruleFormat(rule).text(), args, &values);
    const uint32_t message = messageOf(std::move(text), rule, std::move(values));
    state_->problems.assign(1, Problem{1, 1, 0, message});
    throw FileEnded{rule, cause, {}};
}

void ProblemRecord::fail(const char* format, va_list args, int errorNumber)
{
    std::string message;
    fillMessage(message, format, args);
    if (errorNumber != 0) {
        message += " (";
        message += std::strerror(errorNumber);
        message += ')';
    }
    throw FileEnded{RuleId::unreadableFile, nullptr, std::move(message)};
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


ProblemRecord::State& stateInUse()
{
    return ProblemRecord::stateOf(*recordInUse);
}

}  // namespace

void recordKeysOnly()
{
    ProblemRecord::State& state = stateInUse();
    state.keysOnly = true;
    state.notedPlace = nullptr;
}

std::vector<ProblemKey> takeProblemKeys()
{
    ProblemRecord::State& state = stateInUse();
    std::vector<ProblemKey> keys = std::move(state.keys);
    state.clear();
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
    ProblemRecord::State& state = stateInUse();
    std::vector<Problem> problems = std::move(state.problems);
    state.clear();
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
    return messages.texts[message];
}

RuleId problemRule(uint32_t message)
{
    return messages.rules[message];
}

const std::vector<std::string>& problemArgs(uint32_t message)
{
    return messages.values[message];
}

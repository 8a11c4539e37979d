// Every byte value at every place of a 64-character block, in every construct, through
// the five checks. The character check compares 16 characters at a time and the walks
// read blocks of 64 with compares of 16 or 32, signed ones among them: a fault in them
// would show only for some bytes at some places.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "check_rows.h"
#include "cursor_blocks.h"
#include "messages.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// The byte stands on line 3 of the text; so does every character reported.
std::string reportOnLine3(const std::string& message)
{
    return fileReport(1, "t.cpp", 3, message);
}

const std::string kInvalidChar = reportOnLine3(pinned::kInvalidChar);
const std::string kBackslash = reportOnLine3(pinned::kBackslash);
const std::string kDoubleAfter = reportOnLine3(pinned::kAfterDouble);
const std::string kDoubleEscapedB = reportOnLine3(pinned::filled(pinned::kBadDoubleEscape, 'b'));
const std::string kDoubleUnclosed = reportOnLine3(pinned::kUnclosedDouble);
const std::string kSingleEmpty = reportOnLine3(pinned::kEmptySingle);
const std::string kSingleNonPrintable = reportOnLine3(pinned::kNonPrintableSingle);
const std::string kSingleUnclosed = reportOnLine3(pinned::kUnclosedSingle);

bool isAllowed(int byte)
{
    return byte == '\t' || byte == '\n' || (byte >= ' ' && byte <= '~');
}

// The report on an allowed byte that means something where it stands, the cursor
// counted from the byte. kAnyOther stands for every allowed byte not listed before.
constexpr int kAnyOther = 256;

struct Meaning {
    int byte;
    int at;
    const std::string* report;
};

struct Construct {
    const char* name;  // a part of the test's name
    std::string_view before;  // line 3 up to the byte
    std::string_view after;   // the rest of line 3
    std::vector<Meaning> meanings;       // with line 3 whole; other bytes are accepted
    std::vector<Meaning> meaningsAtEnd;  // when the text ends at the byte
};

const Construct kConstructs[] = {
    // A quote opens a literal that nothing after it closes.
    {"Code",
     "w = a",
     "b;",
     {{'\\', 0, &kBackslash}, {'"', 0, &kDoubleUnclosed}, {'\'', 0, &kSingleUnclosed}},
     {{'\\', 0, &kBackslash}, {'"', 0, &kDoubleUnclosed}, {'\'', 0, &kSingleUnclosed}}},
    {"LineComment", "w; // a", "b", {}, {}},
    {"BlockComment", "/* a", "b */ w;", {}, {}},
    // A line feed does not end a literal; a quote closes it with 'b' after it, and a
    // backslash escapes that 'b'. Cut at the byte, the literal stays open.
    {"DoubleQuoted",
     "w = f(\"a",
     "b\");",
     {{'"', 0, &kDoubleAfter}, {'\\', 0, &kDoubleEscapedB}},
     {{'"', 0, &kDoubleAfter}, {kAnyOther, -2, &kDoubleUnclosed}}},
    // A quote closes an empty literal; a backslash escapes the closing quote, which leaves
    // the literal open to the end; a tab or a line feed alone is not printable.
    {"SingleQuoted",
     "w = f('",
     "');",
     {{'\'', 0, &kSingleEmpty},
      {'\\', -1, &kSingleUnclosed},
      {'\t', -1, &kSingleNonPrintable},
      {'\n', -1, &kSingleNonPrintable}},
     {{'\'', 0, &kSingleEmpty}, {kAnyOther, -1, &kSingleUnclosed}}},
};

enum class Ending { pastTheBlock, withItsLine, atTheByte };

const struct {
    Ending ending;
    const char* name;
} kEndings[] = {
    {Ending::pastTheBlock, "the text going on past the block"},
    {Ending::withItsLine, "the text ending with its line, in a last partial block"},
    {Ending::atTheByte, "the text ending at the byte"},
};

// Lines 1 and 2 fill the first block up to the construct on line 3, whose byte stands
// at `place` of the second block.
constexpr size_t kHeadChars = 9;  // "int x;\n" and ";\n" around the line of y's

constexpr size_t kPastTheBlockChars = 2 * kBlockChars + 16;

size_t offsetOf(size_t place)
{
    return kBlockChars + place;
}

// The text, with a placeholder where the byte goes.
std::string textAround(const Construct& construct, size_t place, Ending ending)
{
    const size_t fill = offsetOf(place) - kHeadChars - construct.before.size();
    std::string text = "int x;\n" + std::string(fill, 'y') + ";\n";
    text += construct.before;
    text += ' ';
    if (ending == Ending::atTheByte)
        return text;
    text += construct.after;
    text += '\n';
    if (ending == Ending::withItsLine)
        return text;
    // Up to a whole group of 16 after the block, so that every group holding the byte or
    // after it is read with vectors.
    return text + std::string(kPastTheBlockChars - 2 - text.size(), 'z') + ";\n";
}

struct Expected {
    const std::string* report;  // null when the text is accepted
    ptrdiff_t at;
};

using Expectations = std::array<Expected, 256>;

Expectations expectationsAt(const Construct& construct, size_t place, Ending ending)
{
    const auto offset = static_cast<ptrdiff_t>(offsetOf(place));
    const auto& meanings =
        ending == Ending::atTheByte ? construct.meaningsAtEnd : construct.meanings;
    Expectations expected{};
    for (int byte = 0; byte < 256; ++byte) {
        // An accepting pipeline leaves the cursor rewound.
        Expected verdict{nullptr, 0};
        if (!isAllowed(byte)) {
            verdict = {&kInvalidChar, offset};
        } else {
            for (const Meaning& meaning : meanings) {
                if (meaning.byte == byte || meaning.byte == kAnyOther) {
                    verdict = {meaning.report, offset + meaning.at};
                    break;
                }
            }
        }
        expected[static_cast<size_t>(byte)] = verdict;
    }
    return expected;
}

struct PipelineAbort {};

[[noreturn]] void throwPipelineAbort()
{
    throw PipelineAbort{};
}

struct Outcome {
    bool aborted;
    ptrdiff_t at;
};

struct Batch {
    std::array<Outcome, 256> outcomes;
    std::string out;
    std::string err;
};

// The pipeline on the text with each byte, as runCapturing runs it but under one capture
// of the streams: a capture per text costs two temporary files, far more than the checks.
Batch judgeEveryByte(std::string text, size_t place)
{
    Batch batch{};
    setAbortHandler(throwPipelineAbort);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int byte = 0; byte < 256; ++byte) {
        text[offsetOf(place)] = static_cast<char>(byte);
        loadText(text);
        errno = 0;
        bool aborted = false;
        try {
            runChecks();
        } catch (const PipelineAbort&) {
            aborted = true;
        }
        batch.outcomes[static_cast<size_t>(byte)] = {aborted,
                                                     srcContext.cursor - srcContext.buffer};
        unloadText();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    batch.out = testing::internal::GetCapturedStdout();
    batch.err = testing::internal::GetCapturedStderr();
    setAbortHandler(nullptr);
    return batch;
}

// True when every byte has its verdict; the reports stand one after another in the
// batch's output.
bool holdsEveryVerdict(const Batch& batch, const Expectations& expected)
{
    size_t read = 0;
    for (size_t byte = 0; byte < 256; ++byte) {
        const Outcome& outcome = batch.outcomes[byte];
        const Expected& verdict = expected[byte];
        if (outcome.aborted != (verdict.report != nullptr) || outcome.at != verdict.at)
            return false;
        if (verdict.report != nullptr) {
            if (batch.out.compare(read, verdict.report->size(), *verdict.report) != 0)
                return false;
            read += verdict.report->size();
        }
    }
    return read == batch.out.size() && batch.err.empty();
}

std::string describe(bool aborted, const std::string& out, const std::string& err)
{
    return aborted ? out + err : "accepted\n" + out + err;
}

// A fault in the vector code floods the log; the first cases name it.
constexpr int kFailuresShown = 20;

// Judges each byte of a batch that went wrong alone, as runCapturing runs it, and names
// the bytes that fail; counts them in `failures`.
void reportEachByte(std::string text, size_t place, const Expectations& expected,
                    const std::string& where, int& failures)
{
    for (int byte = 0; byte < 256; ++byte) {
        text[offsetOf(place)] = static_cast<char>(byte);
        loadText(text);
        const AbortReport report = runCapturing(runChecks);
        const ptrdiff_t at = srcContext.cursor - srcContext.buffer;
        unloadText();
        const Expected& verdict = expected[static_cast<size_t>(byte)];
        const bool refused = verdict.report != nullptr;
        const std::string wanted = refused ? *verdict.report : "";
        if (report.aborted == refused && report.out == wanted && report.err.empty() &&
            at == verdict.at)
            continue;
        if (++failures > kFailuresShown)
            continue;
        ADD_FAILURE() << "byte " << byte << " at place " << place << " of the block in " << where
                      << "\n  expected, cursor at offset " << verdict.at << ": "
                      << describe(refused, wanted, "") << "  got, cursor at offset " << at
                      << ": " << describe(report.aborted, report.out, report.err);
    }
}

void PrintTo(const Construct& construct, std::ostream* os)
{
    *os << construct.name;
}

class HostileBytes : public testing::TestWithParam<Construct> {};

}  // namespace

TEST_P(HostileBytes, EveryByteAtEveryPlaceOfABlockHasItsVerdict)
{
    const Construct& construct = GetParam();
    int failures = 0;
    for (const auto& ending : kEndings) {
        const std::string where = std::string(construct.name) + ", " + ending.name;
        for (size_t place = 0; place < kBlockChars; ++place) {
            const std::string text = textAround(construct, place, ending.ending);
            const Expectations expected = expectationsAt(construct, place, ending.ending);
            if (holdsEveryVerdict(judgeEveryByte(text, place), expected))
                continue;
            const int before = failures;
            reportEachByte(text, place, expected, where, failures);
            if (failures == before)
                ADD_FAILURE() << "at place " << place << " of the block in " << where
                              << ", the bytes judged in a row fail where each alone holds "
                                 "its verdict";
        }
    }
    if (failures > kFailuresShown)
        ADD_FAILURE() << failures - kFailuresShown << " more cases fail in " << construct.name;
}

INSTANTIATE_TEST_SUITE_P(EveryConstruct, HostileBytes, testing::ValuesIn(kConstructs),
                         [](const testing::TestParamInfo<Construct>& param) {
                             return std::string(param.param.name);
                         });

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "messages.h"
#include "problems.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// What the file's sink ended it with, and what the run printed meanwhile.
struct Ended {
    bool ended;
    FileEnded what;
    AbortReport printed;
};

template <typename Fn>
Ended endedBy(Fn fn)
{
    Ended result{false, {RuleId::none, nullptr, {}}, {}};
    result.printed = runCapturing([&] {
        try {
            fn();
        } catch (const FileEnded& ended) {
            result.ended = true;
            result.what = ended;
        }
    });
    return result;
}

}  // namespace

// A check's failure ends the file, not the process, and prints nothing: the message with the
// reason of the error number that the failing call left.
TEST(ProblemRecord, EndsTheFileOnAFailureWithTheCallsErrorNumber)
{
    const std::string missing = scratchDir() + "missing.c";
#if !defined(_WIN32)
    const std::string device = scratchDir() + "null.c";
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
#endif
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string message;
    } cases[] = {
        {"an open that failed", [&] { readSrcFile(missing.c_str()); },
         pinned::kOpenSource + " (" + std::strerror(ENOENT) + ")"},
        {"a failure after a call that set errno",
         [] {
             errno = EMFILE;
             abortApp("m(): gone.");
         },
         std::string("m(): gone. (") + std::strerror(EMFILE) + ")"},
        {"a failure with errno clear", [] { abortApp("m(): %d gone.", 3); }, "m(): 3 gone."},
#if !defined(_WIN32)
        // A conversion reads what it opened; a check judges regular files alone.
        {"a device", [&] { readSrcFile(device.c_str()); },
         "can't open the source file (not a regular file)"},
#endif
    };
    for (const auto& c : cases) {
        const ProblemRecord record;
        const Ended result = endedBy(c.fail);
        resetSrcContext();
        EXPECT_TRUE(result.ended) << c.what;
        EXPECT_FALSE(result.printed.aborted) << c.what;
        EXPECT_FALSE(result.what.refused()) << c.what;
        EXPECT_EQ(result.what.message, c.message) << c.what;
        EXPECT_EQ(result.printed.out, "") << c.what;
        EXPECT_EQ(result.printed.err, "") << c.what;
        EXPECT_TRUE(takeProblems().empty()) << c.what;
    }
}

// A refusal of what the text holds is its rule, at 1:1, with the values filled in and the cause.
TEST(ProblemRecord, RecordsARefusalAsTheFilesOneProblem)
{
    const ProblemRecord record;
    loadText("int a;\n");
    const Ended result = endedBy([] { refuseContent(RuleId::fileTooLarge, "too big", "99", 7); });
    unloadText();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.what.refused());
    EXPECT_EQ(result.what.rule, RuleId::fileTooLarge);
    EXPECT_STREQ(result.what.cause, "too big");
    EXPECT_EQ(result.printed.out + result.printed.err, "");
    const std::vector<Problem> problems = takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 1);
    EXPECT_EQ(problems[0].column, 1);
    EXPECT_EQ(problemRule(problems[0].message), RuleId::fileTooLarge);
    EXPECT_EQ(problemArgs(problems[0].message), (std::vector<std::string>{"99", "7"}));
    EXPECT_EQ(problemMessage(problems[0].message), pinned::filled(pinned::kTooLarge, "99", 7));
}

// Reports go to the record in use; once it is gone, the one before takes them again.
TEST(ProblemRecord, IsTheSinkWhileItLives)
{
    const ProblemRecord outer;
    loadText("x;\n");
    {
        const ProblemRecord inner;
        reportAt(srcContext.buffer + 1, RuleId::doubleSpace);
        ASSERT_EQ(takeProblems().size(), 1u);
    }
    reportAt(srcContext.buffer, RuleId::doubleQuotedEscape, 113);
    unloadText();
    const std::vector<Problem> problems = takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problemRule(problems[0].message), RuleId::doubleQuotedEscape);
    EXPECT_EQ(problemArgs(problems[0].message), std::vector<std::string>{"113"});
    EXPECT_EQ(problemMessage(problems[0].message), pinned::filled(pinned::kBadDoubleEscape, 113));
}

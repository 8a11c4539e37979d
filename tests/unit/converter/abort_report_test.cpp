/*
 * Pins down the text abortApp() leaves on both streams. The first group of cases lets the process
 * end under runExiting(); the filling cases use runCapturing(), which also tells whether the call
 * aborted. The report's opening depends on srcContext, so a case first clears it, sets its fields
 * or loads a text, and only then makes the call. Where errno matters it is set inside the
 * callable, directly before the call under test, so that nothing between can change it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "messages.h"
#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// Serves as both the format and the expected message, which works because the text comes out
// unaltered: it holds no placeholder.
const std::string& kNoArgs = pinned::kNoInputFiles;

// The report without a file: the filled beginning, the unfilled rest and the note.
std::string unknownReport(const std::string& filled, const std::string& rest, char spec)
{
    // The split between filled and rest falls right after the last placeholder that was handled.
    // For "n=%d, then %q and %d" with 7, filled is "n=7" and rest is ", then %q and %d", still
    // with its raw specifiers.
    std::string report = "\n";
    report += filled;
    report += rest;
    report += " [Message filling is aborted because unknown '";
    // Appending a char keeps even a NUL, so for a format that ends in a lone percent the expected
    // string holds a zero byte between the quotes, and the comparison covers it.
    report += spec;
    report += "' specifier character was found.]\n";
    return report;
}

}  // namespace

// The whole report as it ends the process.

TEST(AbortAppReport, NoFileInProgressIsTheMessageAlone)
{
    unloadText();
    const ExitReport report = runExiting([] { abortApp(Format::atRunTime(kNoArgs.c_str())); });
    EXPECT_EQ(report.out, "\n" + kNoArgs + "\n");
    EXPECT_EQ(report.err, "");
}

TEST(AbortAppReport, FileWithoutBufferHasNoCursorLine)
{
    // Starts from an empty context, then sets the number and the path by hand. With no buffer
    // there is no line to count, so the report names the file and goes straight to the message.
    unloadText();
    srcContext.fileNumber = 3;
    srcContext.srcPath = "c.cpp";
    const ExitReport report = runExiting([] { abortApp("readSrcFile(): can't open the source file."); });
    EXPECT_EQ(report.out,
              "\nError while processing source file #3 (c.cpp).\n\nreadSrcFile(): can't open the source "
              "file.\n");
    EXPECT_EQ(report.err, "");
    unloadText();
}

TEST(AbortAppReport, FileWithBufferNamesTheCursorLine)
{
    loadText("a;\nb;\nc;\nd;\ne  f;\n", "src/b.cpp", 2);
    srcContext.cursor = srcContext.buffer + 13;
    const ExitReport report = runExiting(
        [] { abortApp("checkExcessSpaces(): There is two consecutive spaces in the code."); });
    EXPECT_EQ(report.out, "\nError while processing source file #2 (src/b.cpp).\n"
                          "Buffer's cursor is placed at line #5.\n"
                          "\n"
                          "checkExcessSpaces(): There is two consecutive spaces in the code.\n");
    EXPECT_EQ(report.err, "");
    unloadText();
}

TEST(AbortAppReport, ErrorNumberTextGoesToStandardError)
{
    unloadText();
    const ExitReport report = runExiting([] {
        errno = ENOENT;
        abortApp("m(): %d.", 7);
    });
    // The number ends standard output without a line feed, and its text goes to standard error.
    // ENOENT is 2.
    EXPECT_EQ(report.out, "\nm(): 7.\nERRNO(2): ");
    EXPECT_EQ(report.err, "No such file or directory\n");
}

TEST(AbortAppReport, StandardOutputIsWrittenBeforeTheErrorText)
{
    // The extra true argument brings the error text into report.out as well, so that one string
    // shows the order of the two. If standard output were still buffered when the error text is
    // written, the text would come first.
    loadText("x;\n", "a.cpp", 1);
    const ExitReport report = runExiting(
        [] {
            errno = ENOENT;
            abortApp("m(): gone.");
        },
        true);
    EXPECT_EQ(report.out, fileReport(1, "a.cpp", 1, "m(): gone.") +
                              "ERRNO(2): No such file or directory\n");
    unloadText();
}

TEST(AbortAppReport, OverlongFormatStopsWithoutFillingOrErrorNumber)
{
    unloadText();
    // 250 letters and the six characters of " %d %s" make 256, one more than the limit. The format
    // is then quoted with its placeholders unfilled, and the ERRNO line is missing although errno
    // is set.
    static const std::string format = std::string(250, 'a') + " %d %s";
    ASSERT_EQ(format.size(), 256U);
    const ExitReport report = runExiting([] {
        errno = ENOENT;
        abortApp(Format::atRunTime(format.c_str()), 1, "x");
    });
    EXPECT_EQ(report.out, "\nabortApp(): message is too long.\nMSG: " + format + "\n");
    EXPECT_EQ(report.err, "");
}

TEST(AbortAppReport, UnknownSpecifierStopsWithoutTheErrorNumber)
{
    unloadText();
    const ExitReport report = runExiting([] {
        errno = ENOENT;
        abortApp("n=%d, then %q and %d", 7, 8);
    });
    // The first %d is already filled with 7 when %q stops the filling. What follows is quoted raw,
    // so the 8 appears nowhere.
    EXPECT_EQ(report.out, unknownReport("n=7", ", then %q and %d", 'q'));
    EXPECT_EQ(report.err, "");
}

// Filling, through the seam.

TEST(AbortAppFilling, PlaceholdersAreFilledInOrder)
{
    static const std::string longArg(300, 's');
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. 0x142
    // keeps only its low byte 0x42, which is 'B'. The "50%d" argument shows that inserted text is
    // not searched for placeholders, and the 300-character argument that the length limit does not
    // apply to the filled message.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string message;
    } rows[] = {
        {"no placeholder", [] { abortApp("main(): no input files are specified."); },
         "main(): no input files are specified."},
        {"doubled percent", [] { abortApp("100%% of %d%%", 5); }, "100% of 5%"},
        {"decimals", [] { abortApp("%d,%d,%d", -2147483647 - 1, 0, 2147483647); },
         "-2147483648,0,2147483647"},
        {"low 8 bits of a character", [] { abortApp("[%c%c]", 'A', 0x142); }, "[AB]"},
        {"string taken verbatim", [] { abortApp("x %s y", "50%d"); }, "x 50%d y"},
        {"empty string", [] { abortApp("<%s>", ""); }, "<>"},
        {"placeholders at both ends", [] { abortApp("%s=%d", "n", 3); }, "n=3"},
        {"every kind", [] { abortApp("%s#%d:%c%%.", "f", 12, 'z'); }, "f#12:z%."},
        {"filled beyond the format limit", [] { abortApp("<%s>", longArg.c_str()); },
         "<" + longArg + ">"},
    };
    unloadText();
    for (const auto& row : rows) {
        const AbortReport report = runCapturing(row.call);
        EXPECT_TRUE(report.aborted) << row.name;
        EXPECT_EQ(report.out, "\n" + row.message + "\n") << row.name;
        EXPECT_EQ(report.err, "") << row.name;
    }
}

TEST(AbortAppFilling, FormatLimitIs255Characters)
{
    // 252 letters and " %d" make exactly 255, which passes even though the filled message is 258
    // long. One letter more is refused, and so is a long format with nothing to fill.
    static const std::string fits = std::string(252, 'a') + " %d";
    static const std::string tooLong = std::string(253, 'a') + " %d";
    static const std::string plain(300, 'b');
    ASSERT_EQ(fits.size(), 255U);
    unloadText();

    AbortReport report = runCapturing([] { abortApp(Format::atRunTime(fits.c_str()), 12345); });
    EXPECT_EQ(report.out, "\n" + std::string(252, 'a') + " 12345\n");

    report = runCapturing([] { abortApp(Format::atRunTime(tooLong.c_str()), 12345); });
    EXPECT_EQ(report.out, "\nabortApp(): message is too long.\nMSG: " + tooLong + "\n");

    report = runCapturing([] { abortApp(Format::atRunTime(plain.c_str())); });
    EXPECT_EQ(report.out, "\nabortApp(): message is too long.\nMSG: " + plain + "\n");
}

TEST(AbortAppFilling, UnknownSpecifierQuotesTheCharacter)
{
    // A width is not understood, so its digit is taken for the specifier. After a percent at the
    // very end the next character is the terminating NUL, which is what gets quoted.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string out;
    } rows[] = {
        {"a width digit", [] { abortApp("w=%5d", 1); }, unknownReport("", "w=%5d", '5')},
        {"a capital letter", [] { abortApp("%S", "s"); }, unknownReport("", "%S", 'S')},
        {"after a filled string", [] { abortApp("%s and %x.", "a"); },
         unknownReport("a", " and %x.", 'x')},
        {"after a doubled percent", [] { abortApp("5%% %u"); }, unknownReport("5%", " %u", 'u')},
        {"a lone percent at the end", [] { abortApp("50%"); }, unknownReport("", "50%", '\0')},
    };
    unloadText();
    for (const auto& row : rows) {
        const AbortReport report = runCapturing([&] {
            // A nonzero errno makes the case tell something: the expected texts have no ERRNO
            // line, so the number must be left out on purpose.
            errno = EACCES;
            row.call();
        });
        EXPECT_TRUE(report.aborted) << row.name;
        EXPECT_EQ(report.out, row.out) << row.name;
        EXPECT_EQ(report.err, "") << row.name;
    }
}

TEST(AbortAppFilling, ErrorNumberIsReportedWhateverTheFailure)
{
    loadText("x;\n", "a.cpp", 2);
    const AbortReport report = runCapturing([] {
        // The message here has nothing to do with a system call, yet a leftover errno is still
        // reported after it. Code that goes on after a handled failure must therefore not leave
        // errno set.
        errno = ENOENT;
        abortApp("checkExcessSpaces(): There is two consecutive spaces in the code.");
    });
    EXPECT_EQ(report.out,
              fileReport(2, "a.cpp", 1,
                         "checkExcessSpaces(): There is two consecutive spaces in the code.") +
                  "ERRNO(2): ");
    EXPECT_EQ(report.err, "No such file or directory\n");
    unloadText();
}

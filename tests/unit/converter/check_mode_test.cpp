#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check_mode.h"
#include "test_support.h"

namespace {

// The streams the process holds open.
size_t openStreams()
{
    const std::filesystem::path fds = "/proc/self/fd";
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(fds),
                                             std::filesystem::directory_iterator()));
}

}  // namespace

// A file that opens but cannot be read is given up, and one refused for what it holds is
// judged, and the check goes on: their streams must not stay open, or a long run ends up
// unable to open any file.
TEST(CheckMode, FilesGivenUpLeaveNoStreamOpen)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no /proc/self/mem here";
#endif
    if (!std::filesystem::exists("/proc/self/fd"))
        GTEST_SKIP() << "no /proc/self/fd here";
    const std::string dir = scratchDir();
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        // The process's memory opens as a file, and its first read fails.
        paths.push_back(dir + "m" + std::to_string(i) + ".cpp");
        std::filesystem::create_symlink("/proc/self/mem", paths.back());
        paths.push_back(dir + "e" + std::to_string(i) + ".cpp");
        std::ofstream(paths.back()).flush();
    }
    std::vector<char*> words;
    for (std::string& path : paths)
        words.push_back(path.data());
    const size_t before = openStreams();
    int status = 0;
    const CheckOptions options{false, {outputFormatNamed("gcc"), false, false, false}, nullptr, {}};
    const AbortReport report = runCapturing(
        [&] { status = checkFiles(words.data(), static_cast<int>(words.size()), options); });
    EXPECT_FALSE(report.aborted);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(openStreams(), before);
    EXPECT_NE(report.err.find("quillet: 20 problems in 20 of 40 files; 20 of 40 files could not "
                              "be read\n"),
              std::string::npos)
        << report.err;
}

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

// Standard input closed at the start holds the null device, or whatever the process opened
// there since: "-" is then no text to judge, whatever it reads.
TEST(CheckMode, StandardInputClosedAtTheStartIsNotRead)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "int x;\n", 7), 7);
    close(pipeEnds[1]);
    const int kept = dup(0);
    ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
    close(pipeEnds[0]);
    char dash[] = "-";
    char* words[] = {dash};
    CheckOptions options{false, {outputFormatNamed("gcc"), false, false, false}, nullptr, {}};
    options.stdinClosed = true;
    int status = 0;
    const AbortReport report = runCapturing([&] { status = checkFiles(words, 1, options); });
    dup2(kept, 0);
    close(kept);
    EXPECT_FALSE(report.aborted);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(report.err, "quillet: -: standard input is closed\n"
                          "quillet: 1 of 1 file could not be read\n");
}
#endif

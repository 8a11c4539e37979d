/*
 * Loads texts into the record and captures what the code under test prints. runCapturing does so
 * within this process, where an abort becomes a thrown signal that it catches; runExiting uses a
 * death test's child, whose streams go to files that the parent reads back. The file names come
 * from the working directory, the running test's name and a count of calls, so parent and child
 * agree on them, and they can be made only while a test is running.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "checks.h"
#include "src_context.h"
#include "text_layout.h"

namespace {

// A type of its own, so that the catch in runCapturing takes this signal alone and not an
// exception thrown by fn.
struct AbortSignal {};

[[noreturn]] void throwAbortSignal()
{
    throw AbortSignal{};
}

// A path of the running test's own. The working directory tells builds apart that
// run the same test at the same time.
std::string testStem()
{
    // Worked out on the first call only, which also creates the directory.
    static const std::string root = [] {
        const size_t build = std::hash<std::string>{}(std::filesystem::current_path().string());
        std::ostringstream name;
        name << testing::TempDir() << "quillet-" << std::hex << build;
        std::filesystem::create_directories(name.str());
        return name.str() + "/";
    }();
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Names of parameterised tests hold slashes, which would read as directories:
    // "Inst/Suite.name/0" becomes "Inst_Suite.name_0".
    for (char& c : name)
        if (c == '/')
            c = '_';
    return root + name;
}

// Numbers the calls within one test, so that a death test's child, which runs the
// test again from its start, finds the same names.
int callInTest()
{
    static std::string lastTest;
    static int calls = 0;
    const std::string test = testStem();
    if (test != lastTest) {
        lastTest = test;
        calls = 0;
    }
    return calls++;
}

}  // namespace

void loadText(std::string_view text, const char* path, int fileNumber)
{
    layOutText(text, path, fileNumber);
}

std::string bufferText()
{
    return srcContext.buffer == nullptr ? std::string() : std::string(srcContext.buffer);
}

void unloadText()
{
    resetSrcContext();
}

AbortReport runCapturing(const std::function<void()>& fn)
{
    AbortReport report{false, {}, {}};
    setAbortHandler(throwAbortSignal);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Cleared after the captures are set up, since opening their files may itself set errno.
    errno = 0;
    try {
        fn();
    } catch (const AbortSignal&) {
        report.aborted = true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    report.out = testing::internal::GetCapturedStdout();
    report.err = testing::internal::GetCapturedStderr();
    setAbortHandler(nullptr);
    return report;
}

ExitReport runExiting(const std::function<void()>& fn, bool mergeStreams)
{
    const std::string stem = testStem() + "." + std::to_string(callInTest());
    const std::string outPath = stem + ".out";
    const std::string errPath = mergeStreams ? outPath : stem + ".err";
    // The child appends to these files, so what an earlier run left would otherwise stand before
    // the new output.
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    // Only the child runs the block. A failed redirection leaves with 99, which is not the
    // expected status 1, so it fails the test.
    EXPECT_EXIT(
        {
            // Appending on both keeps the order of writes when they share the file.
            if (std::freopen(outPath.c_str(), "a", stdout) == nullptr ||
                std::freopen(errPath.c_str(), "a", stderr) == nullptr)
                std::_Exit(99);
            errno = 0;
            fn();
        },
        testing::ExitedWithCode(1), "");
    ExitReport report{readText(outPath), mergeStreams ? std::string() : readText(errPath)};
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return report;
}

std::string fileReport(int fileNumber, const std::string& path, int line, const std::string& message)
{
    return "\nError while processing source file #" + std::to_string(fileNumber) + " (" + path +
           ").\nBuffer's cursor is placed at line #" + std::to_string(line) + ".\n\n" + message + "\n";
}

std::string pathReport(int fileNumber, const std::string& path, const std::string& message)
{
    return "\nError while processing source file #" + std::to_string(fileNumber) + " (" + path +
           ").\n\n" + message + "\n";
}

std::string scratchDir()
{
    // A second call in the same test gives the same directory and empties it.
    const std::string dir = testStem() + ".d/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeBytes(const std::string& path, std::string_view content)
{
    std::ofstream file(path, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool logConstructs()
{
    // The captured output is dropped; a test that needs the report calls runCapturing itself.
    return !runCapturing(walkConstructs).aborted;
}

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "replace_file.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The names in the directory.
std::set<std::string> listNames(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

bool put(Replacement& out, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), out.stream) == text.size();
}

}  // namespace

TEST(Replacement, TheOldFileStaysWholeUntilTheNewTextTakesItsName)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str()));
    ASSERT_TRUE(put(out, "new\ntext\n"));
    std::fflush(out.stream);

    // Beside it, under a name that tells whose it is and what it is.
    const std::set<std::string> during = listNames(dir);
    ASSERT_EQ(during.size(), 2U);
    const std::string temp = *during.rbegin();
    EXPECT_EQ(temp.rfind("a.c.quillet-", 0), 0U) << temp;
    EXPECT_EQ(temp.size(), std::string("a.c.quillet-XXXXXX").size()) << temp;
    EXPECT_EQ(readText(dir + "a.c"), "old\n");

    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + "a.c"), "new\ntext\n");
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}

TEST(Replacement, AnAbandonedTextLeavesTheOldFileAndNoTemporaryOne)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str()));
    ASSERT_TRUE(put(out, std::string(100000, 'x')));
    errno = ENOSPC;  // as the failed write left it
    EXPECT_FALSE(finishReplacement(out, false));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_EQ(readText(dir + "a.c"), "old\n");
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}

// A run goes on after a file is written: a later report must not show a number that
// looking at this destination left behind (a missing file, say).
TEST(Replacement, ASuccessLeavesTheErrorNumberAsItWas)
{
    const std::string dir = scratchDir();
    for (const bool exists : {false, true}) {
        if (exists)
            writeBytes(dir + "a.c", "old\n");
        Replacement out;
        errno = 0;
        ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str()));
        EXPECT_EQ(errno, 0) << exists;
        ASSERT_TRUE(put(out, "new\n"));
        EXPECT_TRUE(finishReplacement(out, true));
        EXPECT_EQ(errno, 0) << exists;
        EXPECT_EQ(readText(dir + "a.c"), "new\n");
    }
}

#ifndef _WIN32
// A file name of 250 characters: the temporary name is cut to fit 255, not given up. (Windows
// stops a whole path at MAX_PATH before.)
TEST(Replacement, ALongNameGetsACutTemporaryName)
{
    const std::string dir = scratchDir();
    const std::string name = std::string(248, 'n') + ".c";
    writeBytes(dir + name, "old\n");
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + name).c_str()));
    ASSERT_FALSE(out.tempPath.empty());
    const std::string temp = std::filesystem::path(out.tempPath).filename().string();
    EXPECT_EQ(temp.size(), 255U);
    EXPECT_EQ(temp.substr(0, 240), name.substr(0, 240));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + name), "new\n");
    EXPECT_EQ(listNames(dir), std::set<std::string>{name});
}

TEST(Replacement, ANewFileGetsTheModeOfAnyNewFileAndAnOldOneKeepsItsOwn)
{
    const std::string dir = scratchDir();
    const mode_t mask = umask(027);
    writeBytes(dir + "old.c", "old\n");
    chmod((dir + "old.c").c_str(), 0751);
    for (const char* name : {"new.c", "old.c"}) {
        Replacement out;
        ASSERT_TRUE(beginReplacement(out, (dir + name).c_str()));
        ASSERT_TRUE(put(out, "text\n"));
        EXPECT_TRUE(finishReplacement(out, true));
    }
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat((dir + "new.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    ASSERT_EQ(stat((dir + "old.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751U);
}

// A pipe is written into as it is, once a reader is there, and stays a pipe.
TEST(Replacement, APipeIsWrittenDirectly)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.c";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] { received = readText(path); });
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, path.c_str()));
    EXPECT_TRUE(out.tempPath.empty());
    ASSERT_TRUE(put(out, "through the pipe\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    reader.join();
    EXPECT_EQ(received, "through the pipe\n");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}
#endif

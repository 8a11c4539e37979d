#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "replace_file.h"
#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#endif
#ifdef _WIN32
#include <windows.h>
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

// Success means that the stream took the text, not that it reached the file. A case that looks at
// the disk before the finish must flush first.
bool put(Replacement& out, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), out.stream) == text.size();
}

// The facts of a destination that no new file may replace, as a file mounted on it.
DestFacts inPlaceFacts(const std::string& path)
{
    // The other facts are the real ones; changing this one is enough to force writing in place
    // without having to mount anything.
    DestFacts facts = lookAtDestination(path.c_str());
    facts.mountPoint = true;
    return facts;
}

// Gives an empty string unless there is exactly one other name, so a missing or an extra file
// fails the check on the name that follows.
std::string onlyOtherName(const std::string& dir, const std::string& name)
{
    std::set<std::string> names = listNames(dir);
    names.erase(name);
    return names.size() == 1 ? *names.begin() : std::string();
}

}  // namespace

TEST(Replacement, TheOldFileStaysWholeUntilTheNewTextTakesItsName)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str()));
    ASSERT_TRUE(put(out, "new\ntext\n"));
    // Pushes the text out of the stream's buffer. Without this, text written straight into the old
    // file could go unnoticed by the checks below.
    std::fflush(out.stream);

    // Beside it, under a name that tells whose it is and what it is.
    const std::set<std::string> during = listNames(dir);
    ASSERT_EQ(during.size(), 2U);
    // The old name is the beginning of the temporary one and so sorts before it, which makes the
    // last entry the temporary file.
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
    // Far more than a stream usually buffers, so part of the text has reached the disk by the time
    // it is given up.
    ASSERT_TRUE(put(out, std::string(100000, 'x')));
    errno = ENOSPC;  // as the failed write left it
    EXPECT_FALSE(finishReplacement(out, false));
    // Closing and removing the temporary file may set errno themselves; the caller still needs the
    // number of the write that failed.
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
// A file name of 250 characters: the temporary name is cut to fit 255, not given up, also when
// the name holds a backslash, which is no separator here. (Windows stops a whole path at
// MAX_PATH before.)
TEST(Replacement, ALongNameGetsACutTemporaryName)
{
    const std::string dir = scratchDir();
    const std::string names[] = {std::string(248, 'n') + ".c", "a\\" + std::string(246, 'n') + ".c"};
    for (const std::string& name : names) {
        writeBytes(dir + name, "old\n");
        Replacement out;
        ASSERT_TRUE(beginReplacement(out, (dir + name).c_str())) << std::strerror(errno);
        ASSERT_FALSE(out.tempPath.empty());
        const std::string temp = std::filesystem::path(out.tempPath).filename().string();
        EXPECT_EQ(temp.size(), 255U);
        EXPECT_EQ(temp.substr(0, 240), name.substr(0, 240));
        ASSERT_TRUE(put(out, "new\n"));
        EXPECT_TRUE(finishReplacement(out, true));
        EXPECT_EQ(readText(dir + name), "new\n");
        EXPECT_EQ(listNames(dir), std::set<std::string>{name});
        std::filesystem::remove(dir + name);
    }
}

TEST(Replacement, ANewFileGetsTheModeOfAnyNewFileAndAnOldOneKeepsItsOwn)
{
    const std::string dir = scratchDir();
    const mode_t mask = umask(027);
    writeBytes(dir + "old.c", "old\n");
    chmod((dir + "old.c").c_str(), 04751);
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
    EXPECT_EQ(st.st_mode & 07777, 04751U);
}

// Read-only: no write permission bit at all, or the running user may not write it. Root may
// write through any one bit.
TEST(FileStamps, ReadOnlyIsNoWriteBitOrNoWriteForTheUser)
{
    const bool root = geteuid() == 0;
    const struct {
        mode_t mode;
        bool readOnly;
    } rows[] = {
        {0444, true}, {0644, false}, {0200, false}, {0464, !root}, {0446, !root}, {0555, true},
    };
    const std::string path = scratchDir() + "a.c";
    writeBytes(path, "x;\n");
    for (const auto& row : rows) {
        ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
        FileStamp stamp{};
        ASSERT_TRUE(stampFile(path.c_str(), stamp) || (row.mode & 0444) == 0);
        EXPECT_EQ(stamp.readOnly, row.readOnly) << std::oct << row.mode;
    }
}

// A pipe is written into as it is, once a reader is there, and stays a pipe.
TEST(Replacement, APipeIsWrittenDirectly)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.c";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // No reader: the pipe is not written, and nothing waits for one.
    Replacement out;
    errno = 0;
    EXPECT_FALSE(beginReplacement(out, path.c_str()));
    EXPECT_EQ(errno, ENXIO);
    // With a reader there, the text goes through it; it fits the pipe's buffer.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(beginReplacement(out, path.c_str()));
    EXPECT_TRUE(out.tempPath.empty());
    // Opened without waiting, it is written with waiting: a full pipe holds the writer back.
    EXPECT_EQ(fcntl(fileno(out.stream), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_TRUE(put(out, "through the pipe\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    char received[64] = {};
    EXPECT_EQ(read(reader, received, sizeof received), 17);
    close(reader);
    EXPECT_STREQ(received, "through the pipe\n");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}
#endif

// Where a new file can't take the old one's place, a whole copy of the old text stands beside it
// while the new one is written in place, and goes once the new text is whole.
TEST(Replacement, InPlaceTheOldTextIsCopiedBesideUntilTheNewOneIsWhole)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\nlines\n");
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str(), inPlaceFacts(dir + "a.c")));
    ASSERT_TRUE(put(out, "new\n"));
    std::fflush(out.stream);
    // The copy must be complete while the destination already holds the new text: from here until
    // the finish it is the only place with the old lines.
    const std::string copy = onlyOtherName(dir, "a.c");
    EXPECT_EQ(copy.rfind("a.c.quillet-old-", 0), 0U) << copy;
    EXPECT_EQ(copy.size(), std::string("a.c.quillet-old-XXXXXX").size()) << copy;
    EXPECT_EQ(readText(dir + copy), "old\nlines\n");
    EXPECT_EQ(readText(dir + "a.c"), "new\n");

    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + "a.c"), "new\n");
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}

TEST(Replacement, InPlaceAFailedWriteGetsTheOldTextBack)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\nlines\n");
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str(), inPlaceFacts(dir + "a.c")));
    // Much longer than the ten bytes of the old text, so getting that back also means cutting the
    // file to its old length.
    ASSERT_TRUE(put(out, std::string(100000, 'x')));
    errno = EFBIG;  // as the failed write left it
    EXPECT_FALSE(finishReplacement(out, false));
    // Copying the old text back involves further file calls, and none of them may hide the reason
    // of the first failure.
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(readText(dir + "a.c"), "old\nlines\n");
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}

// Two stamps differ when any part of them does: the file, its size, or either time to the
// nanosecond.
TEST(FileStamps, AnyPartTellsAnotherVersion)
{
    const FileStamp base{1, 2, 3, 4, 5, 6, 7, false, true};
    const auto with = [&](auto change) {
        FileStamp stamp = base;
        change(stamp);
        return stamp;
    };
    const FileStamp others[] = {
        with([](FileStamp& s) { s.device = 9; }),
        with([](FileStamp& s) { s.file = 9; }),
        with([](FileStamp& s) { s.size = 9; }),
        with([](FileStamp& s) { s.modifiedSeconds = 9; }),
        with([](FileStamp& s) { s.modifiedNanoseconds = 9; }),
        with([](FileStamp& s) { s.changedSeconds = 9; }),
        with([](FileStamp& s) { s.changedNanoseconds = 9; }),
    };
    EXPECT_TRUE(isSameStamp(base, base));
    EXPECT_TRUE(isSameStamp(base, with([](FileStamp& s) { s.readOnly = true; })));
    for (const FileStamp& other : others) {
        EXPECT_FALSE(isSameStamp(base, other)) << &other - others;
        EXPECT_FALSE(isSameStamp(other, base)) << &other - others;
    }
}

// In place, the stamp is looked at once the file is open and before its text is cut: the file's
// own write never counts as another's change, and another's change leaves it whole.
TEST(Replacement, InPlaceTheStampIsLookedAtBeforeTheTextIsCut)
{
    for (const bool editedMeanwhile : {false, true}) {
        const std::string dir = scratchDir();
        const std::string path = dir + "a.c";
        writeBytes(path, "old\n");
        FileStamp stamp{};
        ASSERT_TRUE(stampFile(path.c_str(), stamp));
        if (editedMeanwhile)
            writeBytes(path, "other\n");
        Replacement out;
        errno = 0;
        const bool begun = beginBinaryReplacement(out, path.c_str(), inPlaceFacts(path), &stamp);
        EXPECT_EQ(begun, !editedMeanwhile) << std::strerror(errno);
        EXPECT_EQ(out.changed, editedMeanwhile);
        if (begun) {
            ASSERT_TRUE(put(out, "new\n"));
            EXPECT_TRUE(finishReplacement(out, true)) << std::strerror(errno);
        }
        EXPECT_EQ(readText(path), editedMeanwhile ? "other\n" : "new\n");
        EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
    }
}

// Paths are UTF-8 on every platform: a name outside any one code page is read and replaced.
TEST(Replacement, ANameOutsideASCIIIsReadAndReplaced)
{
    const std::string dir = scratchDir();
    const std::string name = "\xe6\x97\xa5\xe6\x9c\xac-\xc3\xa9.c";  // "日本-é.c"
    // Built from UTF-8 explicitly, because a path made from a plain string on Windows is read in
    // the active code page. The test thus reaches the file by a way of its own, apart from the
    // functions it checks.
    const std::filesystem::path native =
        std::filesystem::path(dir) / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::ofstream(native, std::ios::binary) << "old\n";
    FILE* source = openSourceStream((dir + name).c_str(), "r");
    ASSERT_NE(source, nullptr);
    // Zero-filled and larger than the four bytes expected, so it can be turned into a string
    // without adding a terminator.
    char got[8] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, source), 4U);
    std::fclose(source);
    EXPECT_EQ(std::string(got), "old\n");

    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + name).c_str()));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    std::ifstream in(native);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\n");
    // If the name had been misread, the new text would have gone to another file; the name in the
    // directory is compared in its native form.
    EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), native.filename());
}

#ifndef _WIN32
// Each link is read in the directory that holds it: "../" goes up from there.
TEST(Replacement, ALinkChainIsFollowedFromEachLinksOwnDirectory)
{
    const std::string dir = scratchDir();
    std::filesystem::create_directories(dir + "x");
    std::filesystem::create_directories(dir + "y/z");
    writeBytes(dir + "y/z/real.c", "old\n");
    // From x, "../y/hop.c" leads to y/hop.c; from y, "z/real.c" leads to y/z/real.c. Reading the
    // second link from the first one's directory would give x/z/real.c, which does not exist.
    ASSERT_EQ(symlink("../y/hop.c", (dir + "x/a.c").c_str()), 0);
    ASSERT_EQ(symlink("z/real.c", (dir + "y/hop.c").c_str()), 0);
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "x/a.c").c_str()));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + "y/z/real.c"), "new\n");
    // The new file takes the name at the end of the chain. Putting it in place of a link would cut
    // the chain and leave real.c with the old text.
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "x/a.c"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "y/hop.c"));
    EXPECT_EQ(listNames(dir + "y/z"), std::set<std::string>{"real.c"});
}

TEST(Replacement, ADanglingLinkGetsItsFileWhereItPoints)
{
    const std::string dir = scratchDir();
    std::filesystem::create_directories(dir + "sub");
    ASSERT_EQ(symlink("sub/t.c", (dir + "a.c").c_str()), 0);
    const DestFacts facts = lookAtDestination((dir + "a.c").c_str());
    // The facts describe the place the link points to, so the kind is absent although the link
    // itself exists.
    EXPECT_EQ(facts.kind, DestKind::absent);
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str(), facts));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + "sub/t.c"), "new\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "a.c"));
}

TEST(Replacement, ALoopOfLinksIsRefusedAsTheKernelRefusesIt)
{
    const std::string dir = scratchDir();
    ASSERT_EQ(symlink("b.c", (dir + "a.c").c_str()), 0);
    ASSERT_EQ(symlink("a.c", (dir + "b.c").c_str()), 0);
    // Cleared so that the number checked below must come from following the links.
    errno = 0;
    const DestFacts facts = lookAtDestination((dir + "a.c").c_str());
    EXPECT_EQ(facts.kind, DestKind::refused);
    EXPECT_EQ(errno, ELOOP);
    Replacement out;
    // Facts that say refused stop the replacement at its start, with no temporary file made.
    EXPECT_FALSE(beginReplacement(out, (dir + "a.c").c_str(), facts));
    EXPECT_EQ(listNames(dir), (std::set<std::string>{"a.c", "b.c"}));
}

// The other-name refusal asks whether the source is the file the link names.
TEST(Replacement, TheFactsIdentifyTheFileALinkNames)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "real.c", "old\n");
    // Has the same content as real.c, so a comparison of contents would wrongly take the two for
    // one file.
    writeBytes(dir + "other.c", "old\n");
    ASSERT_EQ(symlink("real.c", (dir + "a.c").c_str()), 0);
    const DestFacts facts = lookAtDestination((dir + "a.c").c_str());
    EXPECT_TRUE(isSameFileAs((dir + "real.c").c_str(), facts));
    EXPECT_FALSE(isSameFileAs((dir + "other.c").c_str(), facts));
}

// Interrupted while the text is written, the run leaves no temporary file and ends by the signal.
TEST(Replacement, AnInterruptRemovesTheTemporaryFile)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Replacement out;
            if (beginReplacement(out, (dir + "a.c").c_str()) && put(out, "new\n"))
                std::raise(signal);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"}) << signal;
        EXPECT_EQ(readText(dir + "a.c"), "old\n");
    }
}
#endif

#ifndef _WIN32
// A signal that comes between the cut of the old text in place and the end of the new one waits
// until the new text is whole: the run then ends by it, and leaves the file whole.
TEST(Replacement, InPlaceAnInterruptAfterTheCutWaitsForTheWholeText)
{
    const std::string dir = scratchDir();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        writeBytes(dir + "a.c", "old\n");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a run started with the signal at its default (the test's caller may ignore it).
            std::signal(signal, SIG_DFL);
            static int raised = 0;
            raised = signal;
            inPlaceCutSeam = [] { std::raise(raised); };
            Replacement out;
            if (beginReplacement(out, (dir + "a.c").c_str(), inPlaceFacts(dir + "a.c")) &&
                put(out, "new\n"))
                finishReplacement(out, true);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(readText(dir + "a.c"), "new\n") << signal;
        EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"}) << signal;
    }
}

// A signal that the run's caller blocks stays blocked after the in-place route held it back.
TEST(Replacement, InPlaceABlockedInterruptStaysBlocked)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        Replacement out;
        const bool done = beginReplacement(out, (dir + "a.c").c_str(), inPlaceFacts(dir + "a.c")) &&
                          put(out, "new\n") && finishReplacement(out, true);
        sigset_t now;
        sigprocmask(SIG_BLOCK, nullptr, &now);
        _exit(done && sigismember(&now, SIGTERM) == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readText(dir + "a.c"), "new\n");
}

// A signal that the run's caller ignores stays ignored: the replacement goes on to its end.
TEST(Replacement, AnIgnoredInterruptStaysIgnored)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGINT, SIG_IGN);
        Replacement out;
        const bool begun = beginReplacement(out, (dir + "a.c").c_str()) && put(out, "new\n");
        std::raise(SIGINT);
        _exit(begun && finishReplacement(out, true) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readText(dir + "a.c"), "new\n");
    EXPECT_EQ(listNames(dir), std::set<std::string>{"a.c"});
}
#endif

#if defined(__linux__)
namespace {

// An ACL in the form of the system's attributes: a header, then entries of a tag, permissions
// and an id, ordered by tag.
std::string aclAttribute(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    std::string value(4, '\0');
    value[0] = 2;  // the version
    for (const auto& [tag, perm, id] : entries) {
        const uint16_t tagAndPerm[2] = {static_cast<uint16_t>(tag), static_cast<uint16_t>(perm)};
        value.append(reinterpret_cast<const char*>(tagAndPerm), sizeof tagAndPerm);
        value.append(reinterpret_cast<const char*>(&id), sizeof id);
    }
    return value;
}

}  // namespace

// A directory's default ACL gives a new file an access ACL that lets another user read it; the
// replaced file had none, and has none after, with the same permission bits.
TEST(Replacement, AReplacedFileGetsNoACLFromTheDirectorysDefault)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    ASSERT_EQ(chmod((dir + "a.c").c_str(), 0640), 0);
    constexpr uint32_t kAll = 0xFFFFFFFF;
    const std::string acl = aclAttribute({{0x01, 6, kAll}, {0x02, 4, 65534}, {0x04, 4, kAll},
                                          {0x10, 4, kAll}, {0x20, 4, kAll}});
    if (setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str()));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + "a.c"), "new\n");
    EXPECT_EQ(getxattr((dir + "a.c").c_str(), "system.posix_acl_access", nullptr, 0), -1);
    struct stat st;
    ASSERT_EQ(stat((dir + "a.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// The flags a user may set (here: no dump) go with the file to its new text.
TEST(Replacement, AReplacedFileKeepsItsInodeFlags)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "old\n");
    const int old = open((dir + "a.c").c_str(), O_RDONLY);
    ASSERT_GE(old, 0);
    int flags = 0;
    const bool flagged = ioctl(old, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_NODUMP_FL, ioctl(old, FS_IOC_SETFLAGS, &flags) == 0);
    close(old);
    if (!flagged)
        GTEST_SKIP() << "no inode flags here: " << std::strerror(errno);
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, (dir + "a.c").c_str()));
    EXPECT_FALSE(out.tempPath.empty());
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(dir + "a.c"), "new\n");
    const int fd = open((dir + "a.c").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int now = 0;
    EXPECT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &now), 0);
    close(fd);
    EXPECT_NE(now & FS_NODUMP_FL, 0);
}

TEST(Replacement, AReplacedFileKeepsItsUserAttributes)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.c";
    writeBytes(path, "old\n");
    if (setxattr(path.c_str(), "user.tag", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, path.c_str()));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.tag", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
    EXPECT_EQ(readText(path), "new\n");
}
#endif

#ifdef _WIN32
// An existing destination is replaced by a new file that takes its attributes first.
TEST(Replacement, AReplacedFileKeepsItsHiddenAndSystemAttributes)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.c";
    writeBytes(path, "old\n");
    const std::wstring wide(path.begin(), path.end());
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_NE(SetFileAttributesW(wide.c_str(), kKept), 0);
    ASSERT_EQ(GetFileAttributesW(wide.c_str()) & kKept, kKept);
    Replacement out;
    ASSERT_TRUE(beginReplacement(out, path.c_str()));
    ASSERT_TRUE(put(out, "new\n"));
    EXPECT_TRUE(finishReplacement(out, true));
    EXPECT_EQ(readText(path), "new\n");
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & kKept, kKept);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

/*
 * Loads sources from a scratch directory into the shared record srcContext, writes their text to
 * the destination, grows the buffer and resets the record. Each step that may abort runs inside
 * runCapturing, whose report is compared with the pinned messages: the message and error number
 * are in its out, the system's text for that number in its err. Since srcContext outlives a test,
 * tests finish with unloadText so that the next one starts without their buffer. The write tests
 * first need a text in the record, from loadText or from a real load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "file_state.h"
#include "messages.h"
#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"
#include "text_layout.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

const std::string& kOpenFailed = pinned::kOpenSource;
const std::string& kCopyFailed = pinned::kCopySource;

#ifdef _WIN32
// The number and its text are separate constants because a report splits them: the number ends
// out, the text is the whole of err.
const std::string kDirectoryErrno = "ERRNO(13): ";
const std::string kDirectoryText = "Permission denied\n";
#else
const std::string kDirectoryErrno = "ERRNO(21): ";
const std::string kDirectoryText = "Is a directory\n";
#endif

// Loads the path as file #1 of a run.
AbortReport load(const std::string& path)
{
    // Tests that load several rows rely on this: a buffer left by the row before is dropped before
    // the next load. The file number is set after it, as the number that the expected reports
    // begin with.
    unloadText();
    srcContext.fileNumber = 1;
    // The record keeps this very pointer as srcPath, so a caller that looks at srcPath afterwards
    // must keep its string alive.
    return runCapturing([&] { readSrcFile(path.c_str()); });
}

// Takes no path: writeModFile works from the buffer and the destPath that the record already
// holds.
AbortReport write()
{
    return runCapturing(writeModFile);
}

}  // namespace

TEST(ReadSrcFile, LoadsTheWholeFileIntoADoubledZeroFilledBuffer)
{
    const std::string path = scratchDir() + "a.cpp";
    const std::string content = "int x;\n\tint y;\n";
    writeBytes(path, content);
    unloadText();
    // Any number but load()'s 1 would do here: the check at the end shows that the loader leaves
    // the caller's number in place.
    srcContext.fileNumber = 4;
    const AbortReport report = runCapturing([&] { readSrcFile(path.c_str()); });
    ASSERT_FALSE(report.aborted) << report.out;
    EXPECT_EQ(report.out, "");

    // Compares addresses, not characters: the path is kept by pointer and not copied.
    EXPECT_EQ(srcContext.srcPath, path.c_str());
    EXPECT_EQ(std::string(srcContext.destPath), path.substr(0, path.size() - 3) + "c");
    // 7 bytes for the first line and 8 for the second, with its tab, make 15; the buffer has twice
    // that, 30, and its upper half must be zero.
    EXPECT_EQ(srcContext.srcSize, 15);
    EXPECT_EQ(srcContext.bufferSize, 30);
    ASSERT_NE(srcContext.buffer, nullptr);
    EXPECT_EQ(std::string(srcContext.buffer, 15), content);
    EXPECT_EQ(std::string(srcContext.buffer + 15, 15), std::string(15, '\0'));
    EXPECT_EQ(srcContext.cursor, srcContext.buffer);
    EXPECT_EQ(srcContext.langCons, LC_CODE);
    EXPECT_EQ(srcContext.consStart, nullptr);
    EXPECT_EQ(srcContext.consEnd, nullptr);
    EXPECT_EQ(srcContext.fileNumber, 4);
    unloadText();
}

TEST(ReadSrcFile, ReadsANulByteAndWhatFollowsIt)
{
    const std::string path = scratchDir() + "n.cpp";
    // The explicit length is needed: built from the literal alone, the string would end at the
    // NUL, after 2 bytes.
    writeBytes(path, std::string("a;\0b;\n", 6));
    const AbortReport report = load(path);
    ASSERT_FALSE(report.aborted) << report.out;
    EXPECT_EQ(srcContext.srcSize, 6);
    // Byte 7 is the first one past the text; it lies within the doubled size of 12 and must be
    // zero.
    EXPECT_EQ(std::string(srcContext.buffer, 7), std::string("a;\0b;\n\0", 7));
    unloadText();
}

// The last dot of the whole path counts, even one in a directory's name: "src.old/main" is cut
// after "src." and gives "src.c", losing "/main". A path that ends in its dot, "x.", just gains
// the c.
TEST(ReadSrcFile, DestinationIsThePathCutAfterItsLastDotWithC)
{
    const std::string dir = scratchDir();
    const struct {
        const char* path;
        const char* dest;
    } rows[] = {
        {"a.cpp", "a.c"},         {"a.b.cpp", "a.b.c"}, {"x.", "x.c"},
        {"a.c", "a.c"},           {"a.h", "a.c"},       {".cpp", ".c"},
        {"src.old/main", "src.c"}, {"-a.cpp", "-a.c"},  {"s.d/f.cc", "s.d/f.c"},
    };
    for (const auto& row : rows) {
        // No such file: the destination is set before the source is opened.
        const AbortReport report = load(dir + row.path);
        EXPECT_EQ(report.out, pathReport(1, dir + row.path, kOpenFailed) + "ERRNO(2): ") << row.path;
        // destPath is an array inside the record, so it can still be read here, after the
        // temporary path given to load() is gone.
        EXPECT_EQ(std::string(srcContext.destPath), dir + row.dest) << row.path;
    }
    unloadText();
}

TEST(ReadSrcFile, RefusesPathsBeforeOpeningThem)
{
    // The limit is 259 characters for both paths. 256 + 4 = 260 is one too many for a source;
    // "d/", 256 and a dot make 259, which passes as a source, but the appended c makes its
    // destination 260.
    const std::string& noDot = pinned::kNoDot;
    const struct {
        std::string path;
        std::string message;
    } rows[] = {
        {"", noDot},
        {"main", noDot},
        {"-v", noDot},
        {"src/main", noDot},
        {std::string(256, 'x') + ".cpp",
         pinned::filled(pinned::kSourcePathTooLong, 260)},
        {std::string(400, 'x') + ".c",
         pinned::filled(pinned::kSourcePathTooLong, 402)},
        {"d/" + std::string(256, 'x') + ".",
         pinned::filled(pinned::kDestPathTooLong, 260)},
    };
    for (const auto& row : rows) {
        const AbortReport report = load(row.path);
        EXPECT_TRUE(report.aborted) << row.path;
        EXPECT_EQ(report.out, pathReport(1, row.path, row.message)) << row.path;
        EXPECT_EQ(report.err, "") << row.path;
        // The path is in the record even when it is refused, since it is set before the checks.
        EXPECT_EQ(srcContext.srcPath, row.path.c_str()) << row.path;
    }
    unloadText();
}

TEST(ReadSrcFile, AcceptsTheLongestPaths)
{
    // Both get past the length checks to the open, and fail there: no such directory.
    const std::string rows[] = {
        "none/" + std::string(250, 'x') + ".cpp",  // 259 characters
        "none/" + std::string(252, 'x') + ".",     // 258, and 259 with the c appended
    };
    for (const std::string& path : rows) {
        const AbortReport report = load(path);
        EXPECT_EQ(report.out, pathReport(1, path, kOpenFailed) + "ERRNO(2): ") << path.size();
        // The path of 259 loses "cpp" and gains "c", which leaves 257; the one of 258 ends in its
        // dot and grows to 259, the longest destination allowed.
        EXPECT_EQ(std::strlen(srcContext.destPath), path.size() == 258 ? 259U : 257U);
    }
    unloadText();
}

TEST(ReadSrcFile, MissingFileReportsTheErrorNumber)
{
    const std::string path = scratchDir() + "gone.cpp";
    const AbortReport report = load(path);
    EXPECT_EQ(report.out, pathReport(1, path, kOpenFailed) + "ERRNO(2): ");
    EXPECT_EQ(report.err, "No such file or directory\n");
    // A failed open must leave no buffer behind.
    EXPECT_EQ(srcContext.buffer, nullptr);
    unloadText();
}

TEST(ReadSrcFile, DirectoryIsNotOpened)
{
    const std::string path = scratchDir() + "d.cpp";
    // The name has a dot and an extension, so the path checks pass and the refusal comes from the
    // open.
    std::filesystem::create_directory(path);
    const AbortReport report = load(path);
    EXPECT_EQ(report.out, pathReport(1, path, kOpenFailed) + kDirectoryErrno);
    EXPECT_EQ(report.err, kDirectoryText);
    unloadText();
}

TEST(ReadSrcFile, EmptyFileAsksForNoBytes)
{
    const std::string path = scratchDir() + "e.cpp";
    writeBytes(path, "");
    const AbortReport report = load(path);
    // Twice a size of 0 is a request for 0 bytes, which is reported as missing buffer memory with
    // the number 0 and without an error number.
    EXPECT_EQ(report.out,
              pathReport(1, path, pinned::filled(pinned::kNoBufferMemory, 0)));
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(srcContext.buffer, nullptr);
    unloadText();
}

TEST(ReadSrcFile, RefusesASourceWhoseDoubledSizeOverflowsBeforeAllocating)
{
    const std::string path = scratchDir() + "big.cpp";
    writeBytes(path, "");
    // 1073741824 doubled is 2147483648, one more than a signed 32-bit size holds; 1073741823, the
    // limit in the message, doubles to 2147483646 and fits.
    std::filesystem::resize_file(path, 1073741824);  // sparse: nothing is written
    const AbortReport report = load(path);
    EXPECT_EQ(report.out,
              pathReport(1, path,
                         pinned::filled(pinned::kTooLarge, std::string("1073741824"), 1073741823)));
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(srcContext.buffer, nullptr);
    // The abandoned stream still holds the file open: Windows keeps it then.
    std::error_code ignored;
    // The overload with an error code does not throw, so a removal that the system refuses does
    // not fail the test.
    std::filesystem::remove(path, ignored);
    unloadText();
}

#ifndef _WIN32
TEST(ReadSrcFile, StreamThatCannotSeekReportsTheErrorNumber)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The read end stays open until the load is over, because the path names it by its descriptor
    // number. A pipe has no position, so the search for the file's end fails with ESPIPE, 29.
    close(ends[1]);
    // The dot makes a path that the loader takes; it names the pipe's read end.
    const std::string path = "/proc/self/fd/./" + std::to_string(ends[0]);
    const AbortReport report = load(path);
    close(ends[0]);
    EXPECT_EQ(report.out,
              pathReport(1, path, pinned::kFindEnd) +
                  "ERRNO(29): ");
    EXPECT_EQ(report.err, "Illegal seek\n");
    unloadText();
}

TEST(ReadSrcFile, ShortReadIsRefusedWithTheCursorOnLineOne)
{
    // Attribute files report a size of a page and hold a few bytes.
    const std::string path = "/sys/devices/system/cpu/./online";
    // Not every system offers this file, so its absence skips the test.
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is missing";
    const AbortReport report = load(path);
    // Unlike the failures to open, this report has a line number, which is taken from the cursor.
    EXPECT_EQ(report.out, fileReport(1, path, 1, kCopyFailed));
    EXPECT_EQ(report.err, "");
    unloadText();
}
#endif

TEST(WriteModFile, WritesTheTextUpToItsNul)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "w.cpp";
    // The old destination is longer than the 15 bytes to be written, so any of its content that
    // survived would show up in the comparison.
    writeBytes(dir + "w.c", std::string(100, 'o'));
    // 15 bytes of text, the NUL and 5 bytes of "junk" with its line feed make the 21; the view
    // needs the length to reach past the NUL.
    loadText(std::string_view("int x;\n/* y */\n\0junk\n", 21), path.c_str());
    const AbortReport report = write();
    EXPECT_FALSE(report.aborted) << report.out;
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(readText(dir + "w.c"), "int x;\n/* y */\n");
    unloadText();
}

TEST(WriteModFile, SourceEndingInCIsReplacedByItsText)
{
    const std::string path = scratchDir() + "a.c";
    writeBytes(path, "int x;\n");
    ASSERT_FALSE(load(path).aborted);
    // The 11 bytes are 10 of text and the NUL, and fit in the 14 of the doubled buffer. srcSize
    // still says 7, so the full text in the file shows that the write goes by the NUL and not by
    // srcSize.
    std::memcpy(srcContext.buffer, "int y;\nz;\n", 11);
    const AbortReport report = write();
    EXPECT_FALSE(report.aborted) << report.out;
    EXPECT_EQ(readText(path), "int y;\nz;\n");
    unloadText();
}

TEST(WriteModFile, MissingDirectoryIsReportedWithTheDestination)
{
    const std::string path = scratchDir() + "none/w.cpp";
    const std::string dest = path.substr(0, path.size() - 3) + "c";
    // loadText fills the record without reading the path, so the source need not exist; the
    // missing directory first matters when the destination is opened.
    loadText("int x;\n", path.c_str(), 2);
    const AbortReport report = write();
    EXPECT_EQ(report.out,
              fileReport(2, path, 1, pinned::filled(pinned::kOpenDest, dest)) +
                  "ERRNO(2): ");
    EXPECT_EQ(report.err, "No such file or directory\n");
    unloadText();
}

TEST(WriteModFile, DestinationThatIsADirectoryIsNotOpened)
{
    const std::string dir = scratchDir();
    std::filesystem::create_directory(dir + "a.c");
    const std::string path = dir + "a.cpp";
    loadText("int x;\n", path.c_str());
    const AbortReport report = write();
    EXPECT_EQ(report.out,
              fileReport(1, path, 1, pinned::filled(pinned::kOpenDest, dir + "a.c")) +
                  kDirectoryErrno);
    EXPECT_EQ(report.err, kDirectoryText);
    unloadText();
}

#ifndef _WIN32
TEST(WriteModFile, FailedWriteIsFoundAtTheWriteOrAtTheClose)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "f.cpp";
    // The device can be opened but fails writes with ENOSPC, 28, so the failure comes after a
    // successful open. Both sizes must give the same report.
    std::filesystem::create_symlink("/dev/full", dir + "f.c");
    // A short text stays in the stream's buffer until the close; a long one does not.
    for (const size_t size : {7UL, 100000UL}) {
        const std::string text = std::string(size - 1, 'x') + "\n";
        loadText(text, path.c_str());
        const AbortReport report = write();
        EXPECT_EQ(report.out,
                  fileReport(1, path, 1, pinned::filled(pinned::kWriteDest, dir + "f.c")) +
                      "ERRNO(28): ")
            << size;
        EXPECT_EQ(report.err, "No space left on device\n") << size;
    }
    unloadText();
}
#endif

TEST(GrowBuffer, RoomEnoughLeavesTheBufferAlone)
{
    loadText("int x;\n");
    char* const before = srcContext.buffer;
    // 7 bytes of text have a buffer of 14, so this asks for exactly the room there is: the edge at
    // which nothing may move.
    growBuffer(14, "m(): no room.");
    EXPECT_EQ(srcContext.buffer, before);
    EXPECT_EQ(srcContext.bufferSize, 14);
    unloadText();
}

TEST(GrowBuffer, KeepsTheTextZeroFillsTheNewRoomAndMovesEveryPointer)
{
    // On the heap, from the heap to huge pages, and within huge pages.
    const struct {
        int32_t capacity;
        int32_t grown;
    } rows[] = {{22, 100000}, {22, 6 << 20}, {5 << 20, 13 << 20}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.capacity) + " to " + std::to_string(row.grown));
        layOutText("ab /* c */\n", "t.cpp", 1, row.capacity);
        const auto last = static_cast<size_t>(row.capacity - 1);
        srcContext.cursor = srcContext.buffer + 5;
        srcContext.consStart = srcContext.buffer + 3;
        // A null pointer has no offset in the text and must stay null when the others are moved.
        srcContext.consEnd = nullptr;
        // This byte lies beyond the text and its NUL, so it survives only if the growth keeps the
        // whole old room and not just the text.
        srcContext.buffer[last] = 'z';  // the old room's last byte is kept as it was
        growBuffer(row.grown, "m(): no room.");
        EXPECT_EQ(srcContext.bufferSize, row.grown);
        EXPECT_EQ(bufferText(), "ab /* c */\n");
        EXPECT_EQ(srcContext.buffer[last], 'z');
        // For 22 to 100000, last is 21 and 99978 new bytes must be zero.
        const auto rest = static_cast<size_t>(row.grown) - last - 1;
        EXPECT_EQ(std::string(srcContext.buffer + last + 1, rest), std::string(rest, '\0'));
        // The buffer may have a new address, so the pointers are checked by their offsets from the
        // present one.
        EXPECT_EQ(srcContext.cursor, srcContext.buffer + 5);
        EXPECT_EQ(srcContext.consStart, srcContext.buffer + 3);
        EXPECT_EQ(srcContext.consEnd, nullptr);
        unloadText();
    }
}

TEST(GrowBuffer, RefusesMoreThanA32BitSize)
{
    loadText("a;\nb;\n");
    srcContext.cursor = srcContext.buffer + 4;
    const AbortReport report =
        runCapturing([] { growBuffer(int64_t{INT32_MAX} + 1, "convertLineComments(): no room."); });
    EXPECT_EQ(report.out, fileReport(1, "t.cpp", 2, "convertLineComments(): no room."));
    // A refusal leaves the size as it was, twice the 6 bytes of text.
    EXPECT_EQ(srcContext.bufferSize, 12);
    unloadText();
}

namespace {

// Counts over the whole program, since the room below is registered for every test; a test must
// compare with the count it began with.
int roomResets = 0;

// A room's state of the file, as the rooms above the record register theirs.
const FileStateEntry countedRoom{[] { ++roomResets; }};

}  // namespace

// Between files the record is all zero, and every room has reset its state once: a finding of
// the file before, made at its text's version, is stale for the next even at the same size.
TEST(ResetSrcContext, EmptiesTheRecordAndResetsEveryRoomOnce)
{
    loadText("int x;\n", "a.cpp", 3);
    const uint64_t loaded = textVersion();
    const int before = roomResets;
    resetSrcContext();
    EXPECT_EQ(roomResets, before + 1);
    const SrcContext& record = srcContext;
    EXPECT_EQ(record.buffer, nullptr);
    EXPECT_EQ(record.cursor, nullptr);
    EXPECT_EQ(record.consStart, nullptr);
    EXPECT_EQ(record.consEnd, nullptr);
    EXPECT_EQ(record.srcPath, nullptr);
    EXPECT_EQ(record.bufferSize, 0);
    EXPECT_EQ(record.srcSize, 0);
    EXPECT_EQ(record.fileNumber, 0);
    EXPECT_EQ(record.langCons, LC_CODE);
    // Compares the whole array, so that leftovers of an old path behind a leading NUL would be
    // found as well.
    EXPECT_EQ(std::string(record.destPath, sizeof record.destPath),
              std::string(sizeof record.destPath, '\0'));
    // Size, path and number are the same as in the first load, so the version alone can tell the
    // two texts apart.
    loadText("int y;\n", "a.cpp", 3);
    EXPECT_NE(textVersion(), loaded);
    unloadText();
}

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "file_calls.h"
#include "fix_mode.h"
#include "mend.h"
#include "test_support.h"

namespace {

std::string mendOf(const std::string& text, int tabWidth = 8)
{
    loadText(text);
    bool changed = false;
    std::string whyNot;
    const bool mendable = mendText(tabWidth, changed, whyNot);
    const std::string mended = bufferText();
    unloadText();
    if (changed != (mended != text))
        return "the mend says it changed the text when it did not, or not when it did";
    return mendable ? mended : "not mended: " + whyNot;
}

// Puts the file's modification time back to what it was when this was made, to the nanosecond
// (on Windows to the 100 ns that the system keeps, which its C runtime would cut to seconds).
class ModificationTime {
public:
    explicit ModificationTime(const std::string& path) : path_(path)
    {
#ifdef _WIN32
        const HANDLE file = open();
        GetFileTime(file, nullptr, nullptr, &time_);
        CloseHandle(file);
#else
        struct stat st {};
        stat(path.c_str(), &st);
        time_ = st.st_mtim;
#endif
    }

    void putBack() const
    {
#ifdef _WIN32
        const HANDLE file = open();
        SetFileTime(file, nullptr, nullptr, &time_);
        CloseHandle(file);
#else
        const timespec times[2] = {{0, UTIME_OMIT}, time_};
        utimensat(AT_FDCWD, path_.c_str(), times, 0);
#endif
    }

private:
#ifdef _WIN32
    HANDLE open() const
    {
        return CreateFileA(path_.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    FILETIME time_{};
#else
    timespec time_{};
#endif
    std::string path_;
};

size_t countNames(const std::string& dir)
{
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        static_cast<void>(entry);
        ++names;
    }
    return names;
}

}  // namespace

TEST(Mend, MendsBlanksAndLineEndsOutsideLiteralsOnly)
{
    const struct {
        const char* text;
        int tabWidth;
        const char* mended;
    } cases[] = {
        {"x;  \n", 8, "x;\n"},
        {"a  =  \"b  c\";\n", 8, "a = \"b  c\";\n"},
        {"/*  a  */\n", 8, "/* a */\n"},
        {"          x;\n", 8, "\t x;\n"},
        {"          x;\n", 4, "\t\t x;\n"},
        {"\t x;\n", 8, "\t x;\n"},
        {"x;\r\n\r\n", 8, "x;\n\n"},
        {"x; // a\\  \n", 8, "x; // a\\ \n"},
        {"c('a')  \nd = 'b'  \n", 8, "c('a')\nd = 'b' \n"},
        {"#include  <a  b>\n", 8, "#include <a  b>\n"},
        {"x  ", 8, "x "},
        {"\xEF\xBB\xBF\xEF\xBB\xBF  x;\n\x1a", 8, " x;\n"},
        {"x;\n\x1a\x1a", 8, "x;\n\x1a\x1a"},
        {"s = \"a\nb\";  \n", 8, "not mended: the literal at line 1, column 5 holds a line feed"},
        {"n = 1'000'000;  \n", 8,
         "not mended: the single-quoted literal at line 1, column 6 opens right after a letter, "
         "digit or underscore"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mendOf(c.text, c.tabWidth), c.mended) << c.text;
        const std::string once = mendOf(c.text, c.tabWidth);
        if (once.rfind("not mended", 0) != 0) {
            EXPECT_EQ(mendOf(once, c.tabWidth), once) << "mended twice: " << c.text;
        }
    }
}

TEST(FixWriteBack, AnUnchangedSourceTakesTheMendedBytesAsTheyAre)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.cpp";
    writeBytes(path, "x;  \r\n");
    FileStamp stamp{};
    ASSERT_TRUE(stampFile(path.c_str(), stamp));
    std::string why;
    ASSERT_TRUE(writeMendedBack(path.c_str(), stamp, "x;\ny;\n", why)) << why;
    EXPECT_EQ(readText(path), "x;\ny;\n");
    EXPECT_EQ(countNames(dir), 1U);
}

TEST(FixWriteBack, ASourceChangedAfterItWasReadIsLeftAsItIs)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.cpp";
    writeBytes(path, "x;  \n");
    FileStamp stamp{};
    ASSERT_TRUE(stampFile(path.c_str(), stamp));
    // Another program writes it after the read: the same size, another text and time.
    writeBytes(path, "yy;\n\n");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(2));
    std::string why;
    EXPECT_FALSE(writeMendedBack(path.c_str(), stamp, "x;\n", why));
    EXPECT_EQ(why, "the file changed after it was read; it is left as it is");
    EXPECT_EQ(readText(path), "yy;\n\n");
    EXPECT_EQ(countNames(dir), 1U);
}

TEST(FixWriteBack, ASourcePutInPlaceOfTheOneReadIsLeftAsItIs)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.cpp";
    writeBytes(path, "x;  \n");
    FileStamp stamp{};
    ASSERT_TRUE(stampFile(path.c_str(), stamp));
    writeBytes(dir + "b.cpp", "x;  \n");
    std::filesystem::last_write_time(dir + "b.cpp", std::filesystem::last_write_time(path));
    std::filesystem::rename(dir + "b.cpp", path);
    std::string why;
    EXPECT_FALSE(writeMendedBack(path.c_str(), stamp, "x;\n", why));
    EXPECT_EQ(readText(path), "x;  \n");
    EXPECT_EQ(countNames(dir), 1U);
}

// An edit of the same size whose modification time is put back (cp -p, touch -r, rsync -t) still
// moves the change time, which the stamp holds.
TEST(FixWriteBack, AnEditWhoseModificationTimeIsPutBackIsLeftAsItIs)
{
    const std::string dir = scratchDir();
    const std::string path = dir + "a.cpp";
    writeBytes(path, "x;  \n");
    FileStamp stamp{};
    ASSERT_TRUE(stampFile(path.c_str(), stamp));
    const ModificationTime modified(path);
    FileStamp edited{};
    // Where the file system's clock is coarse, the edit is made again until its time has moved.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        writeBytes(path, "y;  \n");
        modified.putBack();
        ASSERT_TRUE(stampFile(path.c_str(), edited));
        if (edited.changedSeconds != stamp.changedSeconds ||
            edited.changedNanoseconds != stamp.changedNanoseconds)
            break;
    }
    ASSERT_EQ(edited.modifiedNanoseconds, stamp.modifiedNanoseconds);
    ASSERT_EQ(edited.size, stamp.size);
    std::string why;
    EXPECT_FALSE(writeMendedBack(path.c_str(), stamp, "x;\n", why));
    EXPECT_EQ(why, "the file changed after it was read; it is left as it is");
    EXPECT_EQ(readText(path), "y;  \n");
    EXPECT_EQ(countNames(dir), 1U);
}

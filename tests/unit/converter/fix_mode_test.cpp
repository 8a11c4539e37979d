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
#include "messages.h"
#include "test_support.h"

namespace {

// The mended text, then the note of a place left as it is in brackets, if any.
std::string mendOf(const std::string& text, int tabWidth = 8)
{
    loadText(text);
    bool changed = false;
    std::string whyNot;
    std::string left;
    const bool mendable = mendText(tabWidth, changed, whyNot, left);
    const std::string mended = bufferText();
    unloadText();
    if (changed != (mended != text))
        return "the mend says it changed the text when it did not, or not when it did";
    if (!mendable)
        return "not mended: " + whyNot;
    return left.empty() ? mended : mended + " [" + left + "]";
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
    const std::string& compilers = pinned::kLeftForCompilers;
    const std::string& languages = pinned::kLeftForLanguages;
    const std::string& trigraphs = pinned::kLeftForTrigraphs;
    const auto left = [](const std::string& text, int line, const std::string& cause) {
        return text + " [" + pinned::filled(pinned::kPartlyMended, line, cause) + "]";
    };
    const struct {
        std::string text;
        int tabWidth;
        std::string mended;
    } cases[] = {
        {"x;  \n", 8, "x;\n"},
        {"a  =  \"b  c\";\n", 8, "a = \"b  c\";\n"},
        {"/*  a  */\n", 8, "/* a */\n"},
        {"          x;\n", 8, "\t x;\n"},
        {"          x;\n", 4, "\t\t x;\n"},
        {"\t x;\n", 8, "\t x;\n"},
        // Tabs reach the next stop, whatever stands before them on the line.
        {"\t   \t  x;\n", 4, "\t\t x;\n"},
        {"  \t      x;\n", 4, "\t\t x;\n"},
        {"  \t  \tx;\n", 8, "\t\tx;\n"},
        {"x;\r\n\r\n", 8, "x;\n\n"},
        // A backslash and blanks before a line end: some compilers splice there, and so the
        // blanks stay, as does a carriage return after a backslash, ??/ or another one.
        {"x; // a\\  \n", 8, "x; // a\\  \n"},
        {"a \\  \r\nb;\n", 8, "a \\  \nb;\n"},
        {"a  \\\r\nb;\n", 8, "a \\\r\nb;\n"},
        {"a ?" "?/\r\nb;\n", 8, "a ?" "?/\r\nb;\n"},
        {"#define A 1 \\\r\r\nint x;  \n", 8, "#define A 1 \\\r\r\nint x;\n"},
        {"x;  \r\r\n", 8, "x; \r\r\n"},
        {"x;\r  \r\n", 8, "x;\r \n"},
        {"c('a')  \nd = 'b'  \n", 8, "c('a')\nd = 'b' \n"},
        {"#include  <a  b>\n", 8, "#include <a  b>\n"},
        {"#include <a  /#include  <b>\n", 8, "#include <a  /#include  <b>\n"},
        {"x  ", 8, "x "},
        {"\xEF\xBB\xBF  x;\n\x1a", 8, " x;\n"},
        {"x;\n\x1a\x1a", 8, "x;\n\x1a\x1a"},
        {"n = 1'000'000;  \n", 8, "n = 1'000'000;\n"},
        {"r = R\"x(a  b)x\";  \n", 8, "r = R\"x(a  b)x\";\n"},
        // Where a compiler reads a literal that quillet's rules do not, or the compilers
        // read it in different ways, the place is left and the rest is mended.
        {"/* note *\\\n/ const char *s = \"a   b\"; /* end */\nint  y;\n", 8,
         left("/* note *\\\n/ const char *s = \"a   b\"; /* end */\nint y;\n", 2, compilers)},
        {"int  x; // note\rconst char *s = \"a   b\";\r", 8,
         left("int x; // note\rconst char *s = \"a   b\";\r", 1, compilers)},
        {"s = \"a\nb\";  \n", 8, left("s = \"a\nb\";  \n", 2, compilers)},
        {"%:include <a  b>\n", 8, left("%:include <a  b>\n", 1, compilers)},
        {"r = R\"(a \" b  c)\"\";\nint  y;\n", 8,
         left("r = R\"(a \" b  c)\"\";\nint y;\n", 1, languages)},
        {"int  a;\nn = 1'0;  c = 'a  b';\n", 8, left("int a;\nn = 1'0;  c = 'a  b';\n", 2, languages)},
        {"s = \"?" "?/\"  x\";  \n", 8, left("s = \"?" "?/\"  x\";  \n", 1, trigraphs)},
        {"/* *\\\n/ s = \"a\\ \n  b  c\"; /* */\n", 8,
         left("/* *\\\n/ s = \"a\\ \n  b  c\"; /* */\n", 3, pinned::kLeftForBlankSplices)},
        {"r = R\"(a\x1a", 8, left("r = R\"(a\x1a", 1, compilers)},
        {"r  = R\"(a\"\x1a", 8, left("r = R\"(a\"\x1a", 1, languages)},
        {"\xEF\xBB\xBF\xEF\xBB\xBF  x;\n\x1a", 8,
         left("\xEF\xBB\xBF\xEF\xBB\xBF x;\n", 1, pinned::kLeftForByteOrderMarks)},
    };
    for (const auto& c : cases) {
        const std::string once = mendOf(c.text, c.tabWidth);
        EXPECT_EQ(once, c.mended) << c.text;
        const std::string text = once.substr(0, once.find(" [partly mended"));
        EXPECT_EQ(mendOf(text, c.tabWidth).substr(0, text.size()), text) << "mended twice: " << c.text;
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

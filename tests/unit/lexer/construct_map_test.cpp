#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "buffer_cursor.h"
#include "command_line.h"
#include "messages.h"
#include "pipeline.h"
#include "src_context.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh empty directory, so that map paths are relative and every file is seen.
class ConstructMap : public testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("quillet-lcmap-") + info->name() + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }

    void TearDown() override
    {
        unloadText();
        fs::current_path(home);
        fs::remove_all(dir);
    }

    // Every file below the directory, relative to it, directories left out.
    static std::set<std::string> filesWritten()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (!entry.is_directory())
                names.insert(fs::relative(entry.path(), ".").generic_string());
        return names;
    }

    // Read in text mode, so that a platform's longer line ends come back as line feeds.
    static std::string readText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The map of the text as the dump writes it for t.cpp.
    static std::string mapOf(const std::string& text)
    {
        loadText(text, "t.cpp");
        const AbortReport report = runCapturing(debugLangCons);
        EXPECT_FALSE(report.aborted) << report.out;
        EXPECT_EQ(report.out, "");
        return readText("t_lc_map.txt");
    }

    fs::path home;
    fs::path dir;
};

std::string errnoLine(int number)
{
    return "ERRNO(" + std::to_string(number) + "): ";
}

}  // namespace

TEST_F(ConstructMap, NumbersEveryCharacterLineByLine)
{
    const struct {
        const char* text;
        const char* map;
    } rows[] = {
        {"ab\ncd", "1: 0 0 \n2: 0 0 "},
        {"ab\ncd\n", "1: 0 0 \n2: 0 0 \n3: "},
        {"", "1: "},
        {"\n\n", "1: \n2: \n3: "},
        {"x; // c\ny;\n", "1: 0 0 0 1 1 1 1 \n2: 0 0 \n3: "},
        {"/* a\n b */ \"s\";\n", "1: 2 2 2 2 \n2: 2 2 2 2 2 0 3 3 3 0 \n3: "},
        {"c = 'x';\n", "1: 0 0 0 0 4 4 4 0 \n2: "},
        {"\"a\nb\" x\n", "1: 3 3 \n2: 3 3 0 0 \n3: "},
        {"x = \"a//b\";\n", "1: 0 0 0 0 3 3 3 3 3 3 0 \n2: "},
        {"// a\n// b", "1: 1 1 1 1 \n2: 1 1 1 1 "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(mapOf(row.text), row.map) << "text: " << row.text;
}

TEST_F(ConstructMap, LeavesTheCursorOnTheNulWithTheLastState)
{
    const struct {
        const char* text;
        int32_t langCons;
        int consStart;  // offset, or -1 for none
        int consEnd;
    } rows[] = {
        {"// a\n// b", LC_LINE_COMMENT, 5, -1},
        {"x = 'y'", LC_SINGLE_QUOTED, 4, 6},
        {"x;\n", LC_CODE, -1, -1},
    };
    for (const auto& row : rows) {
        mapOf(row.text);
        const char* base = srcContext.buffer;
        auto at = [base](int offset) { return offset < 0 ? nullptr : base + offset; };
        EXPECT_EQ(srcContext.cursor, base + std::strlen(row.text)) << row.text;
        EXPECT_EQ(srcContext.langCons, row.langCons) << row.text;
        EXPECT_EQ(srcContext.consStart, at(row.consStart)) << row.text;
        EXPECT_EQ(srcContext.consEnd, at(row.consEnd)) << row.text;
        EXPECT_EQ(bufferText(), row.text);
    }
}

TEST_F(ConstructMap, NumbersManyLinesAcrossChunks)
{
    // Far more map than one output chunk, with line numbers of up to six digits.
    std::string text;
    std::string map = "1: ";
    for (int line = 1; line <= 120000; ++line) {
        text += line % 3 == 0 ? "'a'\n" : "ab\n";
        map += line % 3 == 0 ? "4 4 4 " : "0 0 ";
        map += '\n';
        map += std::to_string(line + 1);
        map += ": ";
    }
    // Compared from the first difference on: a whole-string diff of this size would take minutes.
    const std::string got = mapOf(text);
    const size_t at = static_cast<size_t>(std::mismatch(got.begin(), got.end(), map.begin(), map.end()).first -
                                          got.begin());
    EXPECT_EQ(got.substr(at, 40), map.substr(at, 40)) << "first difference at byte " << at;
}

TEST_F(ConstructMap, MapPathReplacesTheLastDotAndWhatFollows)
{
    const struct {
        const char* srcPath;
        const char* mapPath;
    } rows[] = {
        {"conv.cpp", "conv_lc_map.txt"},     {"lib.old/conv.cpp", "lib.old/conv_lc_map.txt"},
        {"a.b.c", "a.b_lc_map.txt"},         {"x.", "x_lc_map.txt"},
        {".x", "_lc_map.txt"},               {"src.old/main", "src_lc_map.txt"},
    };
    fs::create_directory("lib.old");
    fs::create_directory("src.old");
    for (const auto& row : rows) {
        loadText("a\n", row.srcPath);
        const AbortReport report = runCapturing(debugLangCons);
        EXPECT_FALSE(report.aborted) << report.out;
        EXPECT_EQ(filesWritten(), std::set<std::string>{row.mapPath}) << row.srcPath;
        EXPECT_EQ(readText(row.mapPath), "1: 0 \n2: ") << row.srcPath;
        fs::remove(row.mapPath);
    }
}

TEST_F(ConstructMap, NoBufferIsRefusedBeforeAnyFile)
{
    srcContext.fileNumber = 1;
    srcContext.srcPath = "t.cpp";
    const AbortReport report = runCapturing(debugLangCons);
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.out,
              "\nError while processing source file #1 (t.cpp).\n\ndebugLangCons(): the buffer is empty.\n");
    EXPECT_EQ(report.err, "");
    EXPECT_TRUE(filesWritten().empty());
}

TEST_F(ConstructMap, PathWithoutDotIsRefused)
{
    loadText("x\n", "main");
    const AbortReport report = runCapturing(debugLangCons);
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.out, fileReport(1, "main", 1, pinned::kMapNoDot));
    EXPECT_TRUE(filesWritten().empty());
}

TEST_F(ConstructMap, MissingDirectoryIsReportedWithTheMapPath)
{
    loadText("ab\ncd\n", "missing/t.cpp");
    const AbortReport report = runCapturing(debugLangCons);
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.out,
              fileReport(1, "missing/t.cpp", 1,
                         pinned::filled(pinned::kMapOpen, std::string("missing/t_lc_map.txt"))) +
                  errnoLine(ENOENT));
    EXPECT_EQ(report.err, std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_TRUE(filesWritten().empty());
}

TEST_F(ConstructMap, SecondCallReplacesTheFirstMap)
{
    EXPECT_EQ(mapOf("one;\ntwo;\n"), "1: 0 0 0 0 \n2: 0 0 0 0 \n3: ");
    loadText("x\n", "t.cpp");
    EXPECT_FALSE(runCapturing(debugLangCons).aborted);
    EXPECT_FALSE(runCapturing(debugLangCons).aborted);
    EXPECT_EQ(readText("t_lc_map.txt"), "1: 0 \n2: ");
    EXPECT_EQ(filesWritten(), std::set<std::string>{"t_lc_map.txt"});
}

TEST_F(ConstructMap, MapPathBeyondTheFieldIsRefused)
{
    // Names stay within a file system's component limit. The full paths pass Windows' MAX_PATH,
    // which the C streams take under Wine but std::filesystem does not: the map is read and
    // removed through the C library.
    const std::string folder(100, 'd');
    fs::create_directory(folder);
    const struct {
        size_t beforeDot;   // characters of the source path before its last dot
        const char* after;  // the dot and what follows it
        int mapChars;       // 0: the map is written
    } rows[] = {
        {248, ".cpp", 0},    // a map path of 259 characters just fits
        {249, ".c", 260},
        {257, ".c", 268},    // as long as a loaded source path gets, 259 characters
    };
    for (const auto& row : rows) {
        const std::string stem = folder + "/" + std::string(row.beforeDot - folder.size() - 1, 'f');
        const std::string srcPath = stem + row.after;
        const std::string mapPath = stem + "_lc_map.txt";
        loadText("a\n", srcPath.c_str());
        const AbortReport report = runCapturing(debugLangCons);
        if (row.mapChars == 0) {
            EXPECT_FALSE(report.aborted) << report.out;
            EXPECT_EQ(readText(mapPath), "1: 0 \n2: ");
            EXPECT_EQ(std::remove(mapPath.c_str()), 0);
        } else {
            EXPECT_TRUE(report.aborted);
            EXPECT_EQ(report.out,
                      fileReport(1, srcPath, 1,
                                 pinned::filled(pinned::kMapPathTooLong, row.mapChars)));
            EXPECT_NE(std::remove(mapPath.c_str()), 0);
        }
        EXPECT_TRUE(filesWritten().empty()) << row.beforeDot;
    }
}

TEST_F(ConstructMap, FailedWriteOrCloseIsReported)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full";
#else
    const struct {
        std::string text;
        int line;  // the cursor's line when the failure shows
    } rows[] = {
        {"ab\ncd\n", 3},                  // the map fits the stream's buffer: fails at the close
        {std::string(300000, 'x'), 1},    // fails at the first chunk written
    };
    fs::create_symlink("/dev/full", "t_lc_map.txt");
    for (const auto& row : rows) {
        loadText(row.text, "t.cpp");
        const AbortReport report = runCapturing(debugLangCons);
        EXPECT_TRUE(report.aborted);
        EXPECT_EQ(report.out,
                  fileReport(1, "t.cpp", row.line,
                             pinned::filled(pinned::kMapWrite, std::string("t_lc_map.txt"))) +
                      errnoLine(ENOSPC));
        EXPECT_EQ(report.err, std::string(std::strerror(ENOSPC)) + "\n");
    }
#endif
}

// quillet-lcmap's help and its manual name the number of every state of the cursor's
// table: a construct added there must be named in both.
TEST(ConstructMapDocs, HelpAndManualNameEveryState)
{
    testing::internal::CaptureStdout();
    printLcmapHelp();
    const std::string help = testing::internal::GetCapturedStdout();
    const size_t open = help.find("(0 code");
    ASSERT_NE(open, std::string::npos) << help;
    std::string list = help.substr(open, help.find(')', open) - open);
    std::replace(list.begin(), list.end(), '\n', ' ');
    for (size_t state = 1; state < kBcStates; ++state)
        EXPECT_NE(list.find(", " + std::to_string(state) + " "), std::string::npos)
            << "quillet-lcmap --help does not name state " << state << " in " << list;
    EXPECT_EQ(list.find(", " + std::to_string(kBcStates) + " "), std::string::npos) << list;
#if !defined(_WIN32)
    std::ifstream page(QUILLET_SOURCE_DIR "/man/quillet-lcmap.1.in");
    ASSERT_TRUE(page.good());
    const std::string manual{std::istreambuf_iterator<char>(page), {}};
    const std::string constructs = manual.substr(manual.find(".SH CONSTRUCTS"));
    for (size_t state = 0; state < kBcStates; ++state)
        EXPECT_NE(constructs.find(".TP\n.B " + std::to_string(state) + "\n"), std::string::npos)
            << "man/quillet-lcmap.1.in does not name state " << state << " under CONSTRUCTS";
#endif
}

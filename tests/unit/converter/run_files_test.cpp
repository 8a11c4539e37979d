#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "run_files.h"
#include "src_context.h"
#include "test_support.h"

namespace {

// The paths of a run, kept for the whole test as a run keeps its words.
struct GivenRun {
    std::vector<std::string> words;
    std::vector<char*> paths;

    explicit GivenRun(std::vector<std::string> given) : words(std::move(given))
    {
        for (std::string& word : words)
            paths.push_back(word.data());
        noteRunSources(paths.data(), static_cast<int>(paths.size()));
    }

    ~GivenRun()
    {
        forgetRunFiles();
        srcContext.fileNumber = 0;
    }
};

// The number of the run's file that the lookup found, 0 for none.
int32_t sourceAt(int32_t fileNumber, const std::string& path)
{
    srcContext.fileNumber = fileNumber;
    return otherRunSourceAt(path.c_str()).number;
}

int32_t writerOf(int32_t fileNumber, const std::string& path)
{
    srcContext.fileNumber = fileNumber;
    return earlierWriterOf(path.c_str()).number;
}

void noteWritten(int32_t fileNumber, const std::string& dest)
{
    srcContext.fileNumber = fileNumber;
    std::strcpy(srcContext.destPath, dest.c_str());
    noteDestinationWritten();
}

}  // namespace

TEST(RunFiles, AnotherSourceIsFoundByWhatItIsNotHowItIsSpelt)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "x.cpp", "x;\n");
    writeBytes(dir + "y.h", "y;\n");
    const GivenRun run({dir + "x.cpp", dir + "y.h", dir + "./y.h", dir + "x.cpp"});
    EXPECT_EQ(sourceAt(1, dir + "y.h"), 2);
    EXPECT_EQ(sourceAt(1, dir + "./y.h"), 2);
    EXPECT_EQ(sourceAt(3, dir + "x.cpp"), 1);
    // Its own source, under any spelling, is no other source.
    EXPECT_EQ(sourceAt(2, dir + "./y.h"), 0);
    EXPECT_EQ(sourceAt(4, dir + "x.cpp"), 0);
    EXPECT_EQ(sourceAt(1, dir + "x.c"), 0);
}

TEST(RunFiles, ASourceWhosePathNamesAnotherFileNowIsNoLongerFound)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.c", "a;\n");
    writeBytes(dir + "b.cpp", "b;\n");
    const GivenRun run({dir + "a.c", dir + "b.cpp"});
    // As a conversion into itself leaves it: the old file lives on under another name only.
    ASSERT_EQ(std::rename((dir + "a.c").c_str(), (dir + "old.c").c_str()), 0);
    writeBytes(dir + "a.c", "a; /* new */\n");
    EXPECT_EQ(sourceAt(2, dir + "old.c"), 0);
    EXPECT_EQ(sourceAt(2, dir + "a.c"), 0);
}

TEST(RunFiles, AWrittenDestinationIsFoundFromAnotherSourceOnly)
{
    const std::string dir = scratchDir();
    writeBytes(dir + "a.cpp", "a;\n");
    writeBytes(dir + "a.cc", "c;\n");
    const GivenRun run({dir + "a.cpp", dir + "a.cpp", dir + "a.cc"});
    // Not there yet, as in the check modes: known by its directory and its name.
    noteWritten(1, dir + "a.c");
    EXPECT_EQ(writerOf(2, dir + "a.c"), 0);
    EXPECT_EQ(writerOf(3, dir + "a.c"), 1);
    EXPECT_EQ(writerOf(3, dir + "./a.c"), 1);
    writeBytes(dir + "a.c", "a;\n");
    noteWritten(2, dir + "a.c");
    EXPECT_EQ(writerOf(3, dir + "a.c"), 2);
    EXPECT_EQ(writerOf(3, dir + "b.c"), 0);
}

// "protokol.txt": created or emptied in the working directory at every
// load, closed at the release, never written.

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/analysis.h"
#include "common/quiet.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        SetLogEnabled(true);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old);
        SetLogEnabled(false);
    }
    std::filesystem::path old;
    TempDir dir;
};

TEST_F(Log, EmptiedAtEveryLoadAndClosedAtRelease)
{
    std::string clip = dir.Write("c.m1v", Cat({SequenceHeader(176, 144), Gop(), Picture(1)}));
    dir.Write("protokol.txt", Bytes{'o', 'l', 'd'});
    MpegInfo *info = AnalyzeMPEG(clip.c_str(), Quiet);
    EXPECT_TRUE(LogIsOpen());
    EXPECT_EQ(std::filesystem::file_size(dir.File("protokol.txt")), 0u);
    ReleaseMPEG(info);
    EXPECT_FALSE(LogIsOpen());
    // Also a failed load opens it, and its release closes it.
    info = AnalyzeMPEG(dir.File("missing.mpg").c_str(), Quiet);
    EXPECT_TRUE(LogIsOpen());
    ReleaseMPEG(info);
    EXPECT_FALSE(LogIsOpen());
    EXPECT_TRUE(std::filesystem::exists(dir.File("protokol.txt")));
}

TEST_F(Log, UnwritableDirectoryChangesNothingElse)
{
    // No one, not even root, can create a file in /proc.
    std::string clip = dir.Write("c.m1v", Cat({SequenceHeader(176, 144), Gop(), Picture(1)}));
    std::filesystem::current_path("/proc");
    MpegInfo *info = AnalyzeMPEG(clip.c_str(), Quiet);
    EXPECT_FALSE(LogIsOpen());
    EXPECT_STREQ(info->message, " Missing Endcode");
    EXPECT_EQ(info->picCount, 1);
    ReleaseMPEG(info);
    EXPECT_FALSE(LogIsOpen());
    EXPECT_FALSE(std::filesystem::exists("/proc/protokol.txt"));
}

TEST_F(Log, OffForTheCompanion)
{
    SetLogEnabled(false);
    std::string clip = dir.Write("c.m1v", Cat({SequenceHeader(176, 144), Gop(), Picture(1)}));
    MpegInfo *info = AnalyzeMPEG(clip.c_str(), Quiet);
    EXPECT_FALSE(LogIsOpen());
    ReleaseMPEG(info);
    EXPECT_FALSE(std::filesystem::exists(dir.File("protokol.txt")));
}

}  // namespace

// "protokol.txt": created in the working directory at a load where it is
// missing, closed at the release, never written; what stands there already
// (a file with data, a link, a FIFO) is left as it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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

TEST_F(Log, CreatedAtALoadAndClosedAtRelease)
{
    std::string clip = dir.Write("c.m1v", Cat({SequenceHeader(176, 144), Gop(), Picture(1)}));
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

// Whatever has the name already is neither emptied nor followed, and no
// load waits on it.
TEST_F(Log, WhatStandsAtTheNameIsLeftAsItIs)
{
    namespace fs = std::filesystem;
    const Bytes kData{'o', 'l', 'd'};
    const struct {
        const char *what;
        void (*plant)(const TempDir &, const Bytes &);
    } cases[] = {
        {"a file with data", [](const TempDir &d, const Bytes &b) { d.Write("protokol.txt", b); }},
        {"a link to another file", [](const TempDir &d, const Bytes &) {
             fs::create_symlink(d.File("precious.txt"), d.File("protokol.txt"));
         }},
        {"a dangling link", [](const TempDir &d, const Bytes &) {
             fs::create_symlink(d.File("absent.txt"), d.File("protokol.txt"));
         }},
        {"a FIFO", [](const TempDir &d, const Bytes &) { mkfifo(d.File("protokol.txt").c_str(), 0600); }},
    };
    std::string clip = dir.Write("c.m1v", Cat({SequenceHeader(176, 144), Gop(), Picture(1)}));
    for (const auto &c : cases) {
        fs::remove(dir.File("protokol.txt"));
        dir.Write("precious.txt", kData);
        c.plant(dir, kData);
        auto type = fs::symlink_status(dir.File("protokol.txt")).type();
        for (int load = 0; load < 2; load++) {
            MpegInfo *info = AnalyzeMPEG(clip.c_str(), Quiet);
            EXPECT_EQ(info->picCount, 1) << c.what;
            ReleaseMPEG(info);
        }
        EXPECT_EQ(ReadAll(dir.File("precious.txt")), kData) << c.what;
        EXPECT_EQ(fs::symlink_status(dir.File("protokol.txt")).type(), type) << c.what;
        if (type == fs::file_type::regular) {
            EXPECT_EQ(ReadAll(dir.File("protokol.txt")), kData) << c.what;
        }
        EXPECT_FALSE(fs::exists(dir.File("absent.txt"))) << c.what;
    }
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

// A program stream damaged in its middle: every frame decodes (what the
// damage took is concealed) and zunt-cli frame succeeds for each, with the
// picture one run gives.

#include <gtest/gtest.h>

#include "common/damaged_vob.h"
#include "common/run_command.h"

using namespace zunt_test;

namespace {

TEST(DamagedVob, EveryFrameIsWrittenWholeByZuntCli)
{
    TempDir dir;
    std::string vob = dir.Write("damaged.vob", DamagedVob());
    CommandResult info = RunCommand(std::string(ZUNT_CLI) + " info " + Quote(vob));
    ASSERT_EQ(info.status, 0) << info.err;
    size_t at = info.out.find("picCount: ");
    ASSERT_NE(at, std::string::npos) << info.out;
    // The copied bytes bring pictures of their own into the index.
    int frames = atoi(info.out.c_str() + at + 10);
    EXPECT_GE(frames, kDamagedVobFrames);
    const size_t size = 18u + (size_t)kDamagedVobWidth * kDamagedVobHeight * 3;
    for (int n = 0; n < frames; n++) {
        std::string out = dir.File("f" + std::to_string(n) + ".tga");
        CommandResult r = RunCommand(std::string(ZUNT_CLI) + " frame " + Quote(vob) + " " + std::to_string(n) + " " +
                                     Quote(out));
        EXPECT_EQ(r.status, 0) << "frame " << n << ": " << r.err;
        EXPECT_EQ(ReadAll(out).size(), size) << "frame " << n;
    }
}

// 700 bytes lost from the start of a pack in the second GOP: the picture
// they belonged to lacks slices, and what it lacks must not depend on where
// the decode run began.
TEST(DamagedVob, AFrameAloneEqualsThatFrameOfOneRun)
{
    std::vector<uint8_t> b = ReadAll(FixturePath("ps2_vob.mpg"));
    size_t at = b.size() * 55 / 100 / 2048 * 2048;
    b.erase(b.begin() + (long)at, b.begin() + (long)(at + 700));
    TempDir dir;
    std::string vob = dir.Write("lost.vob", b);
    CommandResult run = RunCommand(std::string(ZUNT_CLI) + " frames " + Quote(vob) + " 0 24 " + Quote(dir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    for (int n = 0; n < 25; n++) {
        std::string single = dir.File("single.tga");
        CommandResult r = RunCommand(std::string(ZUNT_CLI) + " frame " + Quote(vob) + " " + std::to_string(n) + " " +
                                     Quote(single));
        ASSERT_EQ(r.status, 0) << "frame " << n << ": " << r.err;
        char name[16];
        snprintf(name, sizeof name, "%06d.tga", n);
        EXPECT_TRUE(ReadAll(single) == ReadAll(dir.File(name))) << "frame " << n;
    }
}

}  // namespace

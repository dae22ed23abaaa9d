// A program stream damaged in its middle: every frame decodes (libmpeg2
// conceals what the damage took) and zunt-cli frame succeeds for each.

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

}  // namespace

// zunt-cli demux replaces earlier outputs unless --no-clobber says not to,
// in which case any output already there means nothing is written.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/paths.h"
#include "common/run_command.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

// Runs demux on a copy of the sample in a fresh folder for each pairing of an earlier output
// (video, audio or none) with the flag on or off. The exit status and both output files are
// checked each time, and the error text where the run must be refused.
TEST(CliDemux, NoClobberWritesNothingWhenAnyOutputExists)
{
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    for (const char *existing : {"clip.m1v", "clip.mp3", ""}) {
        for (bool noClobber : {true, false}) {
            TempDir dir;
            std::filesystem::copy_file(SamplePath(), dir.File("clip.mpg"));
            if (*existing)
                dir.Write(existing, kept);
            CommandResult r = RunCommand(std::string(ZUNT_CLI) + " demux " + (noClobber ? "--no-clobber " : "") +
                                         Quote(dir.File("clip.mpg")));
            // The empty name means no earlier output, so its first character is zero and even
            // --no-clobber has to succeed.
            bool refused = noClobber && *existing;
            EXPECT_EQ(r.status, refused ? 1 : 0) << existing << noClobber << r.err;
            for (const char *name : {"clip.m1v", "clip.mp3"}) {
                std::string path = dir.File(name);
                if (refused && name == std::string(existing)) {
                    EXPECT_EQ(ReadAll(path), kept) << name;
                } else if (refused) {
                    EXPECT_FALSE(std::filesystem::exists(path)) << name;
                } else {
                    // More bytes than the four in kept prove that an earlier file was replaced.
                    EXPECT_GT(std::filesystem::file_size(path), kept.size()) << name << noClobber;
                }
            }
            if (refused) {
                EXPECT_EQ(r.err, "zunt-cli: " + dir.File(existing) + " exists; nothing written (--no-clobber)\n");
            }
        }
    }
}

}  // namespace

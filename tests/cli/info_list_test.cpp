// zunt-cli info and list, run as a script would run them.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "common/paths.h"
#include "common/run_command.h"
#include "common/stream_builder.h"

using namespace zunt_test;

namespace {

std::string Cli(const std::string &args) { return std::string(ZUNT_CLI) + " " + args; }
std::string Sample() { return Quote(SamplePath()); }

TEST(CliInfo, PrintsTheRecordsFieldsInOrder)
{
    CommandResult r = RunCommand(Cli("info " + Sample()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "message:  Missing Endcode\n"
              "systemStream: 1\n"
              "width: 352\n"
              "height: 288\n"
              "frameRate: 25.000000\n"
              "bitRate: 104857200\n"
              "picCount: 100\n"
              "gopCount: 10\n"
              "hasAudio: 1\n");
}

TEST(CliInfo, ErrorsGoToStandardErrorWithStatusOne)
{
    TempDir dir;
    CommandResult r = RunCommand(Cli("info " + Quote(dir.File("none.mpg"))));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "message: " + dir.File("none.mpg") + ": No such file or directory\n");
    EXPECT_EQ(r.err, "zunt-cli: " + dir.File("none.mpg") + ": No such file or directory\n");
    r = RunCommand(Cli("info " + Quote(dir.Write("ts.mpg", {0x47, 0, 0}))));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "message: Decoder currently does not parse transport streams\n");
}

// Devices, FIFOs and folders are refused at once: /dev/zero never ends and a
// FIFO without a writer would block the open. timeout ends a run that hangs
// (status 124).
TEST(CliInfo, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    TempDir dir;
    std::string fifo = dir.File("fifo.mpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {std::string("/dev/zero"), fifo, dir.path()}) {
        for (const char *verb : {"info", "frame"}) {
            std::string args = std::string(verb) + " " + Quote(path) +
                               (std::string(verb) == "frame" ? " 0 " + Quote(dir.File("out.tga")) : "");
            CommandResult r = RunCommand("timeout 10 " + Cli(args));
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_EQ(r.err, path + " is not a regular file\n") << args;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.tga")));
}

TEST(CliList, OneLabelPerPictureAndTheWarningOnStandardError)
{
    CommandResult r = RunCommand(Cli("list " + Sample()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, " Missing Endcode\n");
    // Coded I P B B ..., displayed I B B P ... (ffprobe's picture types of
    // the sample): each line carries the type of the frame it shows.
    EXPECT_EQ(r.out.substr(0, 68), "00000:I  0:00:00\n00001:B  0:00:01\n00002:B  0:00:02\n00003:P  0:00:03\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 100);
    EXPECT_NE(r.out.find("\n00099:P  0:03:24\n"), std::string::npos);
}

TEST(CliList, ZeroFrameRateShowsZeroTimes)
{
    TempDir dir;
    std::string clip = dir.Write("z.m1v", Cat({SequenceHeader(176, 144, 0), Gop(), Picture(1), Picture(2)}));
    CommandResult r = RunCommand(Cli("list " + Quote(clip)));
    EXPECT_EQ(r.out, "00000:I  0:00:00\n00001:P  0:00:00\n");
}

TEST(CliUsage, MistakesExitWithStatusTwo)
{
    for (const char *args : {"", "frobnicate x", "info", "info a b", "list", "info --frobnicate FILE",
                             "sheet --json FILE"}) {
        CommandResult r = RunCommand(Cli(args));
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
    CommandResult help = RunCommand(Cli("--help"));
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("info"), std::string::npos);
}

TEST(CliUsage, VersionAndOptionsEndedByTwoDashes)
{
    CommandResult version = RunCommand(Cli("--version"));
    EXPECT_EQ(version.status, 0);
    // The release, and the commits of the build where it is built from git.
    const std::string release = std::string("zunt-cli ") + ZUNT_VERSION;
    std::string rest = version.out.substr(0, release.size()) == release ? version.out.substr(release.size()) : "";
    if (rest.rfind("+git", 0) == 0) {
        size_t digits = rest.find_first_not_of("0123456789", 4);
        rest = digits > 4 && digits != std::string::npos ? rest.substr(digits) : "";
    }
    EXPECT_EQ(rest, "\n") << version.out;
    // After "--" a file named like an option is a file.
    TempDir dir;
    std::filesystem::copy_file(std::string(ZUNT_SAMPLES) + "/sample.mpg", dir.File("--json"));
    CommandResult r = RunCommand("cd " + Quote(dir.path()) + " && " + Cli("info -- --json"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("picCount: 100\n"), std::string::npos);
}

TEST(CliInfo, CreatesNoLogFile)
{
    TempDir dir;
    RunCommand("cd " + Quote(dir.path()) + " && " + Cli("info " + Sample()));
    EXPECT_FALSE(std::filesystem::exists(dir.File("protokol.txt")));
}

}  // namespace

namespace {

TEST(CliSheet, PrintsBothPagesAsTheWindowShowsThem)
{
    CommandResult r = RunCommand(Cli("sheet " + Sample()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[General]\n"
              "Width:         352\n"
              "Height:        288\n"
              "Framerate: 25.00\n"
              "Bitrate:    104857200\n"
              "[Details]\n"
              "Nr of Pics:         100\n"
              "Nr of Gops:          10\n"
              "Audio:\t\tyes\n"
              // ffprobe's video packets of the clip: 820016 bytes in 100
              // pictures at 25 per second.
              "Bitrate:    104857200, measured 1640 kbit/s\n");
}

}  // namespace

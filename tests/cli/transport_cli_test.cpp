// zunt-cli on the committed transport streams: the labels carry ffprobe's
// picture types, info its count, the sheet names the container; also when
// the continuity counters do not count.

#include <gtest/gtest.h>

#include <sstream>

#include "common/expected.h"
#include "common/ffprobe_types.h"
#include "common/temp_file.h"
#include "common/run_command.h"

using namespace zunt_test;

namespace {

std::string Cli(const std::string &args) { return std::string(ZUNT_CLI) + " " + args; }

TEST(CliTransport, ListInfoAndSheetOfEveryTransportStream)
{
    int seen = 0;
    for (const Fixture &f : LoadFixtures()) {
        if (f.Get("kind") != "ts")
            continue;
        SCOPED_TRACE(f.name);
        seen++;
        CommandResult list = RunCommand(Cli("list " + Quote(f.Path())));
        EXPECT_EQ(list.status, 0) << list.err;
        // Each label's type letter ("NNNNN:T  m:ss:ff"), in display order.
        std::string types;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);)
            types += line.size() > 6 ? line[6] : '?';
        EXPECT_EQ(types, f.Get("ffprobe"));
        CommandResult info = RunCommand(Cli("info " + Quote(f.Path())));
        EXPECT_NE(info.out.find("\npicCount: " + std::to_string(f.Get("ffprobe").size()) + "\n"), std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("\nhasAudio: " + f.Get("audio") + "\n"), std::string::npos) << info.out;
        CommandResult sheet = RunCommand(Cli("sheet " + Quote(f.Path())));
        char pid[64];
        snprintf(pid, sizeof pid, "\nTransport stream, PID 0x%04X\n", (unsigned)std::stoul(f.Get("pid"), nullptr, 16));
        EXPECT_NE(sheet.out.find(pid), std::string::npos) << sheet.out;
    }
    EXPECT_GE(seen, 5);
}

// Every continuity counter 0, as some muxers write them: each packet after
// the first of a PID repeats the counter, but brings new bytes, so none is a
// duplicate. The labels are ffprobe's for the same file.
TEST(CliTransport, CountersThatStayZeroLoseNoPicture)
{
    for (const Fixture &f : LoadFixtures()) {
        if (f.Get("kind") != "ts")
            continue;
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> file = ReadAll(f.Path());
        size_t size = f.Path().ends_with(".m2ts") ? 192 : 188, sync = size - 188;
        for (size_t at = 0; at + size <= file.size(); at += size)
            if (file[at + sync] == 0x47)
                file[at + sync + 3] &= 0xF0;
        TempDir dir;
        std::string path = dir.Write(std::string("zero") + (size == 192 ? ".m2ts" : ".ts"), file);
        std::string error;
        std::string expected = FFprobeTypes(path, &error, VideoStream(f));
        ASSERT_EQ(error, "");
        ASSERT_FALSE(expected.empty());
        CommandResult list = RunCommand(Cli("list " + Quote(path)));
        std::string types;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);)
            types += line.size() > 6 ? line[6] : '?';
        EXPECT_EQ(types, expected);
    }
}

}  // namespace

namespace {

// FFmpeg's libx264 in 192-byte packets, as a camcorder's .mts carries it:
// refused by the codec's name, which ffprobe names too.
TEST(CliTransport, H264VideoIsRefusedByName)
{
    std::string path = FixturePath("ts_h264.mts");
    CommandResult probe = RunCommand("ffprobe -v error -select_streams v -show_entries stream=codec_name -of json " +
                                     Quote(path));
    ASSERT_NE(probe.out.find("\"codec_name\": \"h264\""), std::string::npos) << probe.out;
    for (const char *verb : {"info", "list", "sheet", "demux --list"}) {
        CommandResult r = RunCommand(Cli(std::string(verb) + " " + Quote(path)));
        EXPECT_EQ(r.status, 1) << verb;
        EXPECT_NE(r.err.find("The video stream is H.264, which ZUNT does not decode"), std::string::npos)
            << verb << ": " << r.err;
    }
}

}  // namespace

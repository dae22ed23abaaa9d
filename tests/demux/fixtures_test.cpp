// The committed system streams, loaded by the analysis and split, directly
// and through zunt-cli demux; checksums from expected.txt.

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/analysis.h"
#include "common/expected.h"
#include "common/run_command.h"
#include "demux_run.h"
#include "md5.h"

using namespace zunt_test;

namespace {

int SilentCallback(int, char *, const char *) { return 0; }

Fixture Expected(const std::string &name)
{
    for (const Fixture &f : LoadFixtures())
        if (f.name == name)
            return f;
    return Fixture{name, {}};
}

// The fixture copied into a temporary folder, so the outputs land there.
std::string CopyOf(const TempDir &dir, const Fixture &f)
{
    std::string copy = dir.File(f.name);
    std::filesystem::copy_file(f.Path(), copy);
    return copy;
}

std::string Stem(const std::string &path) { return path.substr(0, path.rfind('.')); }

class DemuxFixtures : public testing::TestWithParam<const char *> {};

TEST_P(DemuxFixtures, OutputsAreTheConcatenatedPayloadsOfE0AndC0)
{
    Fixture f = Expected(GetParam());
    ASSERT_TRUE(f.Has("vmd5") && f.Has("amd5")) << f.name << " has no checksums in expected.txt";
    TempDir dir;
    std::string copy = CopyOf(dir, f);
    MpegInfo *info = AnalyzeMPEG(copy.c_str(), SilentCallback);
    ASSERT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << info->message;
    const char *error = DemuxMPEG();
    ReleaseMPEG(info);
    EXPECT_EQ(error, nullptr) << error;
    EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".m1v")), f.Get("vmd5"));
    EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".mp3")), f.Get("amd5"));
}

// Packets of 1 KB to 8 KB (larger than the window), VCD sectors padded with
// zero bytes, and the bundled sample.
INSTANTIATE_TEST_SUITE_P(SystemStreams, DemuxFixtures,
                         testing::Values("ps1_p1024.mpg", "ps1_p2048.mpg", "ps1_p4096.mpg", "ps1_p8192.mpg",
                                         "mj_vcd.mpg", "sample.mpg"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

TEST(DemuxFixturesRefused, AnMpeg2ProgramStreamIsNotSplit)
{
    TempDir dir;
    std::string copy = CopyOf(dir, Expected("ps2_vob.mpg"));
    MpegInfo *info = AnalyzeMPEG(copy.c_str(), SilentCallback);
    ASSERT_EQ(info->hasAudio, 1);
    const char *error = DemuxMPEG();
    ReleaseMPEG(info);
    EXPECT_STREQ(error, "No SYSTEM_START_CODE");
    EXPECT_FALSE(Exists(Stem(copy) + ".m1v"));
    EXPECT_FALSE(Exists(Stem(copy) + ".mp3"));

    // Files of those names that were there before stay byte for byte.
    const Bytes old = Filled(5000, 9);
    dir.Write("ps2_vob.m1v", old);
    info = AnalyzeMPEG(copy.c_str(), SilentCallback);
    EXPECT_STREQ(DemuxMPEG(), "No SYSTEM_START_CODE");
    ReleaseMPEG(info);
    EXPECT_EQ(ReadAll(Stem(copy) + ".m1v"), old);
    EXPECT_FALSE(Exists(Stem(copy) + ".mp3"));
}

std::string Cli(const std::string &file) { return std::string(ZUNT_CLI) + " demux " + Quote(file); }

TEST(CliDemux, SplitsSilentlyWithStatusZero)
{
    TempDir dir;
    Fixture f = Expected("ps1_p8192.mpg");
    std::string copy = CopyOf(dir, f);
    CommandResult r = RunCommand(Cli(copy));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".m1v")), f.Get("vmd5"));
    EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".mp3")), f.Get("amd5"));
}

TEST(CliDemux, FailuresGoToStandardErrorWithStatusOne)
{
    TempDir dir;
    struct {
        std::string file, err;
    } cases[] = {
        {CopyOf(dir, Expected("ps2_vob.mpg")), "No SYSTEM_START_CODE\n"},
        {CopyOf(dir, Expected("ps1_noaudio.mpg")), "file contains no audio\n"},
        {dir.File("missing.mpg"), "Base layer input file " + dir.File("missing.mpg") + " not found\n"},
    };
    for (const auto &c : cases) {
        CommandResult r = RunCommand(Cli(c.file));
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
    EXPECT_FALSE(Exists(dir.File("ps1_noaudio.m1v")));
}

// The text's own line break is not doubled.
TEST(CliDemux, TheTextWithItsOwnLineBreakIsPrintedAsItIs)
{
    TempDir dir;
    std::string copy = CopyOf(dir, Expected("ps1_p2048.mpg"));
    Bytes bytes = ReadAll(copy);
    // Break the header of the first audio packet: an STD buffer field
    // followed by a byte of 0x40 or more.
    size_t at = 0;
    while (at + 9 < bytes.size() && !(bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && bytes[at + 3] == 0xC0))
        at++;
    ASSERT_LT(at + 9, bytes.size());
    bytes[at + 6] = 0x40;
    bytes[at + 8] = 0x40;
    dir.Write("broken.mpg", bytes);
    CommandResult r = RunCommand(Cli(dir.File("broken.mpg")));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error 2 in packet header\n");
}

// A long path whose folder holds a dot: the outputs go beside the source,
// never into the parent folder under the folder's name.
TEST(CliDemux, ALongPathKeepsTheOutputsBesideTheSource)
{
    TempDir dir;
    Fixture f = Expected("ps1_p2048.mpg");
    std::string parent = dir.path() + "/" + std::string(120, 'p');
    std::string folder = parent + "/holiday.footage.2023";
    std::filesystem::create_directories(folder);
    const Bytes mine = Filled(777, 3);
    for (const char *name : {"/holiday.m1v", "/holiday.mp3"})
        TempDir::WriteTo(parent + name, mine);
    std::string source = folder + "/clip.mpg";
    ASSERT_GT(source.size(), 159u);
    std::filesystem::copy_file(f.Path(), source);
    CommandResult r = RunCommand(Cli(source));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Md5Hex(ReadAll(folder + "/clip.m1v")), f.Get("vmd5"));
    EXPECT_EQ(Md5Hex(ReadAll(folder + "/clip.mp3")), f.Get("amd5"));
    for (const char *name : {"/holiday.m1v", "/holiday.mp3"})
        EXPECT_EQ(ReadAll(parent + name), mine) << name;
}

}  // namespace

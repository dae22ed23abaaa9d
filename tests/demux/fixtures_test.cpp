// The committed system streams, loaded by the analysis and split, directly
// and through zunt-cli demux; checksums from expected.txt.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "analysis/analysis.h"
#include "common/paths.h"
#include "common/expected.h"
#include "common/quiet.h"
#include "common/run_command.h"
#include "demux_run.h"
#include "md5.h"
#include "present/status_text.h"

using namespace zunt_test;

namespace {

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

std::string Cli(const std::string &file) { return std::string(ZUNT_CLI) + " demux " + Quote(file); }

// Splits in the library after a whole scan, or through zunt-cli, whose
// scan stops at the first picture (the split walks the file itself).
void Split(const std::string &copy, bool cli)
{
    if (cli) {
        CommandResult r = RunCommand(Cli(copy));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return;
    }
    MpegInfo *info = AnalyzeMPEG(copy.c_str(), Quiet);
    ASSERT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << info->message;
    DemuxResult split = DemuxMPEG();
    ReleaseMPEG(info);
    EXPECT_EQ(split.Text(), nullptr) << split.Text();
}

TEST_P(DemuxFixtures, OutputsAreTheConcatenatedPayloadsOfE0AndC0)
{
    for (bool cli : {false, true}) {
        SCOPED_TRACE(cli ? "zunt-cli demux" : "DemuxMPEG");
        Fixture f = Expected(GetParam());
        ASSERT_TRUE(f.Has("vmd5") && f.Has("amd5")) << f.name << " has no checksums in expected.txt";
        TempDir dir;
        std::string copy = CopyOf(dir, f);
        Split(copy, cli);
        EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".m1v")), f.Get("vmd5"));
        EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".mp3")), f.Get("amd5"));
    }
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

// What a split of a program or transport stream must write: NAME.m2v (or
// .m1v) and NAME.ID.EXT per audio stream, with FFmpeg's stream copies
// (aK=ID.EXT:md5 in expected.txt; for DVD LPCM FFmpeg's 16-bit WAV).
std::map<std::string, std::string> ExpectedOutputs(const Fixture &f, const std::string &stem)
{
    std::map<std::string, std::string> out;
    std::string video = stem + (f.Get("mpeg") == "2" ? ".m2v" : ".m1v");
    // A transport stream's video is its PID's PES payloads (FFmpeg keeps the
    // bytes after a lost packet, which the split drops with their PES packet).
    out[video] = f.Has("pesmd5") ? f.Get("pesmd5") : f.Get("vmd5");
    if (f.Has("pesmd5") && !f.Has("damaged")) {
        EXPECT_EQ(f.Get("pesmd5"), f.Get("vmd5")) << f.name << ": FFmpeg's copy of the video";
    }
    for (int k = 0; f.Has("a" + std::to_string(k)); k++) {
        std::string v = f.Get("a" + std::to_string(k));
        out[stem + "." + v.substr(0, v.find(':'))] = v.substr(v.find(':') + 1);
    }
    if (!f.Has("a0") && f.Has("amd5"))
        out[stem + ".c0.mp2"] = f.Get("amd5");  // one MPEG audio stream 0xC0
    return out;
}

class ProgramSplit : public testing::TestWithParam<const char *> {};

TEST_P(ProgramSplit, WritesEveryStreamAsFFmpegCopiesIt)
{
    for (bool cli : {false, true}) {
        SCOPED_TRACE(cli ? "zunt-cli demux" : "DemuxMPEG");
        Fixture f = Expected(GetParam());
        TempDir dir;
        std::string copy = CopyOf(dir, f);
        std::map<std::string, std::string> want = ExpectedOutputs(f, Stem(copy));
        ASSERT_GE(want.size(), f.Int("audio") == 1 ? 2u : 1u);
        Split(copy, cli);
        for (const auto &[path, md5] : want)
            EXPECT_EQ(Md5Hex(ReadAll(path)), md5) << path;
        // Nothing else beside the source.
        size_t files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            files += entry.path() != copy;
        EXPECT_EQ(files, want.size());
    }
}

// FFmpeg's transport streams (MPEG-2 + MP2, MPEG-1 + AC-3, 192-byte
// packets, a lost packet, a wrong continuity counter, AAC, MP2 of stream
// type 0x06 in 192-byte packets, Blu-ray E-AC-3, TrueHD and LPCM, the second of
// three programs, the second of two programs after an H.264 one), its DVD
// streams (MP2, AC-3, LPCM, DTS), mplex's DVD and SVCD streams, and a
// transport and a program stream without audio (their video alone).
INSTANTIATE_TEST_SUITE_P(Containers, ProgramSplit,
                         testing::Values("ts_m2v_mp2.ts", "ts_m1v_ac3.ts", "ts_m2ts.m2ts", "ts_lost.ts",
                                         "ts_badcc.ts", "ts_m2v_aac.ts", "ts_m2ts_mp2.m2ts", "ts_m2ts_hd.m2ts", "ts_m2ts_lpcm.m2ts",
                                         "ts_prog2.ts",
                                         "ts_h264first.ts",
                                         "ps2_vob.mpg", "ps2_dvd_ac3.mpg", "ps2_dvd_lpcm.mpg", "ps2_dvd_dts.mpg",
                                         "mj_dvd.mpg", "mj_svcd.mpg", "ts_noaudio.ts", "ps2_noaudio.mpg"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

// The window's status line names what a split of a DVD file wrote.
TEST(DemuxFixturesStatus, TheStatusNamesEveryFileWritten)
{
    TempDir dir;
    std::string copy = CopyOf(dir, Expected("ps2_dvd_ac3.mpg"));
    MpegInfo *info = AnalyzeMPEG(copy.c_str(), Quiet);
    DemuxResult split = DemuxMPEG();
    ASSERT_EQ(split.Text(), nullptr);
    EXPECT_EQ(SplitStatus(split.written), "Wrote ps2_dvd_ac3.m2v (" + SizeText((int64_t)ReadAll(Stem(copy) + ".m2v").size()) +
                                          ") and ps2_dvd_ac3.80.ac3 (16.4 kB)");
    ReleaseMPEG(info);
}

TEST(DemuxFixturesAudio, AnMpeg1SystemStreamWithAudioOnC1OnlyGivesItsPayloadAsMp3)
{
    for (bool cli : {false, true}) {
        SCOPED_TRACE(cli ? "zunt-cli demux" : "DemuxMPEG");
        Fixture f = Expected("ps1_c1.mpg");
        TempDir dir;
        std::string copy = CopyOf(dir, f);
        Split(copy, cli);
        EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".m1v")), f.Get("vmd5"));
        std::string a0 = f.Get("a0");
        ASSERT_EQ(a0.substr(0, 3), "c1.");
        EXPECT_EQ(Md5Hex(ReadAll(Stem(copy) + ".mp3")), a0.substr(a0.find(':') + 1));
    }
}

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
        {CopyOf(dir, Expected("ps1_noaudio.mpg")), "file contains no audio\n"},
        {dir.File("missing.mpg"), "zunt-cli: " + dir.File("missing.mpg") + ": No such file or directory\n"},
    };
    for (const auto &c : cases) {
        CommandResult r = RunCommand(Cli(c.file));
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
    EXPECT_FALSE(Exists(dir.File("ps1_noaudio.m1v")));
}

TEST(CliDemux, ListNamesTheOutputsAndWritesNothing)
{
    TempDir dir;
    struct {
        const char *fixture, *lines;
    } cases[] = {
        {"ts_m2ts.m2ts", "video 1011 @.m2v\naudio 1100 @.1100.ac3\n"},
        {"ts_m1v_ac3.ts", "video 100 @.m1v\naudio 101 @.101.ac3\n"},
        {"ps2_dvd_lpcm.mpg", "video e0 @.m2v\naudio a0 @.a0.wav\n"},
        {"ps1_c1.mpg", "video e0 @.m1v\naudio c1 @.mp3\n"},
        {"ps1_p2048.mpg", "video e0 @.m1v\naudio c0 @.mp3\n"},
    };
    for (const auto &c : cases) {
        std::string copy = CopyOf(dir, Expected(c.fixture));
        CommandResult r = RunCommand(std::string(ZUNT_CLI) + " demux --list " + Quote(copy));
        EXPECT_EQ(r.status, 0) << c.fixture << ": " << r.err;
        std::string want;
        for (const char *p = c.lines; *p; p++)
            want += *p == '@' ? Stem(copy) : std::string(1, *p);
        EXPECT_EQ(r.out, want) << c.fixture;
    }
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, std::size(cases));
}

// A name with control characters still gives one line per output.
TEST(CliDemux, ListEscapesControlCharactersInNames)
{
    TempDir dir;
    std::string odd = dir.File("a\nvideo e0 b\\c\x01\t.mpg");
    std::filesystem::copy_file(FixturePath("ps1_c1.mpg"), odd);
    CommandResult r = RunCommand(std::string(ZUNT_CLI) + " demux --list " + Quote(odd));
    EXPECT_EQ(r.status, 0) << r.err;
    std::string escaped = dir.File("a\\nvideo e0 b\\\\c\\x01\\t");
    EXPECT_EQ(r.out, "video e0 " + escaped + ".m1v\naudio c1 " + escaped + ".mp3\n");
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
    // A cut at 159 bytes would fall inside "footage", after "holiday.".
    std::string parent = dir.path() + "/" + std::string(159 - 12 - dir.path().size() - 2, 'p');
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

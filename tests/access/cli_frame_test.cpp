// zunt-cli frame and frames.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "access/access.h"
#include "analysis/analysis.h"
#include "common/paths.h"
#include "common/run_command.h"
#include "common/temp_file.h"
#include "base/hooks.h"
#include "present/frame_sink.h"

using namespace zunt_test;

namespace {

// This file's end of the host callback.
FrameSink sink;

const std::string kCli = ZUNT_CLI;
const std::string kSample = SamplePath();

std::vector<unsigned char> kept;
void Keep(void *, int)
{
    kept.assign(FrameBuffer, FrameBuffer + (size_t)sink.Width() * sink.Height() * 3);
}

// Frame n of path as a click on its line shows it after a whole scan: the
// same run in this process, through the frame sink.
std::vector<unsigned char> ShownAfterAWholeScan(const std::string &path, int n)
{
    kept.clear();
    MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
    {
        ScopedHooks restore;
        Hooks().frameShown = {Keep};
        sink.Receive(kHostShowFrame, CallbackArg(n), nullptr);
        DecodeMPEG(info, n, n);
    }
    ReleaseMPEG(info);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    return kept;
}

TEST(CliFrame, SampleFrameZeroIsTheFrameBufferAsTga)
{
    TempDir dir;
    std::string out = dir.File("f0.tga");
    CommandResult r = RunCommand(kCli + " frame " + Quote(kSample) + " 0 " + Quote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> file = ReadAll(out);
    ASSERT_EQ(file.size(), 18u + 352 * 288 * 3);

    std::vector<unsigned char> shown = ShownAfterAWholeScan(kSample, 0);
    ASSERT_EQ(shown.size(), (size_t)352 * 288 * 3);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), file.begin() + 18));

    if (system("command -v identify >/dev/null 2>&1") == 0) {
        CommandResult id = RunCommand("identify " + Quote(out));
        EXPECT_EQ(id.status, 0) << id.err;
        EXPECT_NE(id.out.find("TGA 352x288"), std::string::npos) << id.out;
    }
}

TEST(CliFrame, FramesWritesOneNumberedFilePerFrame)
{
    TempDir dir;
    std::string file = FixturePath("m1_closed.m1v");
    CommandResult r = RunCommand(kCli + " frames " + Quote(file) + " 11 13 " + Quote(dir.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000011.tga", "000012.tga", "000013.tga"}));
    // A closed GOP starts at 10, so each equals a run of its own.
    for (int n : {11, 12, 13}) {
        std::string single = dir.File("single.tga");
        ASSERT_EQ(RunCommand(kCli + " frame " + Quote(file) + " " + std::to_string(n) + " " + Quote(single)).status, 0);
        char name[16];
        snprintf(name, sizeof name, "%06d.tga", n);
        EXPECT_EQ(ReadAll(dir.File(name)), ReadAll(single)) << n;
    }
}

// frame reads a file only as far as the frame needs: the frame is the one a
// whole scan gives, and a frame past the end is refused with the file's
// true count, which takes the whole scan.
TEST(CliFrame, AScanThatStopsEarlyGivesTheWholeScansFramesAndCount)
{
    TempDir dir;
    auto fourTimes = [&](const char *name) {
        std::vector<uint8_t> one = ReadAll(FixturePath(name)), four;
        for (int copy = 0; copy < 4; copy++)
            four.insert(four.end(), one.begin(), one.end());
        return dir.Write(std::string("long_") + name, four);
    };
    struct Case {
        std::string path;
        int count;  // expected.txt's pics
    };
    const Case cases[] = {
        {fourTimes("m1_closed.m1v"), 4 * 50},
        // Seven B-pictures: frame 9 is a leading B-picture of the second
        // GOP, whose run needs the index well past frame 9's own entry.
        {fourTimes("m2_bf7.m2v"), 4 * 30},
        {FixturePath("mj_dvd.mpg"), 10},
        {FixturePath("ts_m2v_mp2.ts"), 25},
        {FixturePath("fld_dc.m2v"), 25},  // field pairs: one entry each
    };
    std::string out = dir.File("frame.tga");
    for (const Case &c : cases) {
        for (int n : {1, 4, 9}) {
            SCOPED_TRACE(c.path + " frame " + std::to_string(n));
            CommandResult r = RunCommand(kCli + " frame " + Quote(c.path) + " " + std::to_string(n) + " " + Quote(out));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "") << "a scan that stopped knows nothing of an end code";
            std::vector<uint8_t> file = ReadAll(out);
            std::vector<unsigned char> shown = ShownAfterAWholeScan(c.path, n);
            ASSERT_FALSE(shown.empty());
            ASSERT_EQ(file.size(), 18 + shown.size());
            EXPECT_TRUE(std::equal(shown.begin(), shown.end(), file.begin() + 18));
        }
        CommandResult r = RunCommand(kCli + " frame " + Quote(c.path) + " " + std::to_string(c.count) + " " + Quote(out));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("frame " + std::to_string(c.count) + " is not a line of " + c.path + " (it has " +
                             std::to_string(c.count) + ", numbered from 0)"),
                  std::string::npos)
            << r.err;
    }
}

TEST(CliFrame, FailuresExitWithStatusOneAndSayWhy)
{
    TempDir dir;
    std::string out = dir.File("x.tga");
    struct Case {
        std::string arguments, text;
    };
    const Case cases[] = {
        {"frame " + Quote(FixturePath("m1_closed.m1v")) + " 50 " + Quote(out), "frame 50 is not a line"},
        {"frame " + Quote(FixturePath("m1_closed.m1v")) + " 3 " + Quote(dir.File("no/such/folder.tga")), "cannot write"},
        {"frames " + Quote(FixturePath("m1_closed.m1v")) + " 48 52 " + Quote(dir.path()), "frame 52 is not a line"},
        {"frame " + Quote(dir.File("missing.mpg")) + " 0 " + Quote(out), "missing.mpg: No such file or directory"},
    };
    for (const Case &c : cases) {
        CommandResult r = RunCommand(kCli + " " + c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << c.arguments << "\n" << r.err;
    }
    EXPECT_EQ(RunCommand(kCli + " frame " + Quote(FixturePath("m1_closed.m1v")) + " x " + Quote(out)).status, 2);
}

// The source is never replaced by an output, by name, by link or as one of
// the numbered files of a series; nothing at all is written then.
TEST(CliFrame, AnOutputThatIsTheSourceIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    const std::vector<uint8_t> clip = ReadAll(FixturePath("m1_closed.m1v"));
    std::string source = dir.Write("000005.tga", clip);
    std::string link = dir.File("link.tga");
    std::filesystem::create_symlink(source, link);
    const std::string cases[] = {
        "frame " + Quote(source) + " 5 " + Quote(source),
        "frame " + Quote(source) + " 5 " + Quote(link),
        "frames " + Quote(source) + " 2 8 " + Quote(dir.path()),
    };
    for (const std::string &c : cases) {
        CommandResult r = RunCommand(kCli + " " + c);
        EXPECT_EQ(r.status, 1) << c;
        EXPECT_NE(r.err.find("output file would overwrite the source file"), std::string::npos) << c << "\n" << r.err;
        EXPECT_EQ(ReadAll(source), clip) << c;
        size_t files = 0;
        for (auto &e : std::filesystem::directory_iterator(dir.path()))
            files++, (void)e;
        EXPECT_EQ(files, 2u) << c << ": something was written";
    }
}

// A link at the output's name is replaced by the frame; its target stays.
TEST(CliFrame, ALinkAtTheOutputsNameIsReplacedNotWrittenThrough)
{
    TempDir dir;
    const std::vector<uint8_t> victim(50, 0x61);
    std::string target = dir.Write("victim.txt", victim);
    std::string out = dir.File("out.tga");
    std::filesystem::create_symlink(target, out);
    CommandResult r = RunCommand(kCli + " frame " + Quote(FixturePath("m1_closed.m1v")) + " 3 " + Quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(target), victim);
    EXPECT_FALSE(std::filesystem::is_symlink(out));
    EXPECT_EQ(ReadAll(out).size(), 18u + 176u * 144 * 3);
}

}  // namespace

// --fields writes an interlaced frame's fields stacked (the top field's
// rows, one more for an odd height, above the bottom field's), frames as
// frame does; a progressive frame is the same either way.
TEST(CliFrame, FieldsOptionStacksTheFieldsOfInterlacedFrames)
{
    struct Case {
        std::string file;
        int frame;
        bool interlaced;
    };
    const Case cases[] = {{FixturePath("m2_tff.m2v"), 4, true}, {FixturePath("m2_bff.m2v"), 0, true},
                          {kSample, 2, false}};
    for (const Case &c : cases) {
        TempDir dir;
        std::string woven = dir.File("woven.tga"), stacked = dir.File("stacked.tga");
        ASSERT_EQ(RunCommand(kCli + " frame " + Quote(c.file) + " " + std::to_string(c.frame) + " " + Quote(woven)).status, 0);
        ASSERT_EQ(RunCommand(kCli + " frame --fields " + Quote(c.file) + " " + std::to_string(c.frame) + " " +
                             Quote(stacked)).status, 0);
        mkdir(dir.File("series").c_str(), 0755);
        ASSERT_EQ(RunCommand(kCli + " frames " + Quote(c.file) + " " + std::to_string(c.frame) + " " +
                             std::to_string(c.frame) + " " + Quote(dir.File("series")) + " --fields").status, 0);
        std::vector<uint8_t> w = ReadAll(woven), s = ReadAll(stacked);
        ASSERT_EQ(w.size(), s.size());
        ASSERT_GT(w.size(), 18u);
        EXPECT_TRUE(std::equal(w.begin(), w.begin() + 18, s.begin()));
        int width = w[12] | w[13] << 8, height = w[14] | w[15] << 8;
        size_t row = (size_t)width * 3;
        int top = (height + 1) / 2;
        bool stackedRows = true, sameRows = true;
        for (int y = 0; y < height; y++) {
            int from = y < top ? 2 * y : 2 * (y - top) + 1;
            stackedRows &= std::equal(s.begin() + 18 + y * row, s.begin() + 18 + (y + 1) * row, w.begin() + 18 + from * row);
            sameRows &= std::equal(s.begin() + 18 + y * row, s.begin() + 18 + (y + 1) * row, w.begin() + 18 + y * row);
        }
        EXPECT_TRUE(c.interlaced ? stackedRows && !sameRows : sameRows) << c.file;
        char name[32];
        snprintf(name, sizeof name, "series/%06d.tga", c.frame);
        EXPECT_TRUE(ReadAll(dir.File(name)) == s) << c.file;
    }
}

// Frame N reached every way the window reaches it: a new run, a run that
// goes on from an earlier frame (within a GOP and across GOP boundaries),
// the frame cache after stepping back, after a sequence change and after
// another file was loaded. Each must equal what zunt-cli frame writes for N.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "access/access.h"
#include "access/frame_cache.h"
#include "analysis/analysis.h"
#include "common/paths.h"
#include "common/run_command.h"
#include "common/temp_file.h"
#include "base/hooks.h"
#include "demux/demux.h"
#include "present/frame_sink.h"

using namespace zunt_test;

namespace {

// This file's end of the host callback.
FrameSink sink;

std::vector<unsigned char> shown;
void KeepShown(void *, int)
{
    shown.assign(FrameBuffer, FrameBuffer + (size_t)sink.Width() * sink.Height() * 3);
}

// The frame as the window shows it after a click on line n.
std::vector<unsigned char> Show(MpegInfo *info, int n)
{
    shown.clear();
    ScopedHooks restore;
    Hooks().frameShown = {KeepShown};
    sink.Receive(kHostShowFrame, CallbackArg(n), nullptr);
    DecodeMPEG(info, n, n);
    return shown;
}

MpegInfo *LoadFile(const std::string &path)
{
    MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
    EXPECT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << path << ": " << info->message;
    return info;
}

// zunt-cli frame's pixels of frame n (the TGA without its header), one
// process per frame: a run of its own from the restart picture.
std::vector<unsigned char> CliFrame(const std::string &file, int n)
{
    static std::map<std::pair<std::string, int>, std::vector<unsigned char>> made;
    auto key = std::make_pair(file, n);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    TempDir dir;
    std::string out = dir.File("f.tga");
    CommandResult r = RunCommand(std::string(ZUNT_CLI) + " frame " + Quote(file) + " " + std::to_string(n) + " " +
                                 Quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> tga = ReadAll(out);
    std::vector<unsigned char> pixels(tga.size() > 18 ? tga.begin() + 18 : tga.end(), tga.end());
    return made[key] = pixels;
}

struct Way {
    const char *name;
    // Asks for frames before n (the window's earlier clicks and steps),
    // returns false when the way does not apply to n in this file.
    std::function<bool(MpegInfo *info, int n)> before;
    // Whether the last request must come from the live run or the cache.
    enum { Any, Continues, Cached } path;
};

const Way kWays[] = {
    {"fresh", [](MpegInfo *, int) { return true; }, Way::Any},
    {"continuing from N-1",
     [](MpegInfo *info, int n) {
         if (n < 1)
             return false;
         Show(info, n - 1);
         return true;
     },
     Way::Continues},
    {"continuing from N-5",
     [](MpegInfo *info, int n) {
         if (n < 5 || RestartPicture(info, n) > n - 5)
             return false;
         Show(info, n - 5);
         return true;
     },
     Way::Continues},
    {"stepping across GOP boundaries",
     [](MpegInfo *info, int n) {
         // From the frame before the restart picture of the restart picture.
         int from = RestartPicture(info, RestartPicture(info, n)) - 1;
         if (from < 0)
             from = 0;
         if (from >= n - 1)
             return false;
         for (int k = from; k < n; k++)
             Show(info, k);
         return true;
     },
     Way::Continues},
    {"back from a click on N+1",
     [](MpegInfo *info, int n) {
         // When N+1 restarts later than N, its run hands out N from the
         // B-pictures before its I-picture, which lack their reference.
         if (n + 1 >= info->picCount)
             return false;
         Show(info, n + 1);
         return true;
     },
     Way::Any},
    {"from the cache after stepping on and back",
     [](MpegInfo *info, int n) {
         if (n + 3 >= info->picCount)
             return false;
         for (int k = n; k <= n + 3; k++)
             Show(info, k);
         return true;
     },
     Way::Cached},
};

struct Target {
    const char *fixture;
    std::vector<int> frames;
};

// Every kind: MPEG-1 closed and open GOPs (with up to seven B-pictures
// shown before their I-picture), MPEG-2 frame pictures (4:2:2, interlaced),
// field pictures, program, system and transport streams, joined sequences
// of two sizes and of two chroma formats.
const Target kTargets[] = {
    {"m1_closed.m1v", {13, 29}},   {"m1_open.m1v", {14, 27}},     {"m2_422i.m2v", {15}},
    {"m2_tff.m2v", {17}},          {"fld_dc.m2v", {14, 23}},      {"mj_dvd.mpg", {7}},
    {"ps1_p2048.mpg", {20}},       {"ts_m2v_mp2.ts", {16}},       {"cat_grow.m1v", {20, 27}},
    {"cat_chroma.m2v", {14}},      {"m1_bf3.m1v", {15, 27}},      {"m2_bf7.m2v", {19, 26}},
    {"mj_open.m2v", {13, 21}},
};

TEST(ReachFrame, EveryWayGivesTheFrameZuntCliWrites)
{
    for (const Target &t : kTargets) {
        std::string path = FixturePath(t.fixture);
        MpegInfo *info = LoadFile(path);
        for (int n : t.frames) {
            ASSERT_LT(n, info->picCount) << t.fixture;
            std::vector<unsigned char> want = CliFrame(path, n);
            ASSERT_FALSE(want.empty()) << t.fixture << " frame " << n;
            for (const Way &w : kWays) {
                SCOPED_TRACE(std::string(t.fixture) + " frame " + std::to_string(n) + ", " + w.name);
                ReleaseFrameAccess();
                if (!w.before(info, n))
                    continue;
                if (w.path == Way::Continues) {
                    EXPECT_TRUE(FrameAccessCanContinueTo(n));
                } else if (w.path == Way::Cached) {
                    EXPECT_NE(FrameAccessCache().Find(n, info->width, info->height), nullptr);
                }
                EXPECT_TRUE(Show(info, n) == want);
            }
        }
        ReleaseMPEG(info);
        sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    }
}

TEST(ReachFrame, AfterASequenceChangeAndAfterAnotherFile)
{
    // cat_grow: 25 frames of 176 x 144, then 25 of 352 x 288.
    std::string grow = FixturePath("cat_grow.m1v");
    MpegInfo *info = LoadFile(grow);
    // Into the second sequence and back: the first sequence's frame comes
    // out in its own size, not from the cache in the other.
    Show(info, 30);
    for (int n : {20, 31, 5}) {
        SCOPED_TRACE("cat_grow frame " + std::to_string(n));
        EXPECT_TRUE(Show(info, n) == CliFrame(grow, n));
    }
    // Stepping over the change, one frame at a time.
    for (int n = 22; n <= 28; n++)
        EXPECT_TRUE(Show(info, n) == CliFrame(grow, n)) << "stepping to " << n;

    // Another file of the first one's size, then the first again: nothing
    // of the other file's run or cache is taken.
    std::string other = FixturePath("m1_closed.m1v");
    ReleaseMPEG(info);
    info = LoadFile(other);
    Show(info, 22);
    Show(info, 23);
    ReleaseMPEG(info);
    info = LoadFile(grow);
    EXPECT_EQ(FrameAccessCache().Bytes(), 0u);
    EXPECT_FALSE(FrameAccessCanContinueTo(23));
    EXPECT_TRUE(Show(info, 23) == CliFrame(grow, 23));
    ReleaseMPEG(info);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
}

TEST(ReachFrame, GoingOnAfterTheFileWasReadElsewhere)
{
    // The split reads the loaded file through the decoder's descriptor
    // between two steps; the run goes on where it was.
    TempDir dir;
    for (const char *name : {"mj_dvd.mpg", "ts_m2v_mp2.ts"}) {
        std::string path = dir.Write(name, ReadAll(FixturePath(name)));
        MpegInfo *info = LoadFile(path);
        Show(info, 3);
        ASSERT_EQ(DemuxMPEG().Text(), nullptr) << name;
        ASSERT_TRUE(FrameAccessCanContinueTo(4)) << name;
        EXPECT_TRUE(Show(info, 4) == CliFrame(path, 4)) << name;
        ReleaseMPEG(info);
    }
    // m1_closed and m1_nob by turns, more than the input reads ahead: the descriptor
    // moved back to the start between two steps, and the steps after it
    // need bytes not read yet.
    const std::vector<uint8_t> clips[2] = {ReadAll(FixturePath("m1_closed.m1v")), ReadAll(FixturePath("m1_nob.m1v"))};
    std::vector<uint8_t> many;
    const int copies = 10;
    for (int i = 0; i < copies; i++)
        many.insert(many.end(), clips[i % 2].begin(), clips[i % 2].end());
    std::string path = dir.Write("many.m1v", many);
    MpegInfo *info = LoadFile(path);
    ASSERT_EQ(info->picCount, 50 * copies);
    for (int n = 0; n <= 200; n++)
        Show(info, n);
    ASSERT_LT(lseek(DecoderInput().fd, 0, SEEK_CUR), (off_t)many.size()) << "the input has read it all";
    lseek(DecoderInput().fd, 0, SEEK_SET);
    for (int n = 201; n < 480; n++)
        Show(info, n);
    ASSERT_TRUE(FrameAccessCanContinueTo(480));
    EXPECT_TRUE(Show(info, 480) == CliFrame(path, 480));
    ReleaseMPEG(info);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
}

// Streams whose frame numbers part from the index entries (a field of a
// pair lost: its partner is left alone): stepping through them goes on
// with the run while the frames asked for restart where it did, so a new
// run starts at most once per restart picture instead of at every step,
// and each frame, stepping on and back, is zunt-cli frame's.
TEST(ReachFrame, StreamsWhoseNumbersPartFromTheIndexGoOn)
{
    TempDir dir;
    // fld_dc: field pictures, two GOPs of 12 frames and a last I-frame.
    const std::vector<uint8_t> fields = ReadAll(FixturePath("fld_dc.m2v"));
    const uint8_t picture[4] = {0, 0, 1, 0};
    std::vector<size_t> at;
    for (auto it = fields.begin(); (it = std::search(it, fields.end(), picture, picture + 4)) != fields.end(); ++it)
        at.push_back((size_t)(it - fields.begin()));
    ASSERT_EQ(at.size(), 50u);
    // The field lost: in the first GOP, in the second.
    for (size_t lost : {5u, 31u}) {
        SCOPED_TRACE("field " + std::to_string(lost) + " lost");
        std::vector<uint8_t> cut = fields;
        cut.erase(cut.begin() + (long)at[lost], cut.begin() + (long)at[lost + 1]);
        std::string path = dir.Write("lone_field_" + std::to_string(lost) + ".m2v", cut);
        MpegInfo *info = LoadFile(path);
        ReleaseFrameAccess();
        int count = info->picCount, runs = 0;
        std::vector<int> restarts;
        for (int n = 0; n < count; n++) {
            restarts.push_back(RestartPicture(info, n));
            if (!FrameAccessCanContinueTo(n) && !FrameAccessCache().Find(n, info->width, info->height))
                runs++;
            EXPECT_TRUE(Show(info, n) == CliFrame(path, n)) << "stepping to " << n;
        }
        restarts.erase(std::unique(restarts.begin(), restarts.end()), restarts.end());
        EXPECT_LE(runs, (int)restarts.size());
        // Back through the frames before the last restart picture's: from the cache.
        int k = RestartPicture(info, count - 2);
        for (int n = count - 3; n >= 0 && RestartPicture(info, n) == k; n--) {
            EXPECT_NE(FrameAccessCache().Find(n, info->width, info->height), nullptr) << "back to " << n;
            EXPECT_TRUE(Show(info, n) == CliFrame(path, n)) << "back to " << n;
        }
        ReleaseMPEG(info);
    }
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
}

TEST(FrameCache, StaysWithinItsBoundAndDropsTheOldestFirst)
{
    MpegInfo *info = LoadFile(FixturePath("m1_closed.m1v"));
    FrameCache &cache = FrameAccessCache();
    // 176 x 144 4:2:0 frames: room for three.
    const size_t frame = 176 * 144 * 3 / 2 + 3 * 64;
    cache.SetBound(3 * frame + frame / 2);
    ReleaseFrameAccess();
    for (int n = 0; n <= 9; n++) {
        Show(info, n);
        EXPECT_LE(cache.Bytes(), cache.Bound());
    }
    for (int n = 0; n <= 9; n++)
        EXPECT_EQ(cache.Find(n, info->width, info->height) != nullptr, n >= 7) << n;
    cache.SetBound(0);
    EXPECT_EQ(cache.Bound(), FrameCacheBound());
    EXPECT_LE(FrameCacheBound(), (size_t)512 << 20);
    ReleaseMPEG(info);
    EXPECT_EQ(cache.Bytes(), 0u);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
}

}  // namespace

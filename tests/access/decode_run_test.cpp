// Decode runs on the committed fixtures: the restart picture, the numbers
// handed out, the end of a run, field delivery and the system-stream start.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access/access.h"
#include "access/frame_capture.h"
#include "analysis/analysis.h"
#include "common/paths.h"
#include "common/temp_file.h"
#include "decoder/decoder.h"
#include "base/hooks.h"
#include "decoder/frame_stores.h"
#include "present/frame_sink.h"

using namespace zunt_test;

namespace {

// This file's end of the host callback.
FrameSink sink;

std::vector<int> HandedOut()
{
    std::vector<int> numbers;
    for (const FrameOutCall &c : frameOutLog.calls)
        numbers.push_back(c.n);
    return numbers;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; i++)
        v.push_back(i);
    return v;
}

TEST(DecodeRun, RestartPictureAndNumbering)
{
    // m1_closed: coded I P B B P B B P B B, I-pictures at entries 0, 10, 20,
    // 30, 40 (closed GOPs, no B-picture shown before its GOP's I-picture).
    // m1_bf3: coded I P B B B P B B B P B B B | I B B B P ..., I-pictures at
    // 0, 13, 25; the three B-pictures after entries 13 and 25 are frames
    // 13-15 and 25-27 and need the last P-picture of the GOP before.
    // Each case is a new run: the run before is ended, its frames forgotten.
    struct Case {
        const char *file;
        int wanted, restart;
    };
    const Case cases[] = {
        {"m1_closed.m1v", 0, 0},  {"m1_closed.m1v", 1, 0},   {"m1_closed.m1v", 9, 0},
        {"m1_closed.m1v", 10, 10}, {"m1_closed.m1v", 11, 10}, {"m1_closed.m1v", 21, 20},
        {"m1_closed.m1v", 48, 40}, {"m1_bf3.m1v", 12, 0},     {"m1_bf3.m1v", 13, 0},
        {"m1_bf3.m1v", 15, 0},    {"m1_bf3.m1v", 16, 13},    {"m1_bf3.m1v", 25, 13},
        {"m1_bf3.m1v", 27, 13},   {"m1_bf3.m1v", 28, 25},
    };
    for (const Case &c : cases) {
        MpegInfo *info = Load(FixturePath(c.file).c_str());
        std::string at = std::string(c.file) + " frame " + std::to_string(c.wanted);
        EXPECT_EQ(RestartPicture(info, c.wanted), c.restart) << at;
        hostLog = HostLog();
        ResetFrameOutLog(-1);
        ReleaseFrameAccess();
        DecodeFrame(info, c.wanted);
        // K ... N handed out, and the run asked for no more; only N is
        // converted and delivered, and -1 names it.
        EXPECT_EQ(HandedOut(), Range(c.restart, c.wanted)) << at;
        EXPECT_EQ(hostLog.runStarts, std::vector<int>{c.wanted}) << at;
        EXPECT_EQ(hostLog.rows.size(), 144u);
        for (const HostLog::Row &r : hostLog.rows)
            ASSERT_EQ(r.frame, c.wanted);
        ReleaseMPEG(info);
    }
}

TEST(DecodeRun, NoIPictureBeforeTheWantedOneStartsAtEntryZero)
{
    // m1_nob: I P P ... with I at 0, 12, 24, ...; frames 1 ... 11 have no
    // I-picture but entry 0 before them, frame 12 starts at its own.
    MpegInfo *info = Load(FixturePath("m1_nob.m1v").c_str());
    ASSERT_EQ(info->picIndex[12].type, 'I');
    ResetFrameOutLog(-1);
    DecodeFrame(info, 11);
    EXPECT_EQ(HandedOut().front(), 0);
    ResetFrameOutLog(-1);
    ReleaseFrameAccess();
    DecodeFrame(info, 12);
    EXPECT_EQ(HandedOut().front(), 12);

    ReleaseMPEG(info);
}

TEST(DecodeRun, LastLineEndsWithTheFlushAtTheEndOfTheFile)
{
    MpegInfo *info = Load(FixturePath("m1_closed.m1v").c_str());
    ResetFrameOutLog(49);
    DecodeFrame(info, 49);
    EXPECT_EQ(HandedOut(), Range(40, 49));
    EXPECT_EQ(frameOutLog.captured.n, 49);
    EXPECT_EQ(hostLog.rows.size(), 144u);
    ReleaseMPEG(info);
}

TEST(DecodeRun, NumbersContinueAcrossSequences)
{
    // cat_grow: 25 frames of 176 x 144, a sequence end, 25 frames of 352 x 288.
    MpegInfo *info = Load(FixturePath("cat_grow.m1v").c_str());
    ASSERT_EQ(info->picCount, 50);
    // Frames 20 ... 26 in one run: it starts in the first sequence.
    int restart = RestartPicture(info, 20);
    ASSERT_LT(restart, 25) << "the run must start in the first sequence";
    ResetFrameOutLog(-1);
    DecodeMPEG(info, 20, 26);
    EXPECT_EQ(HandedOut(), Range(restart, 26));
    // Frames 20 ... 24 at the first size, 25 and 26 at the second.
    EXPECT_EQ(hostLog.pixels, 5 * 176L * 144 + 2 * 352L * 288);
    EXPECT_EQ(info->width, 352);
    // A run inside the first sequence again gets its size back.
    DecodeFrame(info, 5);
    EXPECT_EQ(info->width, 176);
    EXPECT_EQ(info->height, 144);
    ReleaseMPEG(info);
}

TEST(DecodeRun, FramesOutsideTheIndexDoNothing)
{
    MpegInfo *info = Load(FixturePath("m1_closed.m1v").c_str());
    for (int n : {-1, 50, 1000}) {
        hostLog = HostLog();
        ResetFrameOutLog(-1);
        DecodeFrame(info, n);
        EXPECT_TRUE(hostLog.runStarts.empty()) << n;
        EXPECT_TRUE(frameOutLog.calls.empty()) << n;
    }
    ReleaseMPEG(info);
}

TEST(DecodeRun, StreamWithoutPicturesDoesNothing)
{
    TempDir dir;
    // A sequence header and a sequence end code: 176 x 144, no picture.
    std::string path = dir.Write("empty.m1v", {0x00, 0x00, 0x01, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0, 0x18,
                                               0x00, 0x00, 0x01, 0xB7});
    MpegInfo *info = Load(path.c_str());
    ASSERT_EQ(info->picCount, 0);
    ResetFrameOutLog(-1);
    DecodeFrame(info, 0);
    EXPECT_TRUE(hostLog.runStarts.empty());
    EXPECT_TRUE(frameOutLog.calls.empty());
    ReleaseMPEG(info);
}

TEST(DecodeRun, InterlacedFrameArrivesAsTwoFields)
{
    MpegInfo *info = Load(FixturePath("m2_tff.m2v").c_str());
    ResetFrameOutLog(5);
    DecodeFrame(info, 5);
    std::vector<FrameOutCall> mine;
    for (const FrameOutCall &c : frameOutLog.calls)
        if (c.n == 5)
            mine.push_back(c);
    ASSERT_EQ(mine.size(), 2u);
    const int cw = mine[0].codedWidth;
    EXPECT_EQ(cw, 352);
    EXPECT_EQ((std::vector<int>{mine[0].offset, mine[0].stride, mine[0].rows}), (std::vector<int>{0, 2 * cw, 144}));
    EXPECT_EQ((std::vector<int>{mine[1].offset, mine[1].stride, mine[1].rows}), (std::vector<int>{cw, 2 * cw, 144}));
    ReleaseMPEG(info);
}

// Luma of a BGR pixel, near enough to tell rows of different fields apart.
double Luma(const unsigned char *bgr)
{
    return 16 + (65.738 * bgr[2] + 129.057 * bgr[1] + 25.064 * bgr[0]) / 256;
}

std::vector<unsigned char> shown;
void KeepShown(void *, int)
{
    shown.assign(FrameBuffer, FrameBuffer + (size_t)sink.Width() * sink.Height() * 3);
}

TEST(DecodeRun, FieldRowsAreWovenOrStackedInThePicture)
{
    // The two fields of mj_intl come from different moments, so a field row
    // matches only the frame row it was taken from.
    MpegInfo *info = AnalyzeMPEG(FixturePath("mj_intl.m2v").c_str(), sink.Callback());
    struct Case {
        FieldLayout layout;
        int (*frameRow)(int y);  // the frame row shown in picture row y
    };
    const Case cases[] = {
        {FieldLayout::Woven, [](int y) { return y; }},
        {FieldLayout::Stacked, [](int y) { return y < 144 ? 2 * y : 2 * (y - 144) + 1; }},
    };
    for (const Case &c : cases) {
        sink.SetFieldLayout(c.layout);
        ScopedHooks restore;
        Hooks().frameShown = {KeepShown};
        sink.Receive(kHostShowFrame, CallbackArg(7), nullptr);
        ResetFrameOutLog(7);
        shown.clear();
        ReleaseFrameAccess();  // handed out again, not taken from the cache
        DecodeFrame(info, 7);
        const CapturedFrame &f = frameOutLog.captured;
        ASSERT_EQ(shown.size(), (size_t)352 * 288 * 3);
        double right = 0, wrong = 0;
        for (int y = 0; y < 288; y++) {
            int row = c.frameRow(y), other = row ^ 1;  // the same place in the other field
            for (int x = 0; x < 352; x++) {
                double luma = Luma(&shown[((size_t)y * 352 + x) * 3]);
                right += std::fabs(luma - f.y[(size_t)row * 352 + x]);
                wrong += std::fabs(luma - f.y[(size_t)other * 352 + x]);
            }
        }
        right /= 352.0 * 288;
        wrong /= 352.0 * 288;
        EXPECT_LT(right, 1.5);
        EXPECT_GT(wrong, 2 * right);
    }
    sink.SetFieldLayout(FieldLayout::Woven);
    ReleaseMPEG(info);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
}

TEST(DecodeRun, SystemStreamStartsAtAPackStartBeforeTheRestartPicture)
{
    // Packs of 8192 bytes: the pack start often lies more than 2048 bytes
    // before the picture.
    MpegInfo *info = Load(FixturePath("ps1_p8192.mpg").c_str());
    std::vector<uint8_t> file = ReadAll(FixturePath("ps1_p8192.mpg"));
    auto packAt = [&](int64_t s) { return s >= 0 && !memcmp(&file[(size_t)s], "\x00\x00\x01\xBA", 4); };
    bool farBack = false;
    for (int i = 0; i < info->picCount; i++) {
        if (info->picIndex[i].type != 'I')
            continue;
        int64_t p = info->picIndex[i].offset;
        int64_t s = FindPackStartBefore(p);
        if (p > 4) {
            ASSERT_TRUE(packAt(s)) << "entry " << i;
            EXPECT_LE(s, p - 4);
            for (int64_t t = s + 1; t <= p - 4; t++)
                ASSERT_FALSE(packAt(t)) << "a later pack start at " << t << " for entry " << i;
        }
        farBack |= p - s > 2048;
    }
    EXPECT_TRUE(farBack) << "the fixture no longer tests the search beyond 2048 bytes";
    ReleaseMPEG(info);
}

// The packets of a system stream without its pack and system headers.
std::vector<uint8_t> PacketsOnly(const std::vector<uint8_t> &b)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i + 6 <= b.size()) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
            break;
        uint8_t code = b[i + 3];
        if (code == 0xB9) {
            out.insert(out.end(), b.begin() + (long)i, b.end());
            return out;
        }
        size_t size = code == 0xBA ? ((b[i + 4] & 0xC0) == 0x40 ? 14 + (b[i + 13] & 7) : 12)
                                   : 6 + ((size_t)b[i + 4] << 8 | b[i + 5]);
        if (code != 0xBA && code != 0xBB)
            out.insert(out.end(), b.begin() + (long)i, b.begin() + (long)std::min(b.size(), i + size));
        i += size;
    }
    return out;
}

// Without pack headers the run starts at the video packet before the
// restart picture, not at the file's start, and still shows the frame.
TEST(DecodeRun, PacketsWithoutPacksStartAtThePacketBeforeThePicture)
{
    TempDir dir;
    std::vector<uint8_t> file = PacketsOnly(ReadAll(FixturePath("ps1_p2048.mpg")));
    ASSERT_GT(file.size(), 100000u);
    MpegInfo *info = Load(dir.Write("packets.mpg", file).c_str());
    ASSERT_EQ(systemStream, 1);
    auto packetAt = [&](int64_t s) { return !memcmp(&file[(size_t)s], "\x00\x00\x01\xE0", 4); };
    int late = 0;
    for (int i = 0; i < info->picCount; i++) {
        int64_t p = info->picIndex[i].offset;
        if (p < 20000)
            continue;
        int64_t s = FindPackStartBefore(p);
        ASSERT_TRUE(packetAt(s)) << "entry " << i << " at " << p << ": " << s;
        ASSERT_LE(s, p - 4);
        for (int64_t t = s + 1; t <= p - 4; t++)
            ASSERT_FALSE(packetAt(t)) << "a later packet start at " << t << " for entry " << i;
        late++;
    }
    EXPECT_GT(late, 10);
    int last = info->picCount - 1;
    ResetFrameOutLog(last);
    DecodeFrame(info, last);
    EXPECT_EQ(frameOutLog.captured.n, last);
    ReleaseMPEG(info);
}

TEST(DecodeRun, ColoursDoNotDependOnTheFileLoadedBefore)
{
    // m2_prog has no colour description; m2_bt709 says matrix 1.
    auto pixels = [](const char *name) {
        MpegInfo *info = Load(FixturePath(name).c_str());
        hostLog.keepPixels = true;
        DecodeFrame(info, 3);
        std::vector<int> v = hostLog.pixelValues;
        ReleaseMPEG(info);
        return v;
    };
    std::vector<int> fresh = pixels("m2_prog.m2v");
    pixels("m2_bt709.m2v");
    EXPECT_EQ(pixels("m2_prog.m2v"), fresh);
}

TEST(DecodeRun, EachFrameSendsWidthTimesHeightPixels)
{
    // Sizes that are not multiples of 16, 4:2:2, interlaced, a program stream.
    for (const char *name : {"m2_360x240.m2v", "m2_350x200.m2v", "m2_422.m2v", "mj_intl.m2v", "ps2_vob.mpg"}) {
        MpegInfo *info = Load(FixturePath(name).c_str());
        DecodeMPEG(info, 10, 14);
        EXPECT_EQ(hostLog.pixels, 5L * info->width * info->height) << name;
        ReleaseMPEG(info);
    }
}

TEST(Release, FreesWhatTheStreamAndItsRunsHeld)
{
    MpegInfo *info = Load(FixturePath("m2_422.m2v").c_str());
    DecodeFrame(info, 20);
    EXPECT_TRUE(FrameStoresExist());  // the run waits for the next frame
    ReleaseMPEG(info);
    EXPECT_FALSE(FrameStoresExist());
    EXPECT_EQ(DecoderInput().fd, -1);
    EXPECT_EQ(info->picIndex, nullptr);
    EXPECT_EQ(info->gopIndex, nullptr);
    EXPECT_EQ(info->Clip, nullptr);
    EXPECT_EQ(info->picCount, 0);
    EXPECT_EQ(info->gopCount, 0);
    EXPECT_FALSE(LogIsOpen());

    // A stream that failed to open releases without harm, and the next one
    // decodes at its own size and chroma format.
    info = AnalyzeMPEG("/nonexistent/file.mpg", CountingCallback);
    ReleaseMPEG(info);
    info = Load(FixturePath("m2_tff.m2v").c_str());
    hostLog = HostLog();
    DecodeFrame(info, 2);
    EXPECT_EQ(hostLog.pixels, 352L * 288);
    ReleaseMPEG(info);
}

TEST(DecodeRun, PacketLayerDamageIsPassedOver)
{
    // Overwrite the start code right after the first video packet past the
    // last picture with 0x000001B0: the packet layer goes on at the next
    // start code and the last frame still arrives.
    TempDir dir;
    MpegInfo *good = Load(FixturePath("ps1_noaudio.mpg").c_str());
    int last = good->picCount - 1;
    size_t from = (size_t)good->picIndex[last].offset;
    ReleaseMPEG(good);
    std::vector<uint8_t> file = ReadAll(FixturePath("ps1_noaudio.mpg"));
    size_t at = 0;
    for (size_t i = from; i + 6 < file.size(); i++)
        if (!memcmp(&file[i], "\x00\x00\x01\xE0", 4)) {
            at = i + 6 + ((size_t)file[i + 4] << 8 | file[i + 5]);
            break;
        }
    ASSERT_GT(at, 0u);
    file[at + 3] = 0xB0;
    MpegInfo *info = Load(dir.Write("bad.mpg", file).c_str());
    ResetFrameOutLog(last);
    DecodeFrame(info, last);
    EXPECT_EQ(frameOutLog.captured.n, last);
    ReleaseMPEG(info);
}

}  // namespace

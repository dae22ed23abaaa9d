// Frame accuracy: the frame that a run for line N hands to the pixel output
// is FFmpeg's display-order frame N of the same file, for every fixture.

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "access/frame_capture.h"
#include "analysis/analysis.h"
#include "common/expected.h"
#include "common/reference.h"

using namespace zunt_test;

namespace {

constexpr double kMinPsnr = 45.0;

// Where our numbering and FFmpeg's output differ.
int ReferenceIndex(const Fixture &fx, int n)
{
    // FFmpeg drops the leading B-pictures of a stream that starts with an
    // open GOP; we decode and number them, so our frame n is its n - dropped.
    return n - (int)(fx.Int("pics") - fx.Int("frames"));
}

std::vector<int> FramesToTry(const MpegInfo *info)
{
    std::set<int> frames = {0, 1, 2, info->picCount - 1};
    for (int i = 0; i < info->picCount; i++)
        if (info->picIndex[i].type == 'I')
            for (int d = -1; d <= 2; d++)
                frames.insert(i + d);
    std::mt19937 random(20251222);
    std::uniform_int_distribution<int> any(0, info->picCount - 1);
    for (int i = 0; i < 8; i++)
        frames.insert(any(random));
    std::vector<int> out;
    for (int n : frames)
        if (n >= 0 && n < info->picCount)
            out.push_back(n);
    return out;
}

class FrameAccuracy : public ::testing::TestWithParam<Fixture> {};

TEST_P(FrameAccuracy, EveryLineShowsFFmpegsFrame)
{
    const Fixture &fx = GetParam();
    zunt_ref::Reference ref;
    std::string error;
    ASSERT_TRUE(ref.load(std::string(ZUNT_FIXTURES) + "/" + fx.name.substr(0, fx.name.rfind('.')) + ".ref",
                         &error))
        << error;
    MpegInfo *info = Load(fx.Path().c_str());
    ASSERT_GT(info->picCount, 0);
    double worst = 99.0;
    int checked = 0;
    for (int n : FramesToTry(info)) {
        ResetFrameOutLog(n);
        DecodeFrame(info, n);
        int m = ReferenceIndex(fx, n);
        const CapturedFrame &got = frameOutLog.captured;
        if (m < 0 || m >= (int)ref.frames.size()) {
            // No FFmpeg frame to compare with: the open-GOP pictures before
            // the first I-picture.
            continue;
        }
        ASSERT_EQ(got.n, n) << fx.name << ": frame " << n << " was not handed out";
        // An interlaced frame comes as its two fields.
        EXPECT_EQ(got.calls, fx.Int("progseq", 1) == 0 ? 2 : 1) << fx.name << " frame " << n;
        zunt_ref::RefFrame frame = zunt_ref::make_frame(got.width, got.height, got.chroma, got.y.data(), got.width,
                                                        got.cb.data(), got.chromaWidth, got.cr.data(),
                                                        got.chromaWidth);
        double own = zunt_ref::psnr_all(frame, ref.frames[m]);
        EXPECT_GE(own, kMinPsnr) << fx.name << " frame " << n << " (reference " << m << ")";
        for (int neighbour : {m - 1, m + 1}) {
            if (neighbour < 0 || neighbour >= (int)ref.frames.size())
                continue;
            EXPECT_GT(own, zunt_ref::psnr_all(frame, ref.frames[neighbour]))
                << fx.name << " frame " << n << " looks like reference frame " << neighbour;
        }
        worst = std::min(worst, own);
        checked++;
    }
    EXPECT_GT(checked, 0);
    RecordProperty("min_psnr", std::to_string(worst));
    printf("[ psnr     ] %-16s %2d frames, min %.2f dB\n", fx.name.c_str(), checked, worst);
    ReleaseMPEG(info);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameAccuracy, ::testing::ValuesIn(LoadFixtures()),
                         [](const auto &info) { return zunt_test::TestName(info.param); });

}  // namespace

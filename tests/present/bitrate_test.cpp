// The bit rate figures on hand-made records, for what the fixtures do not
// hold: pictures before the first GOP header, a GOP header without a
// picture, fewer pictures than a second, no frame rate. The figures on
// real streams are checked against ffprobe in tests/cli/bitrate_test.py.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/bitrate.h"

namespace {

// A record of pictures with the given types and sizes, 1000 bytes apart in
// the file, and GOP headers just before the pictures named.
struct Record {
    std::vector<PicEntry> index;
    std::vector<uint32_t> sizes;
    std::vector<int64_t> gops;
    MpegInfo info{};

    Record(const std::string &types, std::vector<uint32_t> s, const std::vector<int> &gopBefore, double fps)
        : sizes(std::move(s))
    {
        for (size_t i = 0; i < types.size(); i++)
            index.push_back(PicEntry{(int64_t)(i + 1) * 1000, types[i]});
        for (int p : gopBefore)
            gops.push_back((int64_t)(p + 1) * 1000 - 12);
        info.picIndex = index.data();
        info.picSize = sizes.data();
        info.gopIndex = gops.data();
        info.picCount = (int)index.size();
        info.gopCount = (int)gops.size();
        info.frameRate = fps;
    }
};

std::vector<int> Starts(const std::vector<BitrateSpan> &spans)
{
    std::vector<int> starts;
    for (const BitrateSpan &s : spans)
        starts.push_back(s.firstPicture);
    return starts;
}

TEST(Bitrate, GopsBeginAtTheFirstPictureAfterTheirHeader)
{
    struct Case {
        const char *what;
        std::string types;
        std::vector<int> gopBefore;
        std::vector<int> starts;
    } cases[] = {
        {"every GOP header before an I-picture", "IPBBIPBB", {0, 4}, {0, 4}},
        {"pictures before the first GOP header make a group", "BBPIPBB", {3}, {0, 3}},
        {"no GOP header at all: one group", "IPPP", {}, {0}},
        {"two headers before one picture: one group", "IPIP", {0, 2, 2}, {0, 2}},
        {"a header after the last picture starts nothing", "IPP", {0, 3}, {0}},
    };
    for (const Case &c : cases) {
        Record r(c.types, std::vector<uint32_t>(c.types.size(), 100), c.gopBefore, 25);
        BitrateProfile p = MeasureBitrate(&r.info);
        EXPECT_EQ(Starts(p.gops), c.starts) << c.what;
        int64_t bytes = 0;
        for (const BitrateSpan &g : p.gops)
            bytes += g.bytes;
        EXPECT_EQ(bytes, p.bytes) << c.what;
    }
}

TEST(Bitrate, PeakSecondAndSecondsAtAFractionalRate)
{
    // 70 pictures at 29.97/s: seconds of 30, 30 and 10 pictures; the
    // heaviest 30 consecutive pictures are 20..49 (pictures 40..49 weigh 10).
    std::vector<uint32_t> sizes(70, 1000);
    for (int i = 40; i < 50; i++)
        sizes[i] = 10000;
    Record r(std::string(70, 'P'), sizes, {}, 30000.0 / 1001);
    BitrateProfile p = MeasureBitrate(&r.info);
    ASSERT_EQ(p.seconds.size(), 3u);
    EXPECT_EQ(p.seconds[0].pictures, 30);
    EXPECT_EQ(p.seconds[1].pictures, 30);
    EXPECT_EQ(p.seconds[2].pictures, 10);
    EXPECT_EQ(p.peakSecondPicture, 20);
    EXPECT_DOUBLE_EQ(p.peakSecond, (20 * 1000 + 10 * 10000) * 8 * (30000.0 / 1001) / 30);
    EXPECT_EQ(p.largestPicture, 40);

    // Fewer pictures than a second: the peak is the whole stream's rate.
    Record shortOne("IPB", {3000, 2000, 1000}, {0}, 25);
    BitrateProfile q = MeasureBitrate(&shortOne.info);
    EXPECT_DOUBLE_EQ(q.peakSecond, q.average);
    EXPECT_DOUBLE_EQ(q.average, 6000 * 8 * 25.0 / 3);
}

TEST(Bitrate, EachPictureKnowsTheFrameThatShowsIt)
{
    // Coding order I P B B P B B: frames show I B B P B B P.
    Record r("IPBBPBB", std::vector<uint32_t>(7, 500), {0}, 25);
    BitrateProfile p = MeasureBitrate(&r.info);
    EXPECT_EQ(p.frameOf, (std::vector<int>{0, 3, 1, 2, 6, 4, 5}));
    for (int picture = 0; picture < 7; picture++)
        EXPECT_EQ(p.pictureOf[p.frameOf[picture]], picture);
}

TEST(Bitrate, NothingToMeasureWithoutSizesOrFrameRate)
{
    Record noRate("IPP", {1, 2, 3}, {0}, 0);
    EXPECT_EQ(MeasureBitrate(&noRate.info).pictures, 0);
    EXPECT_EQ(MeasuredBitRate(&noRate.info), 0);
    Record noSizes("IPP", {1, 2, 3}, {0}, 25);
    noSizes.info.picSize = nullptr;
    EXPECT_EQ(MeasureBitrate(&noSizes.info).pictures, 0);
    EXPECT_EQ(MeasureBitrate(nullptr).pictures, 0);
}

}  // namespace

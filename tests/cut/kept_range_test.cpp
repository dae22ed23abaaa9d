// The kept-range rule over hand-made indexes, in coding order.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cut/cut.h"
#include "cut/kept_range.h"

namespace {

std::vector<PicEntry> Index(const std::string &coded)
{
    std::vector<PicEntry> index;
    for (char c : coded) {
        PicEntry e{};
        e.offset = (int64_t)index.size() * 100;
        e.type = c;
        index.push_back(e);
    }
    return index;
}

struct Case {
    const char *coded;  // picture types in coding order
    int first, last;
    int keptFirst, keptLast;    // display order
    int firstPicture, lastPicture;  // coding order
    std::vector<int> dropped;
};

// Coding I P B B P B B I B B P B B P shows as I B B P B B P B B I B B P P:
// frames 0-13, I-frames 0 (picture 0) and 9 (picture 7).
const char kOpen[] = "IPBBPBBIBBPBBP";

TEST(KeptRange, FollowsTheRuleInDisplayOrder)
{
    const Case cases[] = {
        {kOpen, 0, 0, 0, 0, 0, 0, {}},           // a single I-frame
        {kOpen, 0, 1, 0, 3, 0, 3, {}},           // ends on a B: up to the P after it
        {kOpen, 2, 3, 0, 3, 0, 3, {}},           // starts on a B, ends on a P
        {kOpen, 4, 6, 0, 6, 0, 6, {}},           // starts on a B inside the first GOP
        {kOpen, 9, 9, 9, 9, 7, 7, {}},           // the second I alone
        {kOpen, 10, 11, 9, 12, 7, 12, {8, 9}},   // B-frames after an I
        {kOpen, 7, 9, 0, 9, 0, 9, {}},           // ends on an I; the B-pictures before it stay
        {kOpen, 12, 13, 9, 13, 7, 13, {8, 9}},   // to the last frame, from a P: leading B-pictures go
        {kOpen, 1, 12, 0, 12, 0, 12, {}},        // across GOPs
        {"IPPPIPPP", 5, 6, 4, 6, 4, 6, {}},      // no B-frames
    };
    for (const Case &c : cases) {
        std::vector<PicEntry> index = Index(c.coded);
        KeptRange r;
        std::string error = FindKeptRange(index.data(), (int)index.size(), c.first, c.last, &r);
        SCOPED_TRACE(std::string(c.coded) + " " + std::to_string(c.first) + "-" + std::to_string(c.last));
        ASSERT_EQ(error, "");
        EXPECT_EQ(r.firstFrame, c.keptFirst);
        EXPECT_EQ(r.lastFrame, c.keptLast);
        EXPECT_EQ(r.firstPicture, c.firstPicture);
        EXPECT_EQ(r.lastPicture, c.lastPicture);
        EXPECT_EQ(r.dropped, c.dropped);
    }
}

TEST(KeptRange, RefusesWhatCannotBeKept)
{
    std::vector<PicEntry> index = Index(kOpen);
    std::vector<PicEntry> noI = Index("PBBPBB");
    KeptRange r;
    EXPECT_EQ(FindKeptRange(index.data(), 14, 5, 4, &r), "first frame 5 is after last frame 4");
    EXPECT_EQ(FindKeptRange(index.data(), 14, 3, 14, &r), "frame 14 is past the last frame (13)");
    EXPECT_EQ(FindKeptRange(noI.data(), 6, 2, 3, &r), "no I-frame at or before frame 2");
}

TEST(KeptRange, TextsNameTheFrames)
{
    KeptRange r;
    r.firstFrame = 1230;
    r.lastFrame = 2347;
    EXPECT_EQ(KeptRangeText(r), "kept frames 1230-2347 (1118 frames)");
    EXPECT_EQ(RangeStatusText(1234, 2345, r), "Range 1234-2345, saves 1230-2347 (1118 frames)");
    EXPECT_EQ(RangeStatusText(1230, 2347, r), "Range 1230-2347 (1118 frames)");
    r.lastFrame = 1230;
    EXPECT_EQ(KeptRangeText(r), "kept frames 1230-1230 (1 frame)");
    r.lastFrame = 2347;
    EXPECT_EQ(CutName("/videos/holiday.trip.VOB", r), "/videos/holiday.trip_01230-02347.VOB");
    EXPECT_EQ(CutName("capture", r), "capture_01230-02347");
    EXPECT_EQ(CutName("./.hidden", r), "./.hidden_01230-02347");
}

}  // namespace

// Each picture's size in bytes of the video stream, against ffprobe's packets
// of the video stream (for MPEG video one packet per frame, a field pair's
// two fields in one), read from the committed file at test time.

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "common/expected.h"
#include "common/quiet.h"
#include "common/probed_packets.h"

using namespace zunt_test;

namespace {

class PictureSizes : public ::testing::TestWithParam<Fixture> {};

TEST_P(PictureSizes, EqualTheProbedPacketsInStreamOrder)
{
    const Fixture &f = GetParam();
    std::vector<ProbedPacket> probed = ListedPackets(f, ProbedVideoPackets(f.Path(), VideoStream(f)));
    SetLogEnabled(false);
    MpegInfo *info = AnalyzeMPEG(f.Path().c_str(), Quiet);
    ASSERT_EQ(info->picCount, (int)probed.size());
    for (int i = 0; i < info->picCount; i++)
        EXPECT_EQ((long)info->picSize[i], probed[i].size) << "picture " << i << " (" << info->picIndex[i].type << ")";
    ReleaseMPEG(info);
}

// A transport stream damaged on purpose loses other bytes in each reader
// (the damage of an elementary stream loses none).
std::vector<Fixture> Undamaged()
{
    std::vector<Fixture> all = LoadFixtures(), kept;
    for (const Fixture &f : all)
        if (!f.Has("damaged") || f.Get("kind") != "ts")
            kept.push_back(f);
    return kept;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PictureSizes, ::testing::ValuesIn(Undamaged()),
                         [](const ::testing::TestParamInfo<Fixture> &p) { return TestName(p.param); });

}  // namespace

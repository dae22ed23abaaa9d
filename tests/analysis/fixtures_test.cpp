// The scan on streams that real encoders made: the counts equal what
// ffprobe reported when the fixtures were made.

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "common/expected.h"
#include "common/quiet.h"
#include "container/transport.h"
#include "decoder/decoder.h"

#include <algorithm>

using namespace zunt_test;

namespace {

TEST(Fixtures, ScanCountsMatchTheEncodersPictures)
{
    SetLogEnabled(false);
    std::vector<Fixture> fixtures = LoadFixtures();
    ASSERT_GE(fixtures.size(), 10u);
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.name);
        MpegInfo *info = AnalyzeMPEG(f.Path().c_str(), Quiet);
        ASSERT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << info->message;
        // The psend flag says whether the system stream ends with 0x000001B9.
        if (f.Get("kind") == "ps" && f.Int("psend", 0) == 1)
            EXPECT_STREQ(info->message, "");
        else
            EXPECT_STREQ(info->message, " Missing Endcode");
        EXPECT_EQ(systemStream, f.Get("kind") == "es" ? 0 : 1);
        EXPECT_EQ(DecoderInput().transportStream, f.Get("kind") == "ts" ? 1 : 0);
        // One entry per frame, also for field pictures (a pair's first field).
        EXPECT_EQ(info->picCount, f.Int("pics"));
        int counts[128] = {};
        for (int i = 0; i < info->picCount; i++)
            counts[(unsigned char)info->picIndex[i].type]++;
        EXPECT_EQ(counts['I'], f.Int("I"));
        EXPECT_EQ(counts['P'], f.Int("P"));
        EXPECT_EQ(counts['B'], f.Int("B"));
        // ffprobe's types are in display order: the same letters, reordered.
        std::string probed = f.Get("ffprobe");
        if (f.Int("frames") == f.Int("pics")) {
            for (char t : {'I', 'P', 'B'})
                EXPECT_EQ(counts[(int)t], std::count(probed.begin(), probed.end(), t)) << t;
        }
        EXPECT_EQ(info->gopCount, f.Int("gops"));
        EXPECT_EQ(info->hasAudio, f.Int("audio"));
        EXPECT_EQ(info->width, f.Int("width"));
        EXPECT_EQ(info->height, f.Int("height"));
        for (int i = 1; i < info->picCount; i++)
            ASSERT_LT(info->picIndex[i - 1].offset, info->picIndex[i].offset);
        ReleaseMPEG(info);
    }
}

}  // namespace

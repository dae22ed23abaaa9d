// A scan that stops once it has enough pictures (what zunt-cli frame asks
// for): its index is the first part of the whole scan's, entry for entry,
// and a file with fewer pictures is scanned to its end.

#include <gtest/gtest.h>

#include <vector>

#include "analysis/analysis.h"
#include "common/expected.h"
#include "common/quiet.h"

using namespace zunt_test;

namespace {

struct Index {
    std::string message;
    std::vector<PicEntry> pictures;
    std::vector<uint32_t> sizes;
    std::vector<int64_t> gops;
};

Index Scan(const std::string &path, int32_t enough)
{
    MpegInfo *info = AnalyzeMPEG(path.c_str(), Quiet, enough);
    Index index{info->message, {}, {}, {}};
    for (int i = 0; i < info->picCount; i++) {
        index.pictures.push_back(info->picIndex[i]);
        index.sizes.push_back(info->picSize[i]);
    }
    index.gops.assign(info->gopIndex, info->gopIndex + info->gopCount);
    ReleaseMPEG(info);
    return index;
}

class ScanLimit : public ::testing::TestWithParam<Fixture> {};

TEST_P(ScanLimit, StopsWithTheWholeScansFirstEntries)
{
    SetLogEnabled(false);
    const std::string path = GetParam().Path();
    Index whole = Scan(path, 0);
    const int count = (int)whole.pictures.size();
    ASSERT_GT(count, 2);
    for (int enough : {1, 2, count / 2, count - 1, count, count + 3}) {
        SCOPED_TRACE("enough " + std::to_string(enough));
        Index part = Scan(path, enough);
        const int n = (int)part.pictures.size();
        if (enough >= count) {
            EXPECT_EQ(n, count) << "scanned to the end";
            EXPECT_EQ(part.message, whole.message);
        } else {
            // A field pair is one entry: the stop may come a little later.
            EXPECT_GE(n, enough);
            EXPECT_LE(n, count);
            if (n < count) {
                EXPECT_EQ(part.message, "") << "stopped: nothing known of the end code";
            }
        }
        for (int i = 0; i < n && i < count; i++) {
            EXPECT_EQ(part.pictures[i].offset, whole.pictures[i].offset) << "picture " << i;
            EXPECT_EQ(part.pictures[i].type, whole.pictures[i].type) << "picture " << i;
            EXPECT_EQ(part.sizes[i], whole.sizes[i]) << "picture " << i;
        }
        ASSERT_LE(part.gops.size(), whole.gops.size());
        EXPECT_TRUE(std::equal(part.gops.begin(), part.gops.end(), whole.gops.begin()));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScanLimit, ::testing::ValuesIn(LoadFixtures()),
                         [](const ::testing::TestParamInfo<Fixture> &p) { return TestName(p.param); });

}  // namespace

// A decode run's work is bounded by the pictures between its restart
// picture and the wanted frame: the run for frame n decodes the frames
// from the restart picture to n in display order, the reference picture
// that comes before n in coded order, and the picture whose start tells
// the decoder that the one before it is complete (two fields each in a
// stream of field pictures); a run that goes on from the call before has
// decoded part of them already. Damaged files are bounded by their length
// (see damaged_inputs_test.cpp).

#include <gtest/gtest.h>

#include "common/expected.h"
#include "robustness/run_case.h"

using namespace robustness;
using zunt_test::Fixture;

namespace {

class WorkBound : public testing::TestWithParam<Fixture> {};

TEST_P(WorkBound, ARunDecodesNoMoreThanItsRestartDistance)
{
    const Fixture &f = GetParam();
    const int perFrame = f.Has("fields") ? 2 : 1;
    Outcome out = RunCase(f.Path(), RunOptions{});
    ASSERT_FALSE(out.fatal) << out.fatalText;
    ASSERT_EQ(out.decoded.size(), 3u);
    for (size_t i = 0; i < out.decoded.size(); i++) {
        SCOPED_TRACE("frame " + std::to_string(out.wanted[i]));
        int span = out.wanted[i] - out.restart[i] + 1;
        EXPECT_LE(out.decoded[i], (span + 2) * perFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WorkBound, testing::ValuesIn(zunt_test::LoadFixtures()),
                         [](const auto &info) { return zunt_test::TestName(info.param); });

}  // namespace

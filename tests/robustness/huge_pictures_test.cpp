// Sequence headers announcing the largest sizes their fields hold. A 4095 x
// 4095 picture is decoded and arrives whole; a 16383 x 16383 picture
// (over 2 GB of stores and frame buffer) is declined before allocation.

#include <gtest/gtest.h>

#include "common/expected.h"
#include "common/limit_memory.h"
#include "common/paths.h"
#include "common/temp_file.h"
#include "robustness/damage.h"
#include "robustness/run_case.h"

using namespace robustness;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // its allocator is capped instead (asan_options.cpp)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void ExpectOneWholeFrame(const Bytes &bytes, int width, int height)
{
    zunt_test::TempDir dir;
    RunOptions options;
    options.onlyFirst = true;
    Outcome out = RunCase(dir.Write("huge.mpg", bytes), options);
    ASSERT_FALSE(out.fatal) << out.fatalText;
    EXPECT_EQ(out.message, " Missing Endcode");
    EXPECT_EQ(out.width, width);
    EXPECT_EQ(out.height, height);
    ASSERT_EQ(out.delivered.size(), 1u);
    EXPECT_EQ(out.delivered[0], 1);
    EXPECT_EQ(out.frameFault, "");
    EXPECT_TRUE(out.sourceUnchanged);
}

TEST(HugePictures, Mpeg1ElementaryStreamOf4095x4095ArrivesWhole)
{
    Bytes b = zunt_test::ReadAll(zunt_test::FixturePath("m1_closed.m1v"));
    ExpectOneWholeFrame(AnnounceSize(b, Analyse(b, false), 4095, 4095), 4095, 4095);
}

TEST(HugePictures, SystemStreamOf4095x4095ArrivesWhole)
{
    Bytes b = zunt_test::ReadAll(zunt_test::FixturePath("ps1_p2048.mpg"));
    ExpectOneWholeFrame(AnnounceSize(b, Analyse(b, true), 4095, 4095), 4095, 4095);
}

// Declined before its stores are allocated, with a text that says why. In a
// child whose address space ends 128 MB above its use the budget is small;
// under the sanitizer (no address-space limit there) an eighth of physical
// memory may still admit it, and its capped allocator fails instead.
TEST(HugePictures, APictureBeyondItsShareOfTheMemoryIsDeclined)
{
    Bytes b = zunt_test::ReadAll(zunt_test::FixturePath("m2_prog.m2v"));
    zunt_test::TempDir dir;
    std::string path = dir.Write("huge.m2v", AnnounceSize(b, Analyse(b, false), 4095, 4095, 3));
    RunOptions options;
    options.onlyFirst = true;
    EXPECT_EXIT(
        {
            if (!kAddressSanitizer)
                zunt_test::LimitMemory(128u << 20);
            RunCaseToTheEnd(path, options);
        },
        testing::ExitedWithCode(1),
        kAddressSanitizer ? "Error: (A picture of 16383 x 16383 needs [0-9]+ MB|backward_reference_frame)"
                          : "Error: A picture of 16383 x 16383 needs [0-9]+ MB to decode and show, more than the "
                            "[0-9]+ MB \\(an eighth of the memory\\) one picture may take");
}

}  // namespace

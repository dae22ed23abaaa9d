// Sequence headers announcing the largest sizes their fields hold. A 4095 x
// 4095 picture is decoded and arrives whole; the stores of a 16383 x 16383
// picture (about 1.2 GB) do not fit in a limited address space, which must
// end in the allocation's fatal text, not a crash.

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

TEST(HugePictures, StoresOf16383x16383ThatDoNotFitEndInTheirFatalText)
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
        testing::ExitedWithCode(1), "Error: backward_reference_frame\\[\\] malloc failed");
}

}  // namespace

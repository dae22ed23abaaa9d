// Values that the header parsing writes into the record, and the fatal
// paths of unsupported streams.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis.h"
#include "common/quiet.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "decoder/decoder.h"

using namespace zunt_test;

namespace {

// Feeds small hand-made MPEG video streams to the analysis and checks what comes out of their
// headers. For values, each table row supplies sequence bytes and the expected numbers, and the
// parameterized test adds one GOP and one picture, analyzes the file and compares the record. For
// fatal paths, a child process runs the analysis with a host callback that prints the error box to
// stderr, where the death test matches its text and the exit code.
struct Header {
    const char *name;
    Bytes sequence;  // sequence header and its extensions
    int width, height;
    double frameRate, bitRate;
};

class Headers : public ::testing::TestWithParam<Header> {};

TEST_P(Headers, ReachTheRecord)
{
    SetLogEnabled(false);
    TempDir dir;
    const Header &h = GetParam();
    MpegInfo *info = AnalyzeMPEG(dir.Write("h.m2v", Cat({h.sequence, Gop(), Picture(1)})).c_str(), Quiet);
    EXPECT_EQ(info->width, h.width);
    EXPECT_EQ(info->height, h.height);
    // Rates are quotients such as 30000/1001, so the comparison allows a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(info->frameRate, h.frameRate);
    EXPECT_DOUBLE_EQ(info->bitRate, h.bitRate);
    ReleaseMPEG(info);
}

// Bit rates count in units of 400 bit/s: 2875 gives 1150000, and the extension's 2 sits above the
// header's 18 bits, so (5 + 524288) * 400 = 209717200. Width works alike above 12 bits: 0 with
// extension 1 is 4096. Frame rate code 0 yields 0.0, codes 9 and 15 yield -1.
INSTANTIATE_TEST_SUITE_P(
    Values, Headers,
    ::testing::Values(
        Header{"code0", SequenceHeader(352, 288, 0, 2875), 352, 288, 0.0, 1150000.0},
        Header{"code1", SequenceHeader(352, 288, 1), 352, 288, 24000.0 / 1001.0, 1150000.0},
        Header{"code4", SequenceHeader(352, 288, 4), 352, 288, 30000.0 / 1001.0, 1150000.0},
        Header{"code8", SequenceHeader(352, 288, 8), 352, 288, 60.0, 1150000.0},
        Header{"code9", SequenceHeader(352, 288, 9), 352, 288, -1.0, 1150000.0},
        Header{"code15", SequenceHeader(352, 288, 15), 352, 288, -1.0, 1150000.0},
        Header{"vbr", SequenceHeader(352, 288, 3, 0x3FFFF), 352, 288, 25.0, 104857200.0},
        Header{"double", Cat({SequenceHeader(720, 576, 4, 15000), SequenceExtension(0, 0, 0, 1, 0)}), 720, 576,
               2 * 30000.0 / 1001.0, 6000000.0},
        Header{"half", Cat({SequenceHeader(720, 576, 4, 15000), SequenceExtension(0, 0, 0, 0, 1)}), 720, 576,
               30000.0 / 1001.0 / 2, 6000000.0},
        Header{"1920", Cat({SequenceHeader(0x780, 1080, 3), SequenceExtension(0, 0)}), 1920, 1080, 25.0,
               1150000.0},
        Header{"4096", Cat({SequenceHeader(0, 2160, 3), SequenceExtension(1, 0)}), 4096, 2160, 25.0, 1150000.0},
        Header{"bitrate ext", Cat({SequenceHeader(720, 576, 3, 5), SequenceExtension(0, 0, 2)}), 720, 576, 25.0,
               (5.0 + (2 << 18)) * 400.0}),
    [](const ::testing::TestParamInfo<Header> &p) {
        // GoogleTest accepts only letters, digits and underscores here, so "bitrate ext" becomes
        // "bitrate_ext".
        std::string n = p.param.name;
        for (char &c : n)
            if (!isalnum((unsigned char)c))
                c = '_';
        return n;
    });

int Shout(int code, char *text, const char *caption)
{
    // Only message boxes are printed; the caption in brackets is what the "[Error]" patterns below
    // match.
    if (code == kHostMessage)
        fprintf(stderr, "[%s] %s", caption, text);
    return 0;
}

void AnalyzeOrDie(const Bytes &bytes)
{
    SetLogEnabled(false);
    TempDir dir;
    AnalyzeMPEG(dir.Write("s.m2v", bytes).c_str(), Shout);
    // Reached only if the analysis returned, so exit code 0 means the stream was accepted.
    exit(0);
}

TEST(HeadersDeathTest, ScalabilityEndsTheProcessThroughTheErrorBox)
{
    // This style runs the test binary anew for each child instead of continuing in a bare fork,
    // which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes head = Cat({SequenceHeader(720, 576), SequenceExtension()});
    EXPECT_EXIT(AnalyzeOrDie(Cat({head, ScalableExtension(3), Gop(), Picture(1)})), ::testing::ExitedWithCode(1),
                "\\[Error\\] temporal scalability not implemented");
    EXPECT_EXIT(AnalyzeOrDie(Cat({head, ScalableExtension(1), Gop(), Picture(1)})), ::testing::ExitedWithCode(1),
                "\\[Error\\] spatial scalability");
    // Data partitioning and SNR scalability need no other layer.
    EXPECT_EXIT(AnalyzeOrDie(Cat({head, ScalableExtension(0), Gop(), Picture(1)})), ::testing::ExitedWithCode(0), "");
}

}  // namespace

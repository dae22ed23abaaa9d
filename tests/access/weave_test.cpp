// Interlaced frames as zunt-cli writes them: the two fields woven into the
// frame, checked frame by frame against FFmpeg's decode of the same file,
// and an odd height, whose last row belongs to the top field.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/expected.h"
#include "common/reference.h"
#include "common/run_command.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

const std::string kCli = ZUNT_CLI;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

// A TGA file as the frame verbs write it (18-byte header, 24 bits).
Picture ReadTga(const std::string &path)
{
    std::vector<uint8_t> file = ReadAll(path);
    Picture p;
    if (file.size() < 18)
        return p;
    p.width = file[12] | file[13] << 8;
    p.height = file[14] | file[15] << 8;
    if (file.size() != 18 + (size_t)p.width * p.height * 3)
        return Picture();
    p.bgr.assign(file.begin() + 18, file.end());
    return p;
}

// Frames first..last of a file through zunt-cli frames.
std::vector<Picture> Frames(const std::string &file, int first, int last)
{
    TempDir dir;
    CommandResult r = RunCommand(kCli + " frames " + Quote(file) + " " + std::to_string(first) + " " +
                                 std::to_string(last) + " " + Quote(dir.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Picture> out;
    for (int n = first; n <= last; n++) {
        char name[16];
        snprintf(name, sizeof name, "/%06d.tga", n);
        out.push_back(ReadTga(dir.path() + name));
    }
    return out;
}

// Luma back from RGB through the YCbCr to RGB matrix (crv, cbu, cgu, cgv,
// scaled by 65536): the weights that cancel both colour differences.
struct LumaWeights {
    double r, g, b;
};
LumaWeights WeightsOf(double crv, double cbu, double cgu, double cgv)
{
    double g = 1.0 / (1.0 + cgv / crv + cgu / cbu);
    return {g * cgv / crv, g, g * cgu / cbu};
}

// 8x8 block means of the luma of a picture's first `rows` rows.
std::vector<uint8_t> LumaBlocks(const Picture &p, const LumaWeights &w, int rows)
{
    std::vector<uint8_t> luma((size_t)p.width * rows);
    for (size_t i = 0; i < luma.size(); i++) {
        const uint8_t *px = &p.bgr[i * 3];
        double y = 16 + (w.r * px[2] + w.g * px[1] + w.b * px[0]) * 65536.0 / 76309.0;
        luma[i] = (uint8_t)(y < 0 ? 0 : y > 255 ? 255 : y + 0.5);
    }
    return zunt_ref::block_means(luma.data(), p.width, p.width, rows);
}

struct Interlaced {
    const char *name;
    LumaWeights weights;  // of the stream's matrix_coefficients
};

// Without a colour description the matrix is ITU-R BT.709's (1); mj_intl
// says 5 (BT.601).
const LumaWeights kBt709 = WeightsOf(117504, 138453, 13954, 34903);
const LumaWeights kBt601 = WeightsOf(104597, 132201, 25675, 53279);

class Weave : public ::testing::TestWithParam<Interlaced> {};

TEST_P(Weave, EveryFrameIsFFmpegsFrameWithItsFieldsInterleaved)
{
    const Interlaced &c = GetParam();
    std::string base = std::string(ZUNT_FIXTURES) + "/" + c.name;
    zunt_ref::Reference ref;
    std::string error;
    ASSERT_TRUE(ref.load(base.substr(0, base.rfind('.')) + ".ref", &error)) << error;
    int count = (int)ref.frames.size();
    std::vector<Picture> woven = Frames(base, 0, count - 1);
    double worst = 99;
    for (int n = 0; n < count; n++) {
        const Picture &p = woven[(size_t)n];
        ASSERT_EQ(p.width, ref.frames[(size_t)n].width) << c.name << " frame " << n;
        ASSERT_EQ(p.height, ref.frames[(size_t)n].height) << c.name << " frame " << n;
        double own = zunt_ref::psnr(LumaBlocks(p, c.weights, p.height), ref.frames[(size_t)n].plane[0]);
        EXPECT_GE(own, 35.0) << c.name << " frame " << n;
        // Not a neighbour: the frame boundaries are where FFmpeg has them.
        for (int other : {n - 1, n + 1}) {
            if (other < 0 || other >= count)
                continue;
            EXPECT_GT(own, zunt_ref::psnr(LumaBlocks(p, c.weights, p.height), ref.frames[(size_t)other].plane[0]))
                << c.name << " frame " << n << " looks like FFmpeg's frame " << other;
        }
        worst = std::min(worst, own);
    }
    printf("[ psnr     ] %-12s %d woven frames, luma min %.2f dB\n", c.name, count, worst);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Weave,
                         ::testing::Values(Interlaced{"m2_tff.m2v", kBt709}, Interlaced{"m2_bff.m2v", kBt709},
                                           Interlaced{"mj_intl.m2v", kBt601}),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// m2_tff with 287 in place of 288 rows in every sequence header: the coded
// picture is the same, so the odd frame is the even one less its last row,
// and the top field brings the last row (286).
TEST(Weave, OddHeightKeepsEveryRowAndTheFrameBoundaries)
{
    std::string even = std::string(ZUNT_FIXTURES) + "/m2_tff.m2v";
    std::vector<uint8_t> bytes = ReadAll(even);
    int patched = 0;
    for (size_t i = 0; i + 7 < bytes.size(); i++)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB3) {
            ASSERT_EQ(((bytes[i + 5] & 0x0F) << 8) | bytes[i + 6], 288);
            bytes[i + 6] = 287 & 0xFF;  // vertical_size 0x11F
            patched++;
        }
    ASSERT_GT(patched, 0);
    TempDir dir;
    std::string odd = dir.Write("odd.m2v", bytes);
    std::vector<Picture> full = Frames(even, 0, 24);
    std::vector<Picture> cut = Frames(odd, 0, 24);
    for (int n = 0; n < 25; n++) {
        const Picture &a = full[(size_t)n], &b = cut[(size_t)n];
        ASSERT_EQ(b.height, 287) << n;
        ASSERT_EQ(a.height, 288) << n;
        EXPECT_EQ(0, memcmp(b.bgr.data(), a.bgr.data(), b.bgr.size())) << "frame " << n;
    }
}

}  // namespace

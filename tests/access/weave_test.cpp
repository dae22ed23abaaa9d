// Interlaced frames of an odd height as zunt-cli writes them: the last row
// belongs to the top field and the frame boundaries stay. (Woven frames of
// every interlaced fixture against FFmpeg's decode: accuracy_test.cpp.)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/expected.h"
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

// Frame accuracy, end to end: every frame of every fixture as `zunt-cli
// frames` writes it (the TGA file) against FFmpeg's decode of the same file
// put through a plain transcription of the chroma filters and the colour
// matrix (tests/common/reference_conversion.h); and random access: a frame
// saved on its own equals the same frame of one run over the whole file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/expected.h"
#include "common/reference_conversion.h"
#include "common/reference_frames.h"
#include "common/run_command.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

const std::string kCli = ZUNT_CLI;

// An interlaced frame is written woven, its fields' rows interleaved as in
// the frame, and compared as a whole; written as two fields stacked (the top
// field, frame rows 0, 2, ..., above the bottom field), each field is
// compared on its own.
constexpr bool kWovenInterlacedFrames = true;

// IDCT differences between two conforming decoders stay within this.
constexpr double kMinPsnr = 45.0;
constexpr double kMinWithin6 = 0.995;

struct Tga {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // R, G, B per pixel, top row first
};

// A 24-bit uncompressed top-left-origin TGA, as the program writes it.
std::string ReadTga(const std::string &path, Tga *tga)
{
    std::vector<uint8_t> f = ReadAll(path);
    if (f.size() < 18)
        return "no TGA file";
    tga->width = f[12] | f[13] << 8;
    tga->height = f[14] | f[15] << 8;
    if (f[0] != 0 || f[1] != 0 || f[2] != 2 || f[16] != 24 || f[17] != 0x20)
        return "not a 24-bit top-left TGA";
    size_t n = (size_t)tga->width * tga->height;
    if (f.size() != 18 + 3 * n)
        return "file size does not fit " + std::to_string(tga->width) + "x" + std::to_string(tga->height);
    tga->rgb.resize(3 * n);
    for (size_t i = 0; i < n; i++) {
        tga->rgb[3 * i] = f[18 + 3 * i + 2];
        tga->rgb[3 * i + 1] = f[18 + 3 * i + 1];
        tga->rgb[3 * i + 2] = f[18 + 3 * i];
    }
    return "";
}

struct Score {
    double psnr = 99.0;
    double within6 = 1.0;  // share of samples at most 6 away
};

Score Compare(const uint8_t *got, const uint8_t *want, size_t samples)
{
    double squares = 0;
    size_t close = 0;
    for (size_t i = 0; i < samples; i++) {
        int d = (int)got[i] - (int)want[i];
        squares += (double)d * d;
        close += d >= -6 && d <= 6;
    }
    Score s;
    if (squares > 0)
        s.psnr = 10 * std::log10(255.0 * 255.0 * samples / squares);
    s.within6 = (double)close / samples;
    return s;
}

// The expected frame's rows in the order the file holds them, and the row
// ranges compared one by one (the whole frame, or each field).
struct Layout {
    std::vector<uint8_t> rgb;
    std::vector<std::pair<int, int>> regions;  // first row, rows
};

Layout AsWritten(const std::vector<uint8_t> &frame, int width, int height, bool interlaced)
{
    if (!interlaced || kWovenInterlacedFrames)
        return {frame, {{0, height}}};
    Layout out;
    size_t row = (size_t)width * 3;
    for (int parity = 0; parity < 2; parity++)
        for (int k = 0; k < height / 2; k++) {
            size_t r = 2 * k + parity;
            out.rgb.insert(out.rgb.end(), frame.begin() + r * row, frame.begin() + (r + 1) * row);
        }
    out.regions = {{0, height / 2}, {height / 2, height / 2}};
    out.rgb.resize(frame.size());
    return out;
}

std::string FrameFile(const TempDir &dir, int n)
{
    char name[16];
    snprintf(name, sizeof name, "%06d.tga", n);
    return dir.File(name);
}

// One run over the whole file: every frame as DIR/NNNNNN.tga.
CommandResult SaveAllFrames(const Fixture &fx, const TempDir &dir)
{
    return RunCommand(kCli + " frames " + Quote(fx.Path()) + " 0 " + std::to_string(fx.Int("pics") - 1) + " " +
                      Quote(dir.path()));
}

class FrameAccuracy : public ::testing::TestWithParam<Fixture> {};

TEST_P(FrameAccuracy, EveryFrameAsWrittenIsFFmpegsThroughTheConversion)
{
    const Fixture &fx = GetParam();
    std::string error;
    std::vector<ReferenceFrame> reference = DecodeReference(fx, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(reference.empty());
    TempDir dir;
    CommandResult run = SaveAllFrames(fx, dir);
    EXPECT_EQ(run.status, 0) << run.err;

    // A damaged fixture: the frames its loss may spoil are written but not
    // compared, since FFmpeg keeps the bytes after a lost packet and we drop
    // the rest of that PES packet.
    int damagedFirst = -1, damagedLast = -2;
    if (fx.Has("damaged"))
        sscanf(fx.Get("damaged").c_str(), "%d-%d", &damagedFirst, &damagedLast);
    double worst = 99.0, worstWithin = 1.0;
    int worstFrame = -1, compared = 0;
    for (const ReferenceFrame &ref : reference) {
        const zunt_ref::Planes &p = ref.planes;
        std::string at = fx.name + " frame " + std::to_string(ref.number);
        Tga tga;
        std::string bad = ReadTga(FrameFile(dir, ref.number), &tga);
        if (bad.empty() && (tga.width != p.width || tga.height != p.height))
            bad = "written at " + std::to_string(tga.width) + "x" + std::to_string(tga.height) + ", not " +
                  std::to_string(p.width) + "x" + std::to_string(p.height);
        if (!bad.empty()) {
            ADD_FAILURE() << at << ": " << bad;
            worst = worstWithin = 0;
            worstFrame = ref.number;
            continue;
        }
        if (ref.number >= damagedFirst && ref.number <= damagedLast)
            continue;
        Layout want = AsWritten(zunt_ref::ToRgb(p, ref.conversion), p.width, p.height, !ref.conversion.progressive);
        for (auto [first, rows] : want.regions) {
            size_t offset = (size_t)first * p.width * 3, samples = (size_t)rows * p.width * 3;
            Score s = Compare(tga.rgb.data() + offset, want.rgb.data() + offset, samples);
            std::string where = at + (want.regions.size() > 1 ? first == 0 ? " top field" : " bottom field" : "");
            EXPECT_GE(s.psnr, kMinPsnr) << where;
            EXPECT_GE(s.within6, kMinWithin6) << where;
            if (s.psnr < worst || worstFrame < 0) {
                worst = s.psnr;
                worstFrame = ref.number;
            }
            worstWithin = std::min(worstWithin, s.within6);
        }
        compared++;
    }
    RecordProperty("min_psnr", std::to_string(worst));
    printf("[ psnr     ] %-16s %3d frames, min %6.2f dB (frame %d), min %.2f %% within 6\n", fx.name.c_str(),
           compared, worst, worstFrame, 100 * worstWithin);
}

class RandomAccess : public ::testing::TestWithParam<Fixture> {};

TEST_P(RandomAccess, AFrameAloneEqualsThatFrameOfOneRun)
{
    const Fixture &fx = GetParam();
    TempDir dir;
    CommandResult run = SaveAllFrames(fx, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    int frames = (int)fx.Int("pics");
    // Every frame where a GOP is open (a leading B-picture needs the GOP
    // before, however many B-pictures lie between references) and where
    // packets were lost (what a damaged picture lacks must not depend on
    // where the run began).
    bool open = fx.Has("closed") && fx.Int("closed") < fx.Int("gops");
    bool every = open || fx.Has("damaged");
    std::set<int> wanted;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> any(0, frames - 1);
    while ((int)wanted.size() < (every ? frames : std::min(20, frames)))
        wanted.insert(any(random));
    for (int n : wanted) {
        std::string single = dir.File("single.tga");
        CommandResult r =
            RunCommand(kCli + " frame " + Quote(fx.Path()) + " " + std::to_string(n) + " " + Quote(single));
        EXPECT_EQ(r.status, 0) << fx.name << " frame " << n << ": " << r.err;
        std::vector<uint8_t> alone = ReadAll(single), inRun = ReadAll(FrameFile(dir, n));
        EXPECT_FALSE(inRun.empty()) << fx.name << " frame " << n;
        EXPECT_TRUE(alone == inRun) << fx.name << " frame " << n << " differs from the same frame of one run";
    }
}

// The TGA file at path is FFmpeg's frame ref (progressive or woven) through
// the conversion, within the bounds of FrameAccuracy.
void ExpectFFmpegs(const ReferenceFrame &ref, const std::string &path, const std::string &at)
{
    const zunt_ref::Planes &p = ref.planes;
    Tga tga;
    ASSERT_EQ(ReadTga(path, &tga), "") << at;
    ASSERT_EQ(tga.width, p.width) << at;
    ASSERT_EQ(tga.height, p.height) << at;
    std::vector<uint8_t> want = zunt_ref::ToRgb(p, ref.conversion);
    Score score = Compare(tga.rgb.data(), want.data(), want.size());
    EXPECT_GE(score.psnr, kMinPsnr) << at;
    EXPECT_GE(score.within6, kMinWithin6) << at;
}

// A repeated sequence header damaged to a size of no width (its extension,
// if any, left as it is) announces no picture: it is passed over, so every
// frame comes out whole and as FFmpeg decodes the undamaged file, in one
// run and alone (a restart in a later GOP starts with the first header).
TEST(DamagedSequenceHeader, IsPassedOverAndEveryFrameIsFFmpegsOfTheWholeFile)
{
    for (const char *name : {"m1_closed.m1v", "m2_prog.m2v"}) {
        std::vector<Fixture> all = LoadFixtures();
        auto fx = std::find_if(all.begin(), all.end(), [&](const Fixture &f) { return f.name == name; });
        ASSERT_NE(fx, all.end()) << name;
        std::string error;
        std::vector<ReferenceFrame> reference = DecodeReference(*fx, &error);
        ASSERT_TRUE(error.empty()) << error;
        std::vector<uint8_t> bytes = ReadAll(fx->Path());
        int damaged = 0;
        for (size_t i = 1; i + 7 < bytes.size(); i++)
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB3) {
                bytes[i + 4] = 0;  // horizontal_size_value 0
                bytes[i + 5] &= 0x0F;
                damaged++;
            }
        ASSERT_GE(damaged, 2) << name;
        TempDir dir;
        std::string copy = dir.Write(name, bytes);
        int frames = (int)fx->Int("pics");
        CommandResult list = RunCommand(kCli + " list " + Quote(copy));
        EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), frames) << name;
        CommandResult run =
            RunCommand(kCli + " frames " + Quote(copy) + " 0 " + std::to_string(frames - 1) + " " + Quote(dir.path()));
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        for (const ReferenceFrame &ref : reference)
            ExpectFFmpegs(ref, FrameFile(dir, ref.number), std::string(name) + " frame " + std::to_string(ref.number));
        std::string single = dir.File("single.tga");
        CommandResult alone =
            RunCommand(kCli + " frame " + Quote(copy) + " " + std::to_string(frames - 2) + " " + Quote(single));
        EXPECT_EQ(alone.status, 0) << name << ": " << alone.err;
        EXPECT_TRUE(ReadAll(single) == ReadAll(FrameFile(dir, frames - 2))) << name << " frame " << frames - 2;
    }
}

// FFmpeg's frame with its bottom field's rows replaced by the top field's
// row above each: what a frame shows whose bottom field never came.
zunt_ref::Planes TopFieldRepeated(zunt_ref::Planes p)
{
    auto repeat = [](std::vector<uint8_t> &plane, int width, int height) {
        for (int y = 1; y < height; y += 2)
            std::copy_n(plane.begin() + (ptrdiff_t)(y - 1) * width, width, plane.begin() + (ptrdiff_t)y * width);
    };
    repeat(p.y, p.width, p.height);
    repeat(p.cb, p.chromaWidth, p.chromaHeight);
    repeat(p.cr, p.chromaWidth, p.chromaHeight);
    return p;
}

// A first field whose second never comes is a frame of its own, as the list
// has it: its missing field's rows repeat the rows of the field decoded, and
// one run over it gives every later frame the number the list gives it.
// The first GOP of fld_dc.m2v (field pairs, 352x288, top field first)
// without the last frame's second field, then m2_prog.m2v (176x144): the
// frames of m2_prog.m2v, in one run and alone, are FFmpeg's decode of it;
// the frames before the lone field FFmpeg's of fld_dc.m2v; the lone field's
// frame FFmpeg's frame 11 with its top field repeated. Also at the file's
// end: fld_dc.m2v cut before its last frame's second field.
TEST(LoneField, IsAFrameOfItsOwnBeforeASequenceOfAnotherSizeAndAtTheEnd)
{
    std::vector<Fixture> all = LoadFixtures();
    auto find = [&](const char *name) {
        auto f = std::find_if(all.begin(), all.end(), [&](const Fixture &x) { return x.name == name; });
        return f == all.end() ? nullptr : &*f;
    };
    const Fixture *fields = find("fld_dc.m2v"), *after = find("m2_prog.m2v");
    ASSERT_TRUE(fields && after);
    std::vector<uint8_t> a = ReadAll(fields->Path()), b = ReadAll(after->Path());
    auto code = [](const std::vector<uint8_t> &v, size_t i, uint8_t c) {
        return v[i] == 0 && v[i + 1] == 0 && v[i + 2] == 1 && v[i + 3] == c;
    };
    size_t secondGop = 0, lastField = 0;
    for (size_t i = 1; i + 3 < a.size() && !secondGop; i++)
        if (code(a, i, 0xB8) && i > 30)
            secondGop = i;
    for (size_t i = 0; i < secondGop; i++)
        if (code(a, i, 0x00))
            lastField = i;
    ASSERT_GT(lastField, 0u);
    std::vector<uint8_t> joined(a.begin(), a.begin() + (ptrdiff_t)lastField);
    joined.insert(joined.end(), b.begin(), b.end());

    std::string error;
    std::vector<ReferenceFrame> before = DecodeReference(*fields, &error), later = DecodeReference(*after, &error);
    ASSERT_TRUE(error.empty()) << error;
    TempDir dir;
    std::string file = dir.Write("joined.m2v", joined);
    const int lone = 11;  // the first GOP's frames are 0 .. 11
    const int frames = lone + 1 + (int)after->Int("pics");
    CommandResult list = RunCommand(kCli + " list " + Quote(file));
    ASSERT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), frames);
    CommandResult run =
        RunCommand(kCli + " frames " + Quote(file) + " 0 " + std::to_string(frames - 1) + " " + Quote(dir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    auto check = [](const ReferenceFrame &ref, int number, const std::string &path) {
        ExpectFFmpegs(ref, path, "frame " + std::to_string(number));
    };
    for (ReferenceFrame ref : before) {
        if (ref.number == lone)
            ref.planes = TopFieldRepeated(ref.planes);
        if (ref.number <= lone)
            check(ref, ref.number, FrameFile(dir, ref.number));
    }
    std::string single = dir.File("single.tga");
    for (const ReferenceFrame &ref : later) {
        int number = lone + 1 + ref.number;
        check(ref, number, FrameFile(dir, number));
        if (ref.number % 7 == 0) {
            CommandResult alone =
                RunCommand(kCli + " frame " + Quote(file) + " " + std::to_string(number) + " " + Quote(single));
            ASSERT_EQ(alone.status, 0) << alone.err;
            check(ref, number, single);
        }
    }

    // At the end: the last frame of fld_dc.m2v, alone and in a run.
    size_t last = 0;
    for (size_t i = 0; i + 3 < a.size(); i++)
        if (code(a, i, 0x00))
            last = i;
    std::string cut = dir.Write("cut.m2v", std::vector<uint8_t>(a.begin(), a.begin() + (ptrdiff_t)last));
    const int end = (int)fields->Int("pics") - 1;
    TempDir runDir;
    run = RunCommand(kCli + " frames " + Quote(cut) + " " + std::to_string(end - 1) + " " + std::to_string(end) + " " +
                     Quote(runDir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    CommandResult alone = RunCommand(kCli + " frame " + Quote(cut) + " " + std::to_string(end) + " " + Quote(single));
    ASSERT_EQ(alone.status, 0) << alone.err;
    ReferenceFrame ref = before.at((size_t)end);
    ASSERT_EQ(ref.number, end);
    ref.planes = TopFieldRepeated(ref.planes);
    check(ref, end, FrameFile(runDir, end));
    check(ref, end, single);
}

// Two clips joined without an end code between them, one MPEG-1 and one
// MPEG-2 of the same size: the second's frames, in one run over both and
// alone, are FFmpeg's decode of it. The decoder takes the second sequence
// header as a changed one (it must then be reset as after an end code; it
// was not, and every frame of the second clip came out black), and an
// MPEG-1 sequence is converted as ITU-R BT.601 (it has no colour
// description) without an MPEG-2 sequence after it taking that over (a run
// carried it, a restart did not).
TEST(JoinedClips, WithoutAnEndCodeTheSecondsFramesAreFFmpegsOfIt)
{
    std::vector<Fixture> all = LoadFixtures();
    auto find = [&](const char *name) {
        auto f = std::find_if(all.begin(), all.end(), [&](const Fixture &x) { return x.name == name; });
        return f == all.end() ? nullptr : &*f;
    };
    const std::pair<const char *, const char *> joins[] = {{"m1_closed.m1v", "m2_prog.m2v"},
                                                           {"m2_prog.m2v", "m1_closed.m1v"}};
    for (auto [firstName, secondName] : joins) {
        const Fixture *first = find(firstName), *second = find(secondName);
        ASSERT_TRUE(first && second);
        std::string at = std::string(firstName) + " + " + secondName + " frame ";
        std::vector<uint8_t> joined = ReadAll(first->Path()), b = ReadAll(second->Path());
        joined.insert(joined.end(), b.begin(), b.end());
        std::string error;
        std::vector<ReferenceFrame> reference = DecodeReference(*second, &error);
        ASSERT_TRUE(error.empty()) << error;
        TempDir dir;
        std::string file = dir.Write("joined.m2v", joined);
        const int before = (int)first->Int("pics"), frames = before + (int)second->Int("pics");
        CommandResult run =
            RunCommand(kCli + " frames " + Quote(file) + " 0 " + std::to_string(frames - 1) + " " + Quote(dir.path()));
        ASSERT_EQ(run.status, 0) << run.err;
        std::string single = dir.File("single.tga");
        for (const ReferenceFrame &ref : reference) {
            int number = before + ref.number;
            ExpectFFmpegs(ref, FrameFile(dir, number), at + std::to_string(number));
            if (ref.number % 12 == 0) {
                CommandResult alone =
                    RunCommand(kCli + " frame " + Quote(file) + " " + std::to_string(number) + " " + Quote(single));
                ASSERT_EQ(alone.status, 0) << alone.err;
                ExpectFFmpegs(ref, single, at + std::to_string(number) + " alone");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameAccuracy, ::testing::ValuesIn(LoadFixtures()),
                         [](const auto &info) { return TestName(info.param); });
INSTANTIATE_TEST_SUITE_P(Fixtures, RandomAccess, ::testing::ValuesIn(LoadFixtures()),
                         [](const auto &info) { return TestName(info.param); });

// The reference itself, on the worked values of the conversion rules.
TEST(ReferenceConversion, WorkedValues)
{
    struct Case {
        int y, cb, cr, matrix, r, g, b;
    };
    const Case cases[] = {
        {16, 128, 128, 5, 0, 0, 0},   {235, 128, 128, 5, 255, 255, 255}, {128, 128, 128, 5, 130, 130, 130},
        {81, 90, 240, 5, 254, 0, 0},  {128, 128, 128, 0, 130, 130, 130},
    };
    for (const Case &c : cases) {
        zunt_ref::Planes p;
        p.width = p.height = p.chromaWidth = p.chromaHeight = 1;
        p.chroma = 444;
        p.y = {(uint8_t)c.y};
        p.cb = {(uint8_t)c.cb};
        p.cr = {(uint8_t)c.cr};
        std::vector<uint8_t> rgb = zunt_ref::ToRgb(p, {true, true, c.matrix});
        EXPECT_EQ(rgb, (std::vector<uint8_t>{(uint8_t)c.r, (uint8_t)c.g, (uint8_t)c.b}))
            << c.y << "," << c.cb << "," << c.cr;
    }
    // Blue rounds with 32786: 63 with 32768.
    zunt_ref::Planes p;
    p.width = p.height = p.chromaWidth = p.chromaHeight = 1;
    p.chroma = 444;
    p.y = {74};
    p.cb = {126};
    p.cr = {128};
    EXPECT_EQ(zunt_ref::ToRgb(p, {true, true, 5})[2], 64);
}

// Every filter's weights add up to 256: a flat chroma plane stays flat,
// up to its edges, in every mode.
TEST(ReferenceConversion, FlatChromaStaysFlat)
{
    for (int chroma : {420, 422})
        for (bool mpeg2 : {false, true})
            for (bool progressive : {false, true}) {
                zunt_ref::Planes p;
                p.width = 32;
                p.height = 32;
                p.chroma = chroma;
                p.chromaWidth = 16;
                p.chromaHeight = chroma == 420 ? 16 : 32;
                p.y.assign(32 * 32, 126);
                p.cb.assign((size_t)p.chromaWidth * p.chromaHeight, 90);
                p.cr.assign((size_t)p.chromaWidth * p.chromaHeight, 200);
                std::vector<uint8_t> rgb = zunt_ref::ToRgb(p, {mpeg2, progressive, 5});
                for (size_t i = 3; i < rgb.size(); i++)
                    ASSERT_EQ(rgb[i], rgb[i % 3]) << chroma << " " << mpeg2 << " " << progressive << " sample " << i;
            }
}

}  // namespace

// Damaged copies of every committed stream, each with the outcome it must
// have: an analysis message, frames that arrive whole (width x height pixels
// each), or a fatal text with exit status 1. Never a crash, and the file
// is never changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/expected.h"
#include "common/run_command.h"
#include "common/temp_file.h"
#include "robustness/damage.h"
#include "robustness/run_case.h"
#include "robustness/stream_layout.h"

using namespace robustness;
using zunt_test::Fixture;

namespace {

enum class Expect { Message, Frames, Fatal };

struct Case {
    Case(std::string n, Bytes b, Expect e, std::string t)
        : name(std::move(n)), bytes(std::move(b)), expect(e), text(std::move(t))
    {
    }
    std::string name;
    Bytes bytes;
    Expect expect;
    std::string text;   // the analysis message (Message, Frames) or the fatal text
    int pictures = -1;  // Frames: the picture index's length, when it is known
    int gops = -1;
    RunOptions options;
    bool checkDemux = false;
    const char *demux = nullptr;  // expected demultiplexer result
};

const char kUnrecognised[] = "Unable to recognize stream type";
const char kMissingEnd[] = " Missing Endcode";

// Index entries before pos: one per picture start code, or in a stream of
// field pairs one per pair (its first field).
int PicturesBefore(const Layout &l, size_t pos, bool fieldPairs)
{
    int n = 0;
    for (size_t p : CodesOf(l, 0x00))
        n += p < pos;
    return fieldPairs ? (n + 1) / 2 : n;
}

size_t FirstSliceByteAfter(const Layout &l, size_t pos, size_t margin)
{
    for (size_t s : SliceData(l, margin))
        if (s > pos && Contiguous(l, s, margin))
            return s;
    return 0;
}

const Packet *FirstUnit(const Layout &l, uint8_t code, size_t skip = 0)
{
    for (const Packet &p : l.units)
        if (p.code == code && skip-- == 0)
            return &p;
    return nullptr;
}

const Packet *LastUnit(const Layout &l, uint8_t code)
{
    const Packet *last = nullptr;
    for (const Packet &p : l.units)
        if (p.code == code)
            last = &p;
    return last;
}

std::vector<Case> CasesFor(const Fixture &f, const Bytes &b, unsigned seed)
{
    const bool system = f.Get("kind") == "ps";
    const Layout l = Analyse(b, system);
    const std::string intact = system && f.Int("psend", 0) == 1 ? "" : kMissingEnd;
    const int pictures = (int)f.Int("pics");
    const int gops = (int)f.Int("gops");
    auto offset = [&l](size_t pos) { return FileOffset(l, pos); };
    // Pictures the index does not list: those before the first listed one,
    // and the B-pictures right after it (key skipped).
    int skippedBefore = 0, skippedLeading = 0;
    if (f.Has("skipped"))
        sscanf(f.Get("skipped").c_str(), "%d,%d", &skippedBefore, &skippedLeading);
    const bool pairs = f.Has("fields");
    auto picturesBefore = [&](size_t pos, bool fieldPairs) {
        int n = PicturesBefore(l, pos, fieldPairs) - skippedBefore;
        return n <= 0 ? 0 : n - std::min(skippedLeading, n - 1);
    };
    std::vector<Case> cases;
    auto frames = [&](std::string name, Bytes bytes, std::string message, int pics = -1, int g = -1) {
        Case c(std::move(name), std::move(bytes), Expect::Frames, std::move(message));
        c.pictures = pics;
        c.gops = g;
        cases.push_back(std::move(c));
        return &cases.back();
    };
    auto fatal = [&](std::string name, Bytes bytes, std::string text) {
        cases.emplace_back(std::move(name), std::move(bytes), Expect::Fatal, std::move(text));
    };

    // Truncations.
    cases.emplace_back("empty", Bytes{}, Expect::Message, kUnrecognised);
    cases.emplace_back("cut inside the first start code", Cut(b, 2), Expect::Message, kUnrecognised);
    std::vector<size_t> seqs = CodesOf(l, 0xB3), pics = CodesOf(l, 0x00), groups = CodesOf(l, 0xB8);
    EXPECT_EQ((int)pics.size(), (pairs ? 2 : 1) * (pictures + skippedBefore + skippedLeading))
        << "the layout disagrees with expected.txt";
    frames("cut inside the first sequence header", Cut(b, offset(seqs.at(0)) + 7), kMissingEnd, 0, 0);
    size_t p = pics.size() / 2;
    if (Contiguous(l, pics[p], 4)) {
        int before = picturesBefore(pics[p], pairs);
        frames("cut inside a picture start code", Cut(b, offset(pics[p]) + 2), kMissingEnd, before);
        frames("picture start code as the last bytes", Cut(b, offset(pics[p]) + 4), kMissingEnd, before);
    }
    if (groups.size() >= 2 && Contiguous(l, groups[groups.size() / 2], 4)) {
        size_t g = groups[groups.size() / 2];
        frames("GOP start code as the last bytes", Cut(b, offset(g) + 4), kMissingEnd, picturesBefore(g, pairs),
               (int)(groups.size() / 2));
    }
    if (size_t s = FirstSliceByteAfter(l, pics[p], 40))
        frames("cut inside a slice", Cut(b, offset(s)), kMissingEnd, picturesBefore(s, pairs));
    for (int k = 1; k <= 10; k++)
        frames("cut at " + std::to_string(k) + "/11", Cut(b, b.size() * k / 11), kMissingEnd);

    // Bytes changed in place.
    frames("bytes of slice data flipped", FlipSliceBytes(b, l, seed, 32), intact, pictures, gops);
    if (size_t s = FirstSliceByteAfter(l, pics[p], 8))
        frames("0x000001B9 inside slice data", OverwriteVideo(b, l, s, {0, 0, 1, 0xB9}), "",
               picturesBefore(s, pairs));
    // The picture after the first listed one (and its leading B-pictures),
    // which the run for frame 0 decodes.
    const size_t second = pics.at((pairs ? 2 : 1) * (skippedBefore + 1 + skippedLeading) - (pairs ? 1 : 0));
    // A sequence header of another size among the slices (the fuzzer's
    // first find: the stores and the record disagreed about the size).
    if (size_t s = FirstSliceByteAfter(l, second, 16))
        frames("sequence header inside slice data",
               OverwriteVideo(b, l, s, {0, 0, 1, 0xB3, 0x3A, 0x02, 0xA9, 0x4A, 0x72, 0x12, 0x5F, 0x2F}), intact,
               pictures, gops);

    // Sequence extensions among the slices switch the chroma format (the
    // second find: the pixel output read 4:2:2 rows from 4:2:0 planes).
    if (size_t s = FirstSliceByteAfter(l, second, 16)) {
        frames("sequence extension for 4:2:2 inside slice data",
               OverwriteVideo(b, l, s, {0, 0, 1, 0xB5, 0x14, 0x8C, 0x00, 0x01, 0x00, 0x00}), intact, pictures, gops);
        frames("sequence extension for 4:2:0 inside slice data",
               OverwriteVideo(b, l, s, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}), intact, pictures, gops);
    }
    // Extensions the decoder refuses, met in the run for frame 0 (which
    // ends once the picture after frame 0 is decoded).
    if (size_t s = FirstSliceByteAfter(l, pics.at((pairs ? 2 : 1) * skippedBefore), 16)) {
        fatal("picture temporal scalable extension inside slice data",
              OverwriteVideo(b, l, s, {0, 0, 1, 0xB5, 0xA0, 0x00, 0x00, 0x00}), "temporal scalability not supported\n");
        fatal("sequence scalable extension for temporal scalability inside slice data",
              OverwriteVideo(b, l, s, {0, 0, 1, 0xB5, 0x5C, 0x00, 0x00, 0x00}), "temporal scalability not implemented\n");
    }

    // Start codes after the last byte: an elementary stream indexes neither;
    // a system stream's packet layer passes them over.
    for (uint8_t code : {0xB8, 0x00}) {
        std::string name = std::string(code ? "GOP" : "picture") + " start code appended";
        frames(name, Append(b, {0, 0, 1, code}), intact, pictures, gops);
    }

    // The file shrinks to half its size after it was analysed.
    frames("shrunk after the analysis", b, intact, pictures, gops)->options.shrinkTo = (long)b.size() / 2;

    if (!system)
        return cases;

    // Packet layer damage. The demultiplexer splits MPEG-1 system streams
    // only (it takes every pack header for the 12-byte MPEG-1 form).
    const bool mpeg1 = f.Int("mpeg") == 1;
    const Packet *video = FirstUnit(l, 0xE0);
    const Packet *pack2 = FirstUnit(l, 0xBA, 1);
    const Packet *lastVideo = LastUnit(l, 0xE0);
    frames("cut inside a packet header", Cut(b, FirstUnit(l, 0xE0, 2)->at + 7), kMissingEnd);
    frames("cut inside a pack header", Cut(b, pack2->at + 6), kMissingEnd);
    Case *c = frames("zero-length padding packet", Insert(b, video->at, {0, 0, 1, 0xBE, 0, 0}), intact, pictures,
                     gops);
    c = frames("zero-length audio packet", Insert(b, video->at, {0, 0, 1, 0xC0, 0, 0}), intact, pictures, gops);
    c->checkDemux = mpeg1;
    c->demux = "Error in packet header";
    frames("zero-length video packet", Insert(b, video->at, {0, 0, 1, 0xE0, 0, 0}), intact, pictures, gops);
    Bytes longer = b;
    longer[lastVideo->at + 4] = 0xFF;
    longer[lastVideo->at + 5] = 0xFF;
    // An end code after that packet is now part of its payload, which the
    // scan reads: it still ends the index.
    c = frames("packet length past the end of the file", longer, intact);
    c->checkDemux = mpeg1 && f.Int("audio", 0) == 1;
    // The run for the last frame reads every pack after its restart
    // picture, which lies at or before the last picture but two.
    const Packet *lastPack = LastUnit(l, 0xBA);
    if (pics.size() >= 3 && lastPack->at > offset(pics[pics.size() - 3])) {
        Bytes badPack = b;
        badPack[lastPack->at + 3] = 0xB3;
        frames("pack start code damaged into 0x000001B3", badPack, intact, pictures, gops);
    }
    return cases;
}

// The most pictures any run over these bytes can decode: one per picture
// start code in the file, and in a system stream one more per video packet,
// whose header may split a start code the file's bytes do not show whole.
int MostPictures(const Bytes &b)
{
    int n = 0;
    for (size_t i = 0; i + 3 < b.size(); i++)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && (b[i + 3] == 0x00 || b[i + 3] == 0xE0))
            n++;
    return n;
}

// The text as a death test's regular expression.
std::string Escaped(const std::string &text)
{
    std::string out;
    for (char ch : text) {
        if (strchr(".^$|()[]{}*+?\\", ch))
            out += '\\';
        out += ch;
    }
    return out;
}

void Check(const Case &c, const std::string &path)
{
    SCOPED_TRACE(c.name);
    Outcome out = RunCase(path, c.options);
    EXPECT_TRUE(out.sourceUnchanged);
    EXPECT_EQ(out.frameFault, "");
    // However damaged, a run decodes no picture twice.
    for (int decoded : out.decoded)
        EXPECT_LE(decoded, MostPictures(c.bytes));
    switch (c.expect) {
    case Expect::Message:
        EXPECT_FALSE(out.fatal) << out.fatalText;
        EXPECT_EQ(out.message, c.text);
        EXPECT_TRUE(out.delivered.empty());
        break;
    case Expect::Frames:
        ASSERT_FALSE(out.fatal) << out.fatalText;
        EXPECT_EQ(out.message, c.text);
        if (c.pictures >= 0) {
            EXPECT_EQ(out.picCount, c.pictures);
        }
        if (c.gops >= 0) {
            EXPECT_EQ(out.gopCount, c.gops);
        }
        // Frame 0 is always there; no run delivers more than its window.
        if (out.picCount > 0) {
            EXPECT_EQ(out.delivered.at(0), 1);
        }
        for (size_t i = 0; i < out.delivered.size(); i++)
            EXPECT_LE(out.delivered[i], out.wanted[i] + 1);
        if (c.checkDemux && c.demux) {
            EXPECT_STREQ(out.demux.Text(), c.demux);
        } else if (c.checkDemux) {
            EXPECT_EQ(out.demux.Text(), nullptr) << out.demux.Text();
        }
        break;
    case Expect::Fatal:
        EXPECT_TRUE(out.fatal);
        EXPECT_EQ(out.fatalText, c.text);
        // The program's own fatal path: the text, then exit status 1.
        EXPECT_EXIT(RunCaseToTheEnd(path, c.options), testing::ExitedWithCode(1),
                    "Error: " + Escaped(c.text));
        break;
    }
}

class DamagedInputs : public testing::TestWithParam<Fixture> {};

TEST_P(DamagedInputs, EndInAMessageWholeFramesOrAFatalText)
{
    const Fixture &f = GetParam();
    Bytes original = zunt_test::ReadAll(f.Path());
    ASSERT_FALSE(original.empty());
    zunt_test::TempDir dir;
    unsigned seed = 0;
    for (char ch : f.name)
        seed = seed * 31 + (unsigned char)ch;
    for (Case &c : CasesFor(f, original, seed)) {
        c.options.demux = c.options.demux || c.checkDemux;
        Check(c, dir.Write("damaged.mpg", c.bytes));
    }
}

// Inputs the fuzzers found (tests/robustness/findings/): each ends in whole
// frames or a message, within its bound, and without a fault; every listed
// frame comes out whole in the size the record has for it (width x height
// pixels, neither zero), asked for alone and in one run of them all.
TEST(Findings, EndInAMessageOrWholeFrames)
{
    int files = 0;
    RunOptions every;
    every.everyFrame = true;
    for (const auto &entry : std::filesystem::directory_iterator(ZUNT_FINDINGS)) {
        SCOPED_TRACE(entry.path().filename().string());
        Bytes bytes = zunt_test::ReadAll(entry.path().string());
        Outcome out = RunCase(entry.path().string(), every);
        EXPECT_TRUE(out.sourceUnchanged);
        EXPECT_EQ(out.frameFault, "");
        EXPECT_FALSE(out.fatal) << out.fatalText;
        EXPECT_GT(out.picCount, 0);
        ASSERT_EQ(out.wanted.size(), (size_t)out.picCount + 1);
        for (size_t i = 0; i < out.decoded.size(); i++) {
            EXPECT_LE(out.decoded[i], MostPictures(bytes));
            EXPECT_EQ(out.delivered[i], out.lastWanted[i] - out.wanted[i] + 1)
                << "frames " << out.wanted[i] << "-" << out.lastWanted[i] << " of " << out.picCount;
        }
        files++;
    }
    EXPECT_GT(files, 0);
}

// Frame n of the file at path, asked for alone, is frame n of one run of
// frames 0 .. frames - 1 (the runs begin at different pictures, and decode
// different ones before it).
void ExpectEachFrameAloneAsInOneRun(const std::string &path, int frames)
{
    using zunt_test::Quote;
    using zunt_test::RunCommand;
    const std::string cli = ZUNT_CLI;
    ASSERT_GT(frames, 0);
    zunt_test::TempDir dir;
    zunt_test::CommandResult run =
        RunCommand(cli + " frames " + Quote(path) + " 0 " + std::to_string(frames - 1) + " " + Quote(dir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    for (int n = 0; n < frames; n++) {
        std::string single = dir.File("single.tga");
        zunt_test::CommandResult r =
            RunCommand(cli + " frame " + Quote(path) + " " + std::to_string(n) + " " + Quote(single));
        ASSERT_EQ(r.status, 0) << "frame " << n << ": " << r.err;
        char name[16];
        snprintf(name, sizeof name, "%06d.tga", n);
        EXPECT_TRUE(zunt_test::ReadAll(single) == zunt_test::ReadAll(dir.File(name))) << "frame " << n;
    }
}

// What a damaged picture shows depends on the file alone.
TEST(Findings, AFrameAloneEqualsThatFrameOfOneRun)
{
    for (const auto &entry : std::filesystem::directory_iterator(ZUNT_FINDINGS)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(entry.path().filename().string());
        ExpectEachFrameAloneAsInOneRun(path, RunCase(path, RunOptions{}).picCount);
    }
}

// Damage that made what a picture shows depend on the pictures a run
// decoded before it (frame N alone differed from frame N of a run from
// frame 0), each as bits flipped at an offset from a start code.
TEST(DamagedPictures, AFrameAloneEqualsThatFrameOfOneRun)
{
    struct Flip {
        uint8_t code;
        size_t nth, offset;  // the nth start code of that code, the byte after it
        uint8_t bits;
    };
    struct Damage {
        const char *fixture;
        int frames;
        std::vector<Flip> flips;
    };
    const Damage cases[] = {
        // fld_dc's I-frames are an I-field and a P-field that predicts from
        // it; a bit flipped in such a P-field made it predict from the frame
        // before, which a run that starts at the I-frame has not decoded
        // (frames 12 and 24).
        {"fld_dc.m2v", 25, {{0x00, 25, 775, 0x10}, {0x00, 49, 839, 0x10}}},
        // The start code of the second GOP's I-picture's coding extension
        // lost (00 00 01 became 00 00 03): the picture was decoded with the
        // values of the one before (frames 15-24).
        {"mj_intl.m2v", 25, {{0x00, 15, 10, 0x02}}},
        // The start code of the first slice of a P-picture (coded after the
        // third GOP's I-picture) lost (00 00 01 01 became 00 00 11 01): the
        // decoder dropped the picture, and the B-pictures after it took the
        // picture before that I-picture as their forward reference (frames
        // 21 and 22).
        {"mj_open.m2v", 40, {{0x00, 21, 20, 0x10}}},
        // The third sequence header's load_intra_quantiser_matrix set: the
        // decoder read the matrix past the header's end, from bytes of
        // earlier headers in a longer run (frames 28 and 29).
        {"m1_bf3.m1v", 30, {{0xB3, 2, 11, 0x02}}},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.fixture);
        Bytes b = zunt_test::ReadAll(zunt_test::FixturePath(d.fixture));
        Layout layout = Analyse(b, false);
        for (const Flip &flip : d.flips) {
            std::vector<size_t> codes = CodesOf(layout, flip.code);
            ASSERT_LT(flip.nth, codes.size());
            b[codes[flip.nth] + flip.offset] ^= flip.bits;
        }
        zunt_test::TempDir dir;
        ExpectEachFrameAloneAsInOneRun(dir.Write("damaged.mpg", b), d.frames);
    }
}

// The damage cases follow the packet layer of elementary and program streams;
// transport streams have their own (transport_damage_test.cpp).
std::vector<Fixture> NotTransportStreams()
{
    std::vector<Fixture> kept;
    for (const Fixture &f : zunt_test::LoadFixtures())
        if (f.Get("kind") != "ts")
            kept.push_back(f);
    return kept;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedInputs, testing::ValuesIn(NotTransportStreams()),
                         [](const auto &info) { return zunt_test::TestName(info.param); });

}  // namespace

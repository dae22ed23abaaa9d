// zunt-cli splits an MPEG-1 system stream after a scan that stopped at the
// first picture, taking the audio stream from the split's own walk; the
// library after a whole scan takes it from the scan. Both must write the
// same files and say the same, also where the walks part.

#include <gtest/gtest.h>

#include <optional>

#include "analysis/analysis.h"
#include "common/quiet.h"
#include "common/run_command.h"
#include "demux_run.h"

using namespace zunt_test;

namespace {

Bytes V(const Bytes &payload) { return Unit(0xE0, {0x0F}, payload); }
Bytes A(uint8_t id, const Bytes &payload) { return Unit(id, {0x0F}, payload); }

const Bytes kVideo = Cat({SequenceHeader(176, 144), Gop(), Picture(1), Picture(2, 1), Picture(3, 2)});
const Bytes v1(kVideo.begin(), kVideo.begin() + 20), v2(kVideo.begin() + 20, kVideo.end());
const Bytes a1 = Filled(300, 30), a2 = Filled(200, 40), a3 = Filled(100, 50), a4 = Filled(50, 60);
const Bytes kEndCode = StartCode(0xB9);

struct Outputs {
    std::string error;  // empty: none
    std::optional<Bytes> video, audio;
};

Outputs Written(const DemuxRun &run, std::string error)
{
    Outputs o{std::move(error), {}, {}};
    if (Exists(run.Output("m1v")))
        o.video = ReadAll(run.Output("m1v"));
    if (Exists(run.Output("mp3")))
        o.audio = ReadAll(run.Output("mp3"));
    remove(run.Output("m1v").c_str());
    remove(run.Output("mp3").c_str());
    return o;
}

struct Case {
    const char *what;
    Bytes file;
    std::optional<Bytes> audio;  // what the .mp3 must hold; none: no file
    const char *error = nullptr;
    std::optional<Bytes> video = Cat({v1, v2});
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class OneWalkSplit : public testing::TestWithParam<Case> {};

TEST_P(OneWalkSplit, WritesWhatTheSplitAfterAWholeScanWrites)
{
    const Case &c = GetParam();
    DemuxRun run;
    run.dir().Write("in.mpg", c.file);
    MpegInfo *info = AnalyzeMPEG(run.Source().c_str(), Quiet);
    ASSERT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << info->message;
    DemuxResult split = DemuxMPEG();
    ReleaseMPEG(info);
    Outputs whole = Written(run, split.Text() ? split.Text() : "");

    CommandResult r = RunCommand(std::string(ZUNT_CLI) + " demux " + Quote(run.Source()));
    std::string said = r.err;
    if (!said.empty() && said.back() == '\n')
        said.pop_back();
    Outputs oneWalk = Written(run, said);
    EXPECT_EQ(r.status, whole.error.empty() ? 0 : 1);

    EXPECT_EQ(oneWalk.error, whole.error);
    EXPECT_EQ(oneWalk.video, whole.video);
    EXPECT_EQ(oneWalk.audio, whole.audio);
    EXPECT_EQ(whole.audio, c.audio);
    EXPECT_EQ(whole.error, c.error ? c.error : "");
    EXPECT_EQ(whole.video, c.video);
}

// A damaged header of a stream that is not split (the first header byte
// 0xC5 is neither stuffing nor a header form).
const Bytes kDamagedC2 = Unit(0xC2, {0xC5}, a3);

// Longer than the split's read block (1 MiB): payloads written from the
// block must be out before it moves on.
Case LongerThanTheReadBlock()
{
    Case c{"LongerThanTheReadBlock", Pack(), Bytes{}, nullptr, Bytes{}};
    for (int i = 0; i < 700; i++) {
        Bytes v = i == 0 ? kVideo : Filled(1500, (uint8_t)i), a = Filled(300, (uint8_t)(i + 7));
        Append(c.file, Cat({i % 10 == 0 ? Pack() : Bytes{}, V(v), A(0xC0, a)}));
        Append(*c.video, v);
        Append(*c.audio, a);
    }
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, OneWalkSplit,
    testing::Values(
        Case{"Stream0", Cat({Pack(), V(v1), A(0xC0, a1), V(v2), A(0xC0, a2), SystemEnd()}), Cat({a1, a2})},
        // Stream 0xC0 wherever it is, though another one comes first.
        Case{"Stream0AfterAnother",
             Cat({Pack(), A(0xC1, a1), V(v1), A(0xC0, a2), V(v2), A(0xC1, a3), A(0xC0, a4)}), Cat({a2, a4})},
        Case{"AnotherStreamOnly", Cat({Pack(), A(0xC2, a1), V(v1), A(0xC3, a2), V(v2), A(0xC2, a3)}),
             Cat({a1, a3})},
        Case{"NoAudio", Cat({Pack(), V(v1), V(v2), SystemEnd()}), std::nullopt, "file contains no audio", std::nullopt},
        // Audio, but no MPEG audio: stream 0xC0, which brings nothing.
        Case{"Ac3Only", Cat({Pack(), V(v1), Unit(0xBD, {0x0F}, {0x80, 1, 0, 1, 2, 3}), V(v2)}), Bytes{}},
        // The whole scan ends at an end code in the video: it never meets
        // stream 0xC0 behind it, so the split takes 0xC1.
        Case{"EndCodeInTheVideo", Cat({Pack(), A(0xC1, a1), V(Cat({v1, kEndCode})), A(0xC0, a2), V(v2)}), a1,
             nullptr, Cat({v1, kEndCode, v2})},
        Case{"EndCodeAcrossVideoPackets",
             Cat({Pack(), A(0xC1, a1), V(Cat({v1, {0x00, 0x00}})), A(0xC3, a3), V(Cat({{0x01, 0xB9}, v2})),
                  A(0xC0, a2)}),
             a1, nullptr, Cat({v1, {0x00, 0x00, 0x01, 0xB9}, v2})},
        // Four bytes the split reads as a packet of no stream, whose length
        // covers a packet of stream 0xC0; the scan meets that packet.
        Case{"UnitOfNoStream",
             Cat({Pack(), A(0xC1, a1), V(v1), {0x12, 0x34, 0x56, 0x78, 0x00, (uint8_t)A(0xC0, a2).size()}, A(0xC0, a2),
                  V(v2)}),
             Bytes{}},
        Case{"DamagedHeaderOfAnotherStream", Cat({Pack(), A(0xC0, a1), V(v1), kDamagedC2, V(v2), A(0xC0, a2)}),
             Cat({a1, a2})},
        Case{"DamagedUnit", Cat({Pack(), A(0xC1, a1), V(v1), StartCode(0xB8), A(0xC0, a2), V(v2)}), Bytes{},
             "No SYSTEM_START_CODE", v1},
        // A file cut at any byte: the split starts at its first pack, as the load does.
        Case{"CutInsideAUnit", Cat({Filled(57, 3), Pack(), V(v1), A(0xC0, a1), V(v2), A(0xC0, a2)}), Cat({a1, a2})},
        LongerThanTheReadBlock()),
    [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.what); });

}  // namespace

// zunt-cli demux of hand-made transport streams: the video file holds the
// payloads the stream was built from, by the continuity rules (a packet
// under the counter of the one before is dropped when it brings the same
// bytes, taken when it brings others), also where the walk through the
// reader's buffer reaches its end and goes on in the next one.

#include <gtest/gtest.h>

#include "common/run_command.h"
#include "common/ts_builder.h"
#include "demux_run.h"

using namespace zunt_test;

namespace {

constexpr int kVideo = 0x100, kAudio = 0x101;

struct Built {
    Bytes ts, video;  // the file, and the payloads its video file must hold
};

// The tables, then a PES packet that starts with the video's first
// picture and fills its first packet.
Built Start()
{
    Built b;
    Append(b.ts, PatPacket(0x1000));
    Append(b.ts, PmtPacket(0x1000, {{0x02, kVideo, {}}, {0x03, kAudio, {}}}));
    Bytes first = Cat({SequenceHeader(176, 144), Gop(), Picture(1)});
    first.resize(184 - 9, 0x55);
    Append(b.ts, TsPacketBytes(kVideo, true, 0, PesBytes(0xE0, first)));
    b.video = first;
    return b;
}

// packets video packets of 184 payload bytes after the start, counters in
// step; every dupEvery-th is sent twice, every otherEvery-th is followed by
// one under the same counter with other bytes; an audio packet every 50.
Built Stream(int packets, int dupEvery, int otherEvery)
{
    Built b = Start();
    int cc = 0, audioCc = 0;
    for (int i = 1; i <= packets; i++) {
        Bytes payload = Filled(184, (uint8_t)(i * 13));
        cc = (cc + 1) & 15;
        Append(b.ts, TsPacketBytes(kVideo, false, cc, payload));
        Append(b.video, payload);
        if (dupEvery && i % dupEvery == 0)
            Append(b.ts, TsPacketBytes(kVideo, false, cc, payload));
        if (otherEvery && i % otherEvery == 0) {
            Bytes other = Filled(184, (uint8_t)(i * 13 + 1));
            Append(b.ts, TsPacketBytes(kVideo, false, cc, other));
            Append(b.video, other);
        }
        if (i % 50 == 0)
            Append(b.ts, TsPacketBytes(kAudio, i == 50, audioCc++ & 15,
                                       i == 50 ? PesBytes(0xC0, Filled(175, 9)) : Filled(184, 10)));
    }
    return b;
}

struct Case {
    const char *what;
    Built built;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class TransportSplit : public testing::TestWithParam<Case> {};

TEST_P(TransportSplit, TheVideoFileHoldsThePayloadsKept)
{
    const Case &c = GetParam();
    DemuxRun run("in.ts");
    run.dir().Write("in.ts", c.built.ts);
    CommandResult r = RunCommand(std::string(ZUNT_CLI) + " demux " + Quote(run.Source()));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Exists(run.Output("m1v"))) << r.out;
    Bytes video = ReadAll(run.Output("m1v"));
    ASSERT_EQ(video.size(), c.built.video.size());
    EXPECT_TRUE(video == c.built.video);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportSplit,
    testing::Values(Case{"a packet sent twice", Stream(3, 2, 0)},
                    Case{"a counter repeated with other bytes", Stream(3, 0, 2)},
                    // About 1.6 MB: the reader's buffer of 1 MiB ends inside.
                    Case{"both, all through more than a buffer", Stream(8000, 97, 131)}),
    [](const testing::TestParamInfo<Case> &i) { return std::to_string(i.index); });

}  // namespace

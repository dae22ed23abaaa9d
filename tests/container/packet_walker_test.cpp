// The packet walker over hand-made system and program streams: what it
// reports of each unit, where it goes on after damage, the file's end
// inside a unit, and payloads that cross its blocks.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "container/packet_walker.h"

using namespace zunt_test;

namespace {

// A packet of stream id: its header bytes (from offset 6), then the payload.
Bytes Unit(uint8_t id, const Bytes &header, const Bytes &payload)
{
    size_t n = header.size() + payload.size();
    Bytes p = Cat({StartCode(id), Bytes{(uint8_t)(n >> 8), (uint8_t)n}, header});
    Append(p, payload);
    return p;
}

Bytes Mpeg2Pack(uint8_t stuffing)
{
    Bytes p = Cat({StartCode(0xBA), Bytes{0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, (uint8_t)(0xF8 | stuffing)}});
    Append(p, Bytes(stuffing, 0xFF));
    return p;
}

Bytes Filled(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(seed + i * 7 + (i >> 8));
    return b;
}

// A stream assembled from parts, each part's offset noted as it is added.
struct Layout {
    Bytes bytes;
    std::vector<int64_t> at;
    Layout &Add(const Bytes &part)
    {
        at.push_back((int64_t)bytes.size());
        Append(bytes, part);
        return *this;
    }
};

struct Seen {
    WalkItem item;
    int64_t offset;
    uint64_t size;
    int streamId, subStreamId;
    HeaderResult header;
    bool truncated, allZero, mpeg2Pack;
    Bytes payload;
    int64_t payloadOffset;
};

class Walk : public ::testing::Test {
protected:
    // Every unit up to and including end or eof.
    std::vector<Seen> All(const Bytes &file, std::initializer_list<int> wanted, size_t block = PacketWalker::kMinBlock)
    {
        int fd = open(dir.Write("in.mpg", file).c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        std::vector<Seen> seen;
        {
            PacketWalker w(fd, 0, block);
            EXPECT_TRUE(w.Ready());
            for (int id : wanted)
                w.Want(id);
            seen = Rest(w, file.size());
        }
        close(fd);
        return seen;
    }

    // The units of a walk from where it stands, up to and including end or eof.
    static std::vector<Seen> Rest(PacketWalker &w, size_t fileSize, size_t most = SIZE_MAX)
    {
        std::vector<Seen> seen;
        for (size_t guard = 0; guard <= fileSize + 1 && seen.size() < most; guard++) {
            const WalkedUnit &u = w.Next();
            seen.push_back({u.item, u.offset, u.size, u.streamId, u.subStreamId, u.header, u.truncated, u.allZero,
                            u.mpeg2Pack, Bytes(u.payload, u.payload + u.payloadSize), u.payloadOffset});
            if (u.item == WalkItem::end || u.item == WalkItem::eof) {
                // The walk stays at its end.
                EXPECT_EQ(w.Next().item, u.item);
                break;
            }
        }
        return seen;
    }

    TempDir dir;
};

TEST_F(Walk, ReportsEveryUnitInFileOrder)
{
    const Bytes video = Filled(40, 1), audio = Filled(30, 2);
    Layout s;
    s.Add(Pack())                                                            // 0
        .Add(Unit(0xBB, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05}, {}))           // 1 system header
        .Add(Packet(0xE0, video))                                            // 2
        .Add(Bytes(5, 0x00))                                                 // 3 padding
        .Add(Mpeg2Pack(3))                                                   // 4
        .Add(Unit(0xBD, {0x80, 0x00, 0x00}, {0x80, 0x01, 0x00, 0x01, 0x0B})) // 5 AC-3, not wanted
        .Add({0x12, 0x34, 0x56})                                             // 6 garbage
        .Add(StartCode(0xB3))                                                // 7 a video code between packets
        .Add(Unit(0xC0, {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01}, audio))  // 8
        .Add(SystemEnd())                                                    // 9
        .Add(Packet(0xE0, video));                                           // after the end
    std::vector<Seen> seen = All(s.bytes, {0xE0, 0xC0});
    ASSERT_EQ(seen.size(), 11u);

    EXPECT_EQ(seen[0].item, WalkItem::pack);
    EXPECT_FALSE(seen[0].mpeg2Pack);
    EXPECT_EQ(seen[0].size, 12u);
    EXPECT_EQ(seen[1].item, WalkItem::packet);
    EXPECT_EQ(seen[1].streamId, 0xBB);
    EXPECT_TRUE(seen[1].payload.empty());  // not asked for
    EXPECT_EQ(seen[2].streamId, 0xE0);
    EXPECT_EQ(seen[2].header, HeaderResult::ok);
    EXPECT_EQ(seen[2].payload, video);
    EXPECT_EQ(seen[2].payloadOffset, s.at[2] + 7);
    EXPECT_EQ(seen[3].item, WalkItem::stray);
    EXPECT_TRUE(seen[3].allZero);
    EXPECT_EQ(seen[3].size, 5u);
    EXPECT_EQ(seen[4].item, WalkItem::pack);
    EXPECT_TRUE(seen[4].mpeg2Pack);
    EXPECT_EQ(seen[4].size, 17u);
    EXPECT_EQ(seen[5].streamId, 0xBD);
    EXPECT_EQ(seen[5].subStreamId, 0x80);
    EXPECT_TRUE(seen[5].payload.empty());
    EXPECT_EQ(seen[6].item, WalkItem::stray);
    EXPECT_FALSE(seen[6].allZero);
    EXPECT_EQ(seen[6].size, 3u);
    EXPECT_EQ(seen[7].item, WalkItem::strayCode);
    EXPECT_EQ(seen[7].streamId, 0xB3);
    // Going on after a stray code resynchronises 3 bytes on: its code byte
    // is a stray byte of its own.
    EXPECT_EQ(seen[8].item, WalkItem::stray);
    EXPECT_EQ(seen[8].offset, s.at[7] + 3);
    EXPECT_EQ(seen[8].size, 1u);
    EXPECT_EQ(seen[9].streamId, 0xC0);
    EXPECT_EQ(seen[9].payload, audio);
    EXPECT_EQ(seen[9].payloadOffset, s.at[8] + 14);
    EXPECT_EQ(seen[10].item, WalkItem::end);

    for (size_t i : {0, 1, 2, 4, 5, 9, 10})
        EXPECT_EQ(seen[i].offset, s.at[i < 8 ? i : i - 1]) << "unit " << i;
    for (const Seen &u : seen)
        EXPECT_FALSE(u.truncated);
}

struct Damage {
    const char *what;
    Bytes header;  // from offset 6 of the damaged packet
    HeaderResult result;
};

void PrintTo(const Damage &d, std::ostream *os) { *os << d.what; }

class DamagedHeader : public Walk, public testing::WithParamInterface<Damage> {};

// A damaged packet whose bytes hide a whole packet: a caller that goes on
// finds that one, and the payload of the damaged one is never handed out.
TEST_P(DamagedHeader, IsReportedAndPassedOver)
{
    const Damage &d = GetParam();
    const Bytes inner = Packet(0xE0, Filled(20, 9));
    Bytes damaged = Unit(0xE0, d.header, inner);
    std::vector<Seen> seen = All(Cat({Pack(), damaged, SystemEnd()}), {0xE0});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].header, d.result);
    EXPECT_FALSE(seen[1].truncated);
    EXPECT_TRUE(seen[1].payload.empty());
    // From 3 bytes on to the hidden packet: stray bytes.
    EXPECT_EQ(seen[2].item, WalkItem::stray);
    EXPECT_EQ(seen[2].offset, 12 + 3);
    EXPECT_EQ(seen[3].offset, 12 + 6 + (int64_t)d.header.size());
    EXPECT_EQ(seen[3].header, HeaderResult::ok);
    EXPECT_EQ(seen[3].payload, Filled(20, 9));
    EXPECT_EQ(seen[4].item, WalkItem::end);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedHeader,
    testing::Values(Damage{"ByteAfterStuffing", {0xFF, 0xFF, 0xC0}, HeaderResult::badByte},
                    Damage{"AfterStdBuffer", {0x40, 0x00, 0x40}, HeaderResult::badAfterStd},
                    Damage{"TimeStampMarker", {0x10}, HeaderResult::badTimeStamp}),
    [](const testing::TestParamInfo<Damage> &i) { return std::string(i.param.what); });

TEST_F(Walk, PacketShorterThanItsHeaderIsCutNotTruncated)
{
    // Length 3 but a PES header of 3 + 5 bytes: the header is cut by the
    // packet's own length, not by the file's end.
    Bytes shortPacket = Cat({StartCode(0xE0), Bytes{0x00, 0x03, 0x81, 0x80, 0x05}});
    std::vector<Seen> seen = All(Cat({shortPacket, Packet(0xE0, {7, 8, 9}), SystemEnd()}), {0xE0});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].header, HeaderResult::cut);
    EXPECT_FALSE(seen[0].truncated);
    // Resynchronised inside the short packet, the next packet is found whole.
    EXPECT_EQ(seen.back().item, WalkItem::end);
    EXPECT_EQ(seen[seen.size() - 2].payload, (Bytes{7, 8, 9}));
}

struct Cut {
    const char *what;
    size_t keep;  // bytes of the file kept
    WalkItem item;
    HeaderResult header;
    size_t payload;  // payload bytes handed out
};

void PrintTo(const Cut &c, std::ostream *os) { *os << c.what; }

class FileEnd : public Walk, public testing::WithParamInterface<Cut> {};

// The file's end inside the last unit: a pack, then a video packet with an
// MPEG-2 header of 8 bytes and 100 payload bytes (payload from 12 + 14).
TEST_P(FileEnd, CutsTheLastUnit)
{
    const Cut &c = GetParam();
    Bytes whole = Cat({Pack(), Unit(0xE0, {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01}, Filled(100, 3))});
    std::vector<Seen> seen = All(Bytes(whole.begin(), whole.begin() + (long)c.keep), {0xE0});
    ASSERT_GE(seen.size(), 2u);
    // The cut unit: the pack, or the packet after it.
    const Seen &last = seen[c.item == WalkItem::pack ? 0 : 1];
    EXPECT_EQ(seen.back().item, WalkItem::eof);
    EXPECT_EQ(last.item, c.item);
    EXPECT_TRUE(last.truncated);
    EXPECT_EQ(last.header, c.header);
    EXPECT_EQ(last.payload.size(), c.payload);
    if (c.payload) {
        EXPECT_EQ(last.payload, Bytes(whole.begin() + 26, whole.begin() + (long)c.keep));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, FileEnd,
    testing::Values(Cut{"InsidePackHeader", 9, WalkItem::pack, HeaderResult::cut, 0},
                    Cut{"InsidePrefix", 15, WalkItem::packet, HeaderResult::cut, 0},
                    Cut{"InsideLengthField", 17, WalkItem::packet, HeaderResult::cut, 0},
                    Cut{"InsidePesHeader", 24, WalkItem::packet, HeaderResult::cut, 0},
                    Cut{"InsidePayload", 26 + 61, WalkItem::packet, HeaderResult::ok, 61}),
    [](const testing::TestParamInfo<Cut> &i) { return std::string(i.param.what); });

TEST_F(Walk, PayloadsCrossTheBlocks)
{
    // Packets of the greatest length, wanted and not, over several blocks of
    // the smallest size, with one that the block's end cuts at each step.
    Layout s;
    std::vector<Bytes> payloads;
    for (int i = 0; i < 12; i++) {
        payloads.push_back(Filled(65535 - 1 - (size_t)i * 977, (uint8_t)i));
        s.Add(Pack()).Add(Packet(i % 3 == 1 ? 0xC0 : 0xE0, payloads.back()));
    }
    s.Add(SystemEnd());
    for (size_t block : {PacketWalker::kMinBlock, PacketWalker::kMinBlock + 4093}) {
        std::vector<Seen> seen = All(s.bytes, {0xE0}, block);
        ASSERT_EQ(seen.size(), 25u);
        for (int i = 0; i < 12; i++) {
            const Seen &p = seen[2 * (size_t)i + 1];
            EXPECT_EQ(p.offset, s.at[2 * (size_t)i + 1]);
            EXPECT_EQ(p.payload.empty(), i % 3 == 1) << "packet " << i;
            if (i % 3 != 1) {
                EXPECT_EQ(p.payload, payloads[(size_t)i]) << "packet " << i;
            }
        }
        EXPECT_EQ(seen.back().item, WalkItem::end);
    }
}

TEST_F(Walk, RestartedWalksAsANewWalkerWould)
{
    // Restarted after its end, in the middle of a packet it passes over,
    // and on another file: each time the units of a new walker from there.
    Layout s;
    for (int i = 0; i < 6; i++)
        s.Add(Pack()).Add(Packet(i % 2 ? 0xC0 : 0xE0, Filled(40000 + (size_t)i * 311, (uint8_t)i)));
    s.Add(SystemEnd());
    Layout other;
    other.Add(Pack()).Add(Packet(0xE0, Filled(900, 9))).Add(Pack());
    std::string a = dir.Write("a.mpg", s.bytes), b = dir.Write("b.mpg", other.bytes);
    int fa = open(a.c_str(), O_RDONLY), fb = open(b.c_str(), O_RDONLY);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    auto fresh = [&](int fd, int64_t from, size_t size) {
        PacketWalker w(fd, from, PacketWalker::kMinBlock);
        w.Want(0xE0);
        return Rest(w, size);
    };
    PacketWalker w(fa, 0, PacketWalker::kMinBlock);
    w.Want(0xE0);
    ASSERT_EQ(Rest(w, s.bytes.size()).back().item, WalkItem::end);
    struct Step {
        int fd;
        int64_t from;
        size_t size, walked;  // units walked before the next restart
    } steps[] = {{fa, s.at[2], s.bytes.size(), 2},  // stops after a packet of 0xC0, passed over
                 {fa, s.at[4], s.bytes.size(), SIZE_MAX},
                 {fb, 0, other.bytes.size(), 1},
                 {fa, s.at[9], s.bytes.size(), SIZE_MAX}};
    for (const Step &step : steps) {
        w.Restart(step.fd, step.from);
        ASSERT_TRUE(w.Ready());
        std::vector<Seen> got = Rest(w, step.size, step.walked), want = fresh(step.fd, step.from, step.size);
        want.resize(std::min(want.size(), got.size()));
        ASSERT_EQ(got.size(), want.size()) << step.from;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].item, want[i].item) << step.from << " unit " << i;
            EXPECT_EQ(got[i].offset, want[i].offset) << step.from << " unit " << i;
            EXPECT_EQ(got[i].payload, want[i].payload) << step.from << " unit " << i;
        }
    }
    close(fa);
    close(fb);
}

}  // namespace

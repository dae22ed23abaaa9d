// Transport streams: recognition, the program tables, PES reassembly with
// lost and damaged packets, and the index the scan builds from them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "common/analysis_fixture.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "common/ts_builder.h"
#include "container/transport.h"
#include "decoder/decoder.h"

using namespace zunt_test;

namespace {

class Transport : public AnalysisTest {
protected:
    MpegInfo *Load(const Bytes &bytes) { return AnalysisTest::Load(bytes, "in.ts"); }
};

Bytes Head() { return Cat({SequenceHeader(176, 144), Gop()}); }

// Offset in ts of the n-th (0-based) occurrence of pattern.
size_t Find(const Bytes &ts, const Bytes &pattern, int n = 0)
{
    for (size_t i = 0; i + pattern.size() <= ts.size(); i++)
        if (std::equal(pattern.begin(), pattern.end(), ts.begin() + (ptrdiff_t)i) && n-- == 0)
            return i;
    return std::string::npos;
}

TEST(TransportDetect, TheSyncByteMustRepeatAtPacketDistance)
{
    Bytes ts = SimpleTs({Cat({Head(), Picture(1)}), Picture(2)});
    EXPECT_EQ(TransportDetect(ts.data(), ts.size()), 188);
    Bytes stamped;
    for (size_t at = 0; at < ts.size(); at += 188) {
        Append(stamped, {0x12, 0x34, 0x56, 0x78});
        stamped.insert(stamped.end(), ts.begin() + (ptrdiff_t)at, ts.begin() + (ptrdiff_t)at + 188);
    }
    EXPECT_EQ(TransportDetect(stamped.data(), stamped.size()), 192);
    std::string text(2000, 'x');
    text[0] = 'G';
    EXPECT_EQ(TransportDetect((const uint8_t *)text.data(), text.size()), 0);
    EXPECT_EQ(TransportDetect(ts.data(), 188), 0) << "one packet is no run";
    Bytes broken = ts;
    broken[3 * 188] = 0x00;
    EXPECT_EQ(TransportDetect(broken.data(), broken.size()), 0);
}

TEST(TransportTables, StreamTypesAndDescriptorsSayWhatAStreamIs)
{
    // A Blu-ray (HDMV) program: its registration descriptor gives the
    // types from 0x80 on their Blu-ray meaning, as FFmpeg's .m2ts muxer writes it.
    const Bytes hdmv = {0x05, 0x04, 'H', 'D', 'M', 'V'};
    struct Row {
        int type;
        Bytes descriptors;
        TsStreamKind kind;
        Bytes program = {};
    } rows[] = {
        {0x01, {}, TS_VIDEO},
        {0x02, {}, TS_VIDEO},
        {0x03, {}, TS_MPEG_AUDIO},
        {0x04, {}, TS_MPEG_AUDIO},
        {0x0F, {}, TS_AAC},
        {0x11, {}, TS_AAC},
        {0x81, {}, TS_AC3},
        {0x06, {0x0A, 0x04, 'e', 'n', 'g', 0x00, 0x6A, 0x01, 0x00}, TS_AC3},  // language, then AC-3
        {0x06, {0x7B, 0x00}, TS_DTS},
        {0x06, {0x59, 0x00}, TS_OTHER},  // subtitles
        {0x1B, {}, TS_OTHER},            // H.264: not decoded
        {0x82, {}, TS_DTS, hdmv},
        {0x85, {}, TS_DTS, hdmv},  // DTS-HD: its core as DTS
        {0x86, {}, TS_DTS, hdmv},
        {0x81, {}, TS_AC3, hdmv},
        {0x83, {}, TS_TRUEHD, hdmv},
        {0x84, {0x05, 0x04, 'E', 'A', 'C', '3'}, TS_EAC3, hdmv},  // FFmpeg's E-AC-3
        {0x80, {}, TS_BD_LPCM, hdmv},
        {0x80, {}, TS_OTHER},
        {0x83, {}, TS_OTHER},
        {0x84, {}, TS_OTHER},
        {0x82, {}, TS_OTHER},  // without the descriptor: no Blu-ray type
        {0x82, {}, TS_OTHER, {0x05, 0x04, 'H', 'D', 'M', 'W'}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("row " + std::to_string(&r - rows));
        Bytes packet = PmtPacket(0x1000, {{r.type, 0x200, r.descriptors}, {0x02, 0x100, {}}}, 0, r.program);
        TsPacket pk;
        ASSERT_TRUE(TsParsePacket(packet.data(), &pk));
        TsSectionReader reader;
        const std::vector<uint8_t> *section = TsSectionFeed(&reader, pk);
        ASSERT_NE(section, nullptr);
        std::vector<TsElementary> streams;
        ASSERT_TRUE(TsParsePmt(*section, &streams));
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].pid, 0x200);
        EXPECT_EQ(streams[0].kind, r.kind);
        EXPECT_EQ(streams[1].kind, TS_VIDEO);
    }
}

// The PES payload that an assembler passes on for a sequence of packets.
Bytes Reassemble(const std::vector<Bytes> &packets, int pid = 0x100)
{
    PesAssembler a;
    PesBegin(&a, pid, false);
    Bytes out;
    for (const Bytes &p : packets) {
        TsPacket pk;
        EXPECT_TRUE(TsParsePacket(p.data(), &pk));
        const uint8_t *data = nullptr;
        size_t n = PesFeed(&a, pk, &data);
        out.insert(out.end(), data, data + n);
    }
    return out;
}

Bytes Filled(size_t n, uint8_t from)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(from + i);
    return b;
}

// Most sync bytes of the first packets make a transport stream: one
// damaged, or one byte lost, does not hide it; a file cut at any byte is
// found from its first whole packet.
TEST(TransportDetect, AMajorityOfSyncBytesFromTheFirstWholePacket)
{
    Bytes ts = SimpleTs({Cat({Head(), Picture(1), Filled(3000, 0x20), Picture(2), Filled(3000, 0x20)})});
    ASSERT_GE(ts.size(), 12 * 188u);
    Bytes stamped;
    for (size_t at = 0; at < ts.size(); at += 188) {
        Append(stamped, {0x12, 0x34, 0x56, 0x78});
        stamped.insert(stamped.end(), ts.begin() + (ptrdiff_t)at, ts.begin() + (ptrdiff_t)at + 188);
    }
    auto damaged = [](Bytes b, size_t at) {
        b[at] = 0x00;
        return b;
    };
    auto lost = [](Bytes b, size_t at) {
        b.erase(b.begin() + (ptrdiff_t)at);
        return b;
    };
    auto from = [](const Bytes &b, size_t at) { return Bytes(b.begin() + (ptrdiff_t)at, b.end()); };
    struct Case {
        const char *name;
        Bytes bytes;
        int detected;       // TransportDetect at the start
        int found;          // TransportFind
        int64_t first;      // and its first packet
    } cases[] = {
        {"whole", ts, 188, 188, 0},
        {"stamped", stamped, 192, 192, 0},
        {"fourth sync byte damaged", damaged(ts, 3 * 188), 188, 188, 0},
        {"first sync byte damaged", damaged(ts, 0), 188, 188, 188},
        // The packets before the lost byte are read too: they may hold the
        // first picture, or the tables.
        {"a byte lost in the third packet", lost(ts, 2 * 188 + 50), 0, 188, 0},
        {"cut at an odd byte", from(ts, 188 * 2 + 101), 0, 188, 188 - 101},
        {"stamped, cut inside a time stamp", from(stamped, 192 * 2 + 2), 0, 192, 192 - 2},
        {"stamped, cut after a sync byte", from(stamped, 192 * 2 + 5), 0, 192, 192 - 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TransportDetect(c.bytes.data(), c.bytes.size()), c.detected) << c.name;
        int64_t first = -1;
        EXPECT_EQ(TransportFind(c.bytes.data(), c.bytes.size(), &first), c.found) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
    }
    std::string text(4000, 'x');
    for (size_t i = 0; i < text.size(); i += 97)
        text[i] = 'G';
    int64_t first = -1;
    EXPECT_EQ(TransportFind((const uint8_t *)text.data(), text.size(), &first), 0) << "a text with G's";
}

TEST(TransportPes, PayloadsJoinAcrossHeadersAdaptationFieldsAndRepeats)
{
    Bytes a = Filled(170, 1), b = Filled(184, 2), c = Filled(100, 3);
    Bytes pes1 = PesBytes(0xE0, a), pes2 = PesBytes(0xE0, c, true, 20);
    std::vector<Bytes> packets = {
        TsPacketBytes(0x100, true, 0, pes1),
        TsPacketBytes(0x100, false, 0, pes1),          // a repeated packet: dropped
        TsPacketBytes(0x100, false, 0, {}),            // adaptation only: the counter stays
        TsPacketBytes(0x100, false, 1, b),
        TsPacketBytes(0x101, false, 7, Filled(184, 9)),  // another PID
        // a PES header of 29 bytes cut after 5 of them
        TsPacketBytes(0x100, true, 2, Bytes(pes2.begin(), pes2.begin() + 5)),
        TsPacketBytes(0x100, false, 3, Bytes(pes2.begin() + 5, pes2.end())),
    };
    EXPECT_EQ(Reassemble(packets), Cat({a, b, c}));
}

// Counters that do not count (all 0): a packet under the same counter is a
// duplicate only when it brings the same payload as the one before.
TEST(TransportPes, ARepeatedCounterWithOtherBytesIsNoDuplicate)
{
    Bytes a = Filled(170, 1), b = Filled(184, 2), c = Filled(184, 3);
    Bytes pes = PesBytes(0xE0, a);
    std::vector<Bytes> packets = {
        TsPacketBytes(0x100, true, 0, pes), TsPacketBytes(0x100, false, 0, b),
        TsPacketBytes(0x100, false, 0, b),  // the same bytes again: a duplicate
        TsPacketBytes(0x100, false, 0, c),  TsPacketBytes(0x100, false, 1, b),
        TsPacketBytes(0x100, false, 1, b),  // a duplicate in a stream that counts
    };
    EXPECT_EQ(Reassemble(packets), Cat({a, b, c, b}));
}

TEST(TransportPes, ALostOrDamagedPacketDropsTheRestOfItsPesPacket)
{
    Bytes a = Filled(150, 1), b = Filled(184, 2), c = Filled(184, 3), d = Filled(120, 4);
    Bytes pesA = PesBytes(0xE0, a), pesD = PesBytes(0xE0, d);
    struct Row {
        const char *what;
        std::vector<Bytes> packets;
        Bytes expected;
    } rows[] = {
        {"a counter gap", {TsPacketBytes(0x100, true, 0, pesA), TsPacketBytes(0x100, false, 1, b),
                           TsPacketBytes(0x100, false, 3, c), TsPacketBytes(0x100, true, 4, pesD)},
         Cat({a, b, d})},
        {"a damaged packet", {TsPacketBytes(0x100, true, 0, pesA), TsPacketBytes(0x100, false, 1, b, {true, false}),
                              TsPacketBytes(0x100, false, 2, c), TsPacketBytes(0x100, true, 3, pesD)},
         Cat({a, d})},
        {"a discontinuity the stream announces", {TsPacketBytes(0x100, true, 0, pesA),
                                                  TsPacketBytes(0x100, false, 9, Filled(150, 2), {false, true}),
                                                  TsPacketBytes(0x100, true, 10, pesD)},
         Cat({a, Filled(150, 2), d})},
        {"a start inside a PES packet", {TsPacketBytes(0x100, false, 5, b), TsPacketBytes(0x100, true, 6, pesD)}, d},
        {"a PES header that is none", {TsPacketBytes(0x100, true, 0, Filled(184, 0x40)),
                                       TsPacketBytes(0x100, false, 1, b), TsPacketBytes(0x100, true, 2, pesD)},
         d},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Reassemble(r.packets), r.expected) << r.what;
}

TEST_F(Transport, TheFirstVideoStreamOfTheProgramIsIndexedAtFileOffsets)
{
    Bytes piece = Cat({Head(), Picture(1), Filled(300, 0x20), Picture(2), Filled(60, 0x20), Picture(3)});
    TsWriter w;
    w.Raw(PatPacket(0x1000));
    w.Raw(PmtPacket(0x1000, {{0x81, 0x102, {}}, {0x01, 0x1011, {}}, {0x02, 0x1012, {}}}));
    Bytes decoy = PesBytes(0xE0, Cat({Head(), Picture(3), Picture(3)}));
    w.Pes(0x1012, decoy);  // the second video stream: not indexed
    w.Pes(0x1011, PesBytes(0xE0, piece));
    Bytes ts = w.Out();
    MpegInfo *info = Load(ts);
    EXPECT_STREQ(info->message, " Missing Endcode");
    EXPECT_EQ(systemStream, 1);
    EXPECT_EQ(DecoderInput().transportStream, 1);
    EXPECT_EQ(DecoderInput().transportFormat.videoPid, 0x1011);
    EXPECT_EQ(info->hasAudio, 1) << "AC-3 listed in the PMT";
    EXPECT_EQ(info->width, 176);
    ASSERT_EQ(info->picCount, 3);
    const char letters[] = "IPB";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(info->picIndex[i].offset, (int64_t)Find(ts, Picture((unsigned)i + 1), i == 2 ? 2 : 0));
        EXPECT_EQ(info->picIndex[i].type, letters[i]);
    }
    EXPECT_EQ(info->gopCount, 1);
}

TEST_F(Transport, AStartCodeCutByAPacketBoundaryIsFound)
{
    // The second picture's start code and type byte (6 bytes) cut after
    // 1 to 5 of them by the end of the first video packet.
    for (size_t before = 1; before <= 5; before++) {
        SCOPED_TRACE(before);
        Bytes first = Cat({Head(), Picture(1)});
        size_t room = 184 - 9 - first.size() - before;
        Bytes piece = Cat({first, Bytes(room, 0x55), Picture(2), Filled(30, 0x20), Picture(3), Filled(300, 0x20)});
        Bytes ts = SimpleTs({piece});
        MpegInfo *info = Load(ts);
        ASSERT_EQ(info->picCount, 3);
        EXPECT_EQ(info->picIndex[1].offset, (int64_t)(3 * 188 - before)) << "in the first video packet";
        EXPECT_EQ(info->picIndex[1].type, 'P');
        EXPECT_EQ(info->picIndex[2].offset, (int64_t)Find(ts, Picture(3)));
        EXPECT_EQ(info->picIndex[2].type, 'B');
        ReleaseMPEG(info);
    }
}

// A byte lost inside a packet puts the next sync byte one byte before the
// packet's end: that packet, here the next picture's, is read all the same.
TEST_F(Transport, ThePacketAfterALostByteIsRead)
{
    Bytes ts = SimpleTs({Cat({Head(), Picture(1), Filled(400, 0x20)}), Cat({Picture(2), Filled(300, 0x20)}),
                         Cat({Picture(3), Filled(300, 0x20)})});
    size_t second = Find(ts, Picture(2));
    ASSERT_GT(second, 4 * 188u);
    size_t lastOfFirst = (second / 188 - 1) * 188;
    Bytes damaged = ts;
    damaged.erase(damaged.begin() + (ptrdiff_t)(lastOfFirst + 100));
    MpegInfo *info = Load(damaged);
    ASSERT_EQ(info->picCount, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(info->picIndex[i].offset, (int64_t)Find(damaged, Picture((unsigned)i + 1))) << i;
    ReleaseMPEG(info);
}

// A multiplex whose first programs are radio and H.264: the video read is
// that of the first program with MPEG-1/2 video, whatever order the PMTs
// come in.
TEST_F(Transport, TheFirstProgramWithMpegVideo)
{
    Bytes pat = PsiPacket(0, 0, 0x00, {0x00, 0x01, 0xF0, 0x00, 0x00, 0x02, 0xF1, 0x00, 0x00, 0x03, 0xF2, 0x00,
                                       0x00, 0x04, 0xF3, 0x00});
    TsWriter w;
    w.Raw(pat);
    w.Raw(PmtPacket(0x1300, {{0x02, 0x400, {}}}));  // a later program with MPEG-2 video too
    w.Raw(PmtPacket(0x1200, {{0x02, 0x300, {}}, {0x03, 0x301, {}}}));
    w.Raw(PmtPacket(0x1100, {{0x1B, 0x200, {}}, {0x0F, 0x201, {}}}));
    w.Raw(PmtPacket(0x1000, {{0x03, 0x101, {}}}));  // radio
    w.Pes(0x400, PesBytes(0xE0, Cat({Head(), Picture(1), Filled(300, 0x20)})));
    w.Pes(0x300, PesBytes(0xE0, Cat({Head(), Picture(1), Filled(300, 0x20), Picture(2), Filled(300, 0x20)})));
    MpegInfo *info = Load(w.Out());
    EXPECT_EQ(info->message[0] == 0 || info->message[0] == ' ', true) << info->message;
    EXPECT_EQ(DecoderInput().transportFormat.videoPid, 0x300);
    EXPECT_EQ(info->picCount, 2);
    EXPECT_EQ(info->hasAudio, 1);
    ReleaseMPEG(info);
}

// Private data (stream type 0x06) without a descriptor, as FFmpeg's .m2ts
// muxer writes MPEG audio: the PES stream id says whether it is audio.
TEST_F(Transport, UndescribedPrivateDataIsAudioByItsStreamId)
{
    for (uint8_t id : {0xC0, 0xBD}) {
        TsWriter w;
        w.Raw(PatPacket(0x1000));
        w.Raw(PmtPacket(0x1000, {{0x02, 0x100, {}}, {0x06, 0x101, {}}}));
        w.Pes(0x100, PesBytes(0xE0, Cat({Head(), Picture(1), Filled(300, 0x20)})));
        w.Pes(0x101, PesBytes(id, Filled(300, 0x30)));
        MpegInfo *info = Load(w.Out());
        EXPECT_EQ(info->hasAudio, id == 0xC0 ? 1 : 0) << (int)id;
        ReleaseMPEG(info);
    }
}

TEST_F(Transport, RefusalsAndFilesWithoutVideo)
{
    std::string text = "GNU General Public License, version 3\n";
    MpegInfo *info = Load(Bytes(text.begin(), text.end()));
    EXPECT_STREQ(info->message, "Decoder currently does not parse transport streams");
    // Video of another codec: the refusal names it.
    struct Codec {
        int type;
        const char *message;
    } codecs[] = {
        {0x1B, "The video stream is H.264, which ZUNT does not decode"},
        {0x24, "The video stream is HEVC, which ZUNT does not decode"},
        {0x10, "The video stream is MPEG-4 Visual, which ZUNT does not decode"},
        {0x7F, "Unable to recognize stream type"},
    };
    for (const Codec &c : codecs) {
        TsWriter w;
        w.Raw(PatPacket(0x1000));
        w.Raw(PmtPacket(0x1000, {{c.type, 0x100, {}}, {0x03, 0x101, {}}}));
        w.Pes(0x100, PesBytes(0xE0, Filled(400, 0)));
        info = Load(w.Out());
        EXPECT_STREQ(info->message, c.message) << c.type;
        EXPECT_EQ(info->picIndex, nullptr);
    }
    Bytes noTables = SimpleTs({Cat({Head(), Picture(1), Filled(600, 0x20)})});
    noTables.erase(noTables.begin(), noTables.begin() + 2 * 188);
    info = Load(noTables);
    EXPECT_STREQ(info->message, "Unable to recognize stream type");
}

}  // namespace

// The start-code scan on hand-made streams: offsets, letters, counts,
// messages and index growth.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "access/chroma_rows.h"
#include "analysis/analysis.h"
#include "analysis/scan_state.h"
#include "common/analysis_fixture.h"
#include "common/paths.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "decoder/decoder.h"
#include "base/hooks.h"

using namespace zunt_test;

namespace {

using Scan = AnalysisTest;

Bytes Head() { return Cat({SequenceHeader(176, 144), Gop()}); }

TEST_F(Scan, ElementaryStreamIndexesEveryPictureWithItsOffsetAndLetter)
{
    Bytes junk = {0x12, 0x00, 0x00, 0x34};  // skipped before the first start code
    Bytes s = Cat({junk, Head()});
    std::vector<size_t> offsets;
    const char types[] = {1, 2, 3, 3, 2};
    for (unsigned t : types) {
        offsets.push_back(s.size());
        Append(s, Picture(t));
    }
    Append(s, SequenceEnd());
    MpegInfo *info = Load(s);
    EXPECT_STREQ(info->message, " Missing Endcode");
    EXPECT_EQ(systemStream, 0);
    ASSERT_EQ(info->picCount, 5);
    EXPECT_EQ(info->gopCount, 1);
    EXPECT_EQ(info->gopIndex[0], (int64_t)(junk.size() + SequenceHeader(176, 144).size()));
    const char letters[] = "IPBBP";
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(info->picIndex[i].offset, (int64_t)offsets[i]) << i;
        EXPECT_EQ(info->picIndex[i].type, letters[i]) << i;
    }
    EXPECT_EQ(info->width, 176);
    EXPECT_EQ(info->height, 144);
    // The record's clip table is the clamp the pixel output applies, over
    // every index the conversion can form.
    ASSERT_NE(info->Clip, nullptr);
    for (int i = -384; i < 640; i++)
        ASSERT_EQ(info->Clip[i], Saturate(i)) << i;
}

TEST_F(Scan, OtherPictureTypesNeverReadAsI)
{
    Bytes s = Head();
    for (unsigned t : {0u, 4u, 5u, 7u})
        Append(s, Picture(t));
    MpegInfo *info = Load(s);
    ASSERT_EQ(info->picCount, 4);
    EXPECT_EQ(info->picIndex[0].type, '?');
    EXPECT_EQ(info->picIndex[1].type, 'D');
    EXPECT_EQ(info->picIndex[2].type, '?');
    EXPECT_EQ(info->picIndex[3].type, '?');
}

TEST_F(Scan, IndexesGrowByHalfTheirSize)
{
    Bytes s = SequenceHeader(176, 144);
    for (int g = 0; g < 12; g++) {
        Append(s, Gop());
        for (int p = 0; p < 15; p++)
            Append(s, Picture(p == 0 ? 1 : 2));
    }
    MpegInfo *info = Load(s);
    EXPECT_EQ(info->picCount, 180);
    EXPECT_EQ(info->picCapacity, 257);
    EXPECT_EQ(info->gopCount, 12);
    EXPECT_EQ(info->gopCapacity, 17);
    for (int i = 1; i < info->picCount; i++)
        ASSERT_LT(info->picIndex[i - 1].offset, info->picIndex[i].offset);
}

TEST_F(Scan, StartCodeAcrossReadBlocksIsFoundAtItsFirstByte)
{
    // The scan reads 1 MiB blocks from the byte after the first start code;
    // put picture start codes across that boundary at every split.
    const size_t block = 1u << 20;
    for (size_t split = 1; split <= 5; split++) {
        Bytes s = Head();
        size_t target = 4 + block - 4 + split;  // file offset of the start code's first byte
        // Filler without zero bytes keeps start codes out of it.
        s.resize(target, 0x55);
        Append(s, Picture(1));
        MpegInfo *info = Load(s);
        ASSERT_EQ(info->picCount, 1) << split;
        EXPECT_EQ(info->picIndex[0].offset, (int64_t)target) << split;
        EXPECT_EQ(info->picIndex[0].type, 'I') << split;
        ReleaseMPEG(info);
    }
}

TEST_F(Scan, PictureStartCodeAtTheVeryEndIsNotCounted)
{
    for (size_t tail = 0; tail < 2; tail++) {
        Bytes s = Cat({Head(), Picture(1), StartCode(0x00)});
        s.insert(s.end(), tail, 0x08);
        MpegInfo *info = Load(s);
        EXPECT_EQ(info->picCount, 1) << tail;
        EXPECT_STREQ(info->message, " Missing Endcode");
        ReleaseMPEG(info);
    }
    MpegInfo *info = Load(Cat({Head(), StartCode(0xB8), Bytes{0, 0, 0}}));
    EXPECT_EQ(info->gopCount, 1) << "only the complete GOP header counts";
}

TEST_F(Scan, NoPictureIsAssembledFromZerosNeverInTheFile)
{
    // A 16-pixel-wide sequence header starts with the bytes 01 00.
    MpegInfo *info = Load(Cat({SequenceHeader(16, 16), Gop(), Picture(1)}));
    EXPECT_EQ(info->picCount, 1);
}

TEST_F(Scan, RecognitionMessages)
{
    struct Case {
        const char *name;
        Bytes bytes;
        const char *message;
    } cases[] = {
        {"empty file", {}, "Unable to recognize stream type"},
        {"no start code", {1, 2, 3, 4, 5, 6, 7, 8}, "Unable to recognize stream type"},
        {"GOP first", Cat({Gop(), Picture(1)}), "Unable to recognize stream type"},
        {"picture first", Picture(1), "Unable to recognize stream type"},
        {"transport stream", {0x47, 0x00, 0x00, 0x01, 0xB3}, "Decoder currently does not parse transport streams"},
        {"0x47 not a transport stream", Cat({Bytes{0x47}, Head()}),
         "Decoder currently does not parse transport streams"},
    };
    for (const Case &c : cases) {
        MpegInfo *info = Load(c.bytes);
        EXPECT_STREQ(info->message, c.message) << c.name;
        EXPECT_EQ(info->picIndex, nullptr) << c.name;
        EXPECT_EQ(info->picCount, 0) << c.name;
        EXPECT_EQ(DecoderInput().fd, -1) << c.name << ": the input is closed";
        ReleaseMPEG(info);
    }
}

TEST_F(Scan, TheRecordKeepsTheWholePathOrRefusesIt)
{
    // Deep folders: the path is far longer than a file name.
    std::string path = dir.path();
    for (int i = 0; i < 15; i++)
        path += "/" + std::string(250, 'a' + i);
    path += "/x.mpg";
    MpegInfo *info = AnalyzeMPEG(path.c_str(), Quiet);
    EXPECT_EQ(std::string(info->message), "Base layer input file " + path + " not found\n");
    EXPECT_EQ(std::string(info->path), path);
    ReleaseMPEG(info);
    // One byte more than a Linux path holds is refused, with no part kept.
    for (size_t n : {(size_t)4096, (size_t)20000}) {
        std::string huge(n, 'y');
        info = AnalyzeMPEG(huge.c_str(), Quiet);
        EXPECT_STREQ(info->message, "The file's path is longer than 4095 bytes") << n;
        EXPECT_STREQ(info->path, "") << n;
        EXPECT_EQ(DecoderInput().fd, -1);
        ReleaseMPEG(info);
    }
}

TEST_F(Scan, SystemStreamScansOnlyVideoPayload)
{
    Bytes video = Cat({Head(), Picture(1), Picture(2), Picture(3)});
    // A start code split by pack headers, audio packets holding start code
    // patterns (a picture and an end code), and packets of another stream.
    Bytes s = Cat({Pack(), Packet(0xE0, Bytes(video.begin(), video.begin() + 30))});
    Append(s, Packet(0xC1, Cat({Picture(1), SystemEnd()})));
    Append(s, Packetize(0xE0, Bytes(video.begin() + 30, video.end()), 7));
    Append(s, Cat({Pack(), SystemEnd()}));
    Append(s, Cat({Pack(), Packet(0xE0, Picture(1)), SystemEnd()}));  // a second stream, not indexed
    MpegInfo *info = Load(s);
    EXPECT_STREQ(info->message, "");
    EXPECT_EQ(systemStream, 1);
    ASSERT_EQ(info->picCount, 3);
    EXPECT_EQ(info->hasAudio, 1) << "stream 0xC1 is an MPEG audio stream";
    const char letters[] = "IPB";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(info->picIndex[i].type, letters[i]);
        const uint8_t *at = s.data() + info->picIndex[i].offset;
        EXPECT_EQ(at[0], 0);  // the first byte of each picture start code
    }
    EXPECT_EQ(info->width, 176);
}

TEST_F(Scan, SystemStreamAudioAndDamagedPackets)
{
    // (A damaged packet before the first picture header would end the
    // process in the header read that follows the scan.)
    Bytes video = Cat({Head(), Picture(1), Picture(2)});
    Bytes damaged = Cat({StartCode(0xE0), Bytes{0x00, 0x08, 0xC5, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00}});
    Bytes s = Cat({Pack(), Packet(0xC0, Bytes{1, 2, 3}), Packetize(0xE0, video, 1000), damaged,
                   Bytes(20, 0x00), Packetize(0xE0, Picture(3), 1000), Pack(), SystemEnd()});
    MpegInfo *info = Load(s);
    EXPECT_STREQ(info->message, "");
    EXPECT_EQ(info->hasAudio, 1);
    EXPECT_EQ(info->picCount, 3) << "nothing is counted from the damaged packet";
}

TEST_F(Scan, FailedGrowthReportsNotEnoughMemoryAndKeepsThePartialIndex)
{
    static int allowed;
    allowed = 3;  // the three first allocations succeed, growth fails
    auto limited = [](void *, size_t n) -> void * { return allowed-- > 0 ? malloc(n) : nullptr; };
    Bytes s = Head();
    for (int p = 0; p < 200; p++)
        Append(s, Picture(2));
    MpegInfo *info;
    {
        ScopedHooks restore;
        Hooks().indexAlloc = {limited};
        info = Load(s);
    }
    EXPECT_STREQ(info->message, "AnalyzeMPEG: Not enough memory");
    EXPECT_EQ(info->picCount, 171);
    EXPECT_NE(info->picIndex, nullptr);
    EXPECT_EQ(DecoderInput().fd, -1);
    ReleaseMPEG(info);
    EXPECT_EQ(info->picIndex, nullptr);
    EXPECT_EQ(info->picCount, 0);
}

TEST_F(Scan, AFileThatShrinksDuringTheScanEndsItAsTheEndOfTheFileWould)
{
    // 200 pictures of 40 KiB; when the index grows (at the 172nd picture)
    // the file is cut to 8 KiB, under the scan's feet. What the scan had
    // read of it by then is indexed, nothing after that.
    Bytes s = Head();
    for (int p = 0; p < 200; p++) {
        Append(s, Picture(2));
        Append(s, Bytes{0x00, 0x00, 0x01, 0x01});
        Append(s, Bytes(40960, 0x55));
    }
    static std::string path;
    path = dir.Write("shrinks.m1v", s);
    MpegInfo *info;
    {
        ScopedHooks restore;
        Hooks().indexAlloc = {[](void *, size_t n) -> void * {
            if (n > 171 * sizeof(PicEntry)) {
                EXPECT_EQ(truncate(path.c_str(), 8192), 0);
            }
            return malloc(n);
        }};
        info = AnalyzeMPEG(path.c_str(), Quiet);
    }
    EXPECT_STREQ(info->message, " Missing Endcode");
    EXPECT_GE(info->picCount, 171);
    EXPECT_LT(info->picCount, 200);
    EXPECT_EQ(info->picIndex[170].offset, (int64_t)Head().size() + 170 * (int64_t)(s.size() - Head().size()) / 200);
}

TEST_F(Scan, OffsetsBeyondTwoGibibytes)
{
    // A sparse file: the holes read as zeros, which hold no start code.
    std::string path = dir.File("big.m1v");
    FILE *f = fopen(path.c_str(), "wb");
    Bytes head = Head();
    fwrite(head.data(), 1, head.size(), f);
    const int64_t far = (int64_t(1) << 31) + 12345;
    fseeko(f, far - 1, SEEK_SET);
    Bytes tail = Cat({Bytes{0x55}, Picture(1)});
    fwrite(tail.data(), 1, tail.size(), f);
    fclose(f);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), Quiet);
    ASSERT_EQ(info->picCount, 1);
    EXPECT_EQ(info->picIndex[0].offset, far);
}

}  // namespace

namespace {

// Which packets make a system stream's audio: MPEG audio streams and the
// AC-3, DTS and LPCM sub-streams of private stream 1.
TEST_F(Scan, AudioIsAnyMpegAudioStreamOrAnAudioSubStreamOfPrivateStream1)
{
    struct Row {
        uint8_t id;
        int sub;  // first payload byte, -1: none
        int audio;
    } rows[] = {
        {0xC0, -1, 1}, {0xC7, -1, 1}, {0xDF, -1, 1}, {0xBD, 0x80, 1}, {0xBD, 0x87, 1}, {0xBD, 0x88, 1},
        {0xBD, 0x8F, 1}, {0xBD, 0xA0, 1}, {0xBD, 0xA7, 1}, {0xBD, 0x20, 0},  // sub-picture
        {0xBD, 0x90, 0}, {0xBD, 0xA8, 0}, {0xBD, -1, 0}, {0xBF, 0x80, 0},    // private stream 2
        {0xE1, -1, 0},   {0xBE, -1, 0},                                       // another video, padding
    };
    Bytes video = Cat({Head(), Picture(1), Picture(2)});
    for (const Row &r : rows) {
        Bytes payload = r.sub >= 0 ? Bytes{(uint8_t)r.sub, 0x01, 0x00, 0x01, 0x77} : Bytes{};
        Bytes s = Cat({Pack(), Packet(r.id, payload), Packet(0xE0, video), SystemEnd()});
        MpegInfo *info = Load(s);
        EXPECT_EQ(info->hasAudio, r.audio) << std::hex << (int)r.id << " " << r.sub;
        EXPECT_EQ(info->picCount, 2);
        ReleaseMPEG(info);
    }
}

}  // namespace

namespace {

// A system stream with its video packets renamed from 0xE0 to id (a VCD
// still-picture segment carries its video in 0xE1 or 0xE2).
Bytes VideoIn(const Bytes &file, uint8_t id)
{
    Bytes out = file;
    size_t i = 0;
    while (i + 6 <= out.size() && out[i] == 0 && out[i + 1] == 0 && out[i + 2] == 1) {
        uint8_t code = out[i + 3];
        if (code == 0xB9)
            break;
        if (code == 0xBA) {
            i += (out[i + 4] & 0xC0) == 0x40 ? 14 + (out[i + 13] & 7) : 12;
            continue;
        }
        if (code == 0xE0)
            out[i + 3] = id;
        i += 6 + ((size_t)out[i + 4] << 8 | out[i + 5]);
    }
    return out;
}

TEST_F(Scan, VideoInAnotherStreamThanE0IsRefusedWithItsId)
{
    Bytes file = zunt_test::ReadAll(zunt_test::FixturePath("ps1_noaudio.mpg"));
    for (uint8_t id : {0xE1, 0xE2}) {
        MpegInfo *info = Load(VideoIn(file, id));
        char want[128];
        snprintf(want, sizeof want,
                 "No video in stream 0xE0: the file's video is in stream 0x%X, which ZUNT does not read", id);
        EXPECT_STREQ(info->message, want);
        EXPECT_EQ(info->picCount, 0);
        ReleaseMPEG(info);
    }
}

}  // namespace

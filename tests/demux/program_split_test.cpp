// The split of a hand-made MPEG-2 program stream: sub-stream headers,
// LPCM to WAV across packet boundaries, a damaged packet passed over.

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "base/progress.h"
#include "common/quiet.h"
#include "common/ts_builder.h"
#include "demux/program_split.h"
#include "demux_run.h"

using namespace zunt_test;

namespace {

Bytes Mpeg2Pack() { return Cat({StartCode(0xBA), Bytes{0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}}); }

// A packet with an MPEG-2 PES header without time stamps.
Bytes Pes(uint8_t id, const Bytes &payload) { return Unit(id, {0x80, 0x00, 0x00}, payload); }

// LPCM packet: sub-stream 0xA0, frame count, pointer, then the LPCM header:
// 16-bit samples, 48 kHz, 2 channels.
Bytes Lpcm(const Bytes &samples) { return Pes(0xBD, Cat({{0xA0, 0x01, 0x00, 0x04, 0x00, 0x01, 0x80}, samples})); }

// Loads NAME with BYTES in a folder of its own, and expects both the list
// of outputs and the split to refuse with ERROR, writing nothing.
void ExpectRefusedBeforeWriting(const char *name, const Bytes &bytes, const char *error)
{
    TempDir dir;
    std::string source = dir.Write(name, bytes);
    MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
    ASSERT_EQ(info->hasAudio, 1);
    std::vector<SplitStream> listed;
    DemuxResult list = ListDemuxOutputs(&listed);
    DemuxResult split = DemuxMPEG();
    ReleaseMPEG(info);
    EXPECT_STREQ(split.Text(), error);
    EXPECT_STREQ(list.Text(), error);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{name});
}

uint32_t Le(const Bytes &b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | b[at + (size_t)i];
    return v;
}

TEST(ProgramStreamSplit, SubStreamsLpcmAsWavAndADamagedPacketPassedOver)
{
    Bytes video1 = Cat({SequenceHeader(176, 144), Gop(), Picture(1)}), video2 = Cat({Picture(2), Filled(40, 3)});
    Bytes ac3 = Filled(90, 5), mp3 = Cat({{0xFF, 0xFB, 0x90, 0x00}, Filled(50, 7)});
    Bytes file = Cat({Mpeg2Pack(), Pes(0xE0, video1), Lpcm({0x01, 0x02, 0x03, 0x04, 0x05}),
                      Pes(0xBD, Cat({{0x81, 0x01, 0x00, 0x01}, ac3})), Mpeg2Pack(),
                      Unit(0xE0, {0xC5, 0x00}, Filled(30, 9)),  // a header byte no packet header has
                      Pes(0xC2, mp3), Lpcm({0x06, 0x07, 0x08}), Pes(0xBD, {0x20, 0x11, 0x22}),  // sub-picture
                      Pes(0xE0, video2), StartCode(0xB9)});
    TempDir dir;
    std::string source = dir.Write("clip.vob", file);
    MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
    ASSERT_EQ(info->message[0], 0) << info->message;
    ASSERT_EQ(info->hasAudio, 1);
    DemuxResult split = DemuxMPEG();
    ReleaseMPEG(info);
    EXPECT_EQ(split.Text(), nullptr) << split.Text();
    EXPECT_EQ(ReadAll(dir.File("clip.m1v")), Cat({video1, video2})) << "MPEG-1 video: .m1v";
    EXPECT_EQ(ReadAll(dir.File("clip.81.ac3")), ac3);
    EXPECT_EQ(ReadAll(dir.File("clip.c2.mp3")), mp3) << "Layer III";
    Bytes wav = ReadAll(dir.File("clip.a0.wav"));
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(Bytes(wav.begin(), wav.begin() + 4), (Bytes{'R', 'I', 'F', 'F'}));
    EXPECT_EQ(Le(wav, 4, 4), 36u + 8u);
    EXPECT_EQ(Le(wav, 20, 2), 1u);       // PCM
    EXPECT_EQ(Le(wav, 22, 2), 2u);       // channels
    EXPECT_EQ(Le(wav, 24, 4), 48000u);   // rate
    EXPECT_EQ(Le(wav, 28, 4), 192000u);  // bytes per second
    EXPECT_EQ(Le(wav, 32, 2), 4u);       // block
    EXPECT_EQ(Le(wav, 34, 2), 16u);
    EXPECT_EQ(Le(wav, 40, 4), 8u);
    // Big-endian samples 0102 0304 0506 0708, the third cut by a packet.
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), (Bytes{0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07}));
}

// LPCM samples other than 16 bits are refused before anything is written,
// by the split and by its listing, with what their header says.
TEST(ProgramStreamSplit, LpcmThatIsNotSixteenBitsIsRefusedByName)
{
    const struct {
        uint8_t sizeRateChannels;  // sample size in the top two bits
        const char *error;
    } cases[] = {
        {0x41, "LPCM audio of 20 or 24 bits is not split"},
        {0x81, "LPCM audio of 20 or 24 bits is not split"},
        {0xC1, "LPCM audio with a reserved sample size code is not split"},
    };
    for (const auto &c : cases) {
        Bytes video = Cat({SequenceHeader(176, 144), Gop(), Picture(1)});
        Bytes lpcm = Pes(0xBD, {0xA0, 0x01, 0x00, 0x04, 0x00, c.sizeRateChannels, 0x80, 1, 2, 3, 4, 5, 6});
        ExpectRefusedBeforeWriting("clip.vob", Cat({Mpeg2Pack(), Pes(0xE0, video), lpcm, StartCode(0xB9)}), c.error);
    }
}

// Blu-ray LPCM is split as 16-bit stereo only: other layouts and sample
// sizes are refused before anything is written.
TEST(TransportSplit, BluRayLpcmThatIsNotSixteenBitStereoIsRefusedByName)
{
    const struct {
        uint8_t layoutRate, bits;  // the third and fourth header byte
        const char *error;
    } cases[] = {
        {0x11, 0x40, "Blu-ray LPCM audio other than stereo is not split"},  // mono, stored padded
        {0x91, 0x40, "Blu-ray LPCM audio other than stereo is not split"},  // 5.1
        {0x31, 0xC0, "LPCM audio of 20 or 24 bits is not split"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        TsWriter w;
        w.Raw(PatPacket(0x1000));
        w.Raw(PmtPacket(0x1000, {{0x02, 0x100, {}}, {0x80, 0x101, {}}}, 0, {0x05, 0x04, 'H', 'D', 'M', 'V'}));
        w.Pes(0x100, PesBytes(0xE0, Cat({SequenceHeader(176, 144), Gop(), Picture(1)})));
        w.Pes(0x101, PesBytes(0xBD, {0x00, 0x08, c.layoutRate, c.bits, 1, 2, 3, 4, 5, 6, 7, 8}));
        w.Pes(0x100, PesBytes(0xE0, Picture(2)));
        ExpectRefusedBeforeWriting("clip.m2ts", w.Out(), c.error);
    }
}

// The split reads the file once: its progress goes up to the whole file
// and never back, and the outputs hold every payload.
TEST(ProgramStreamSplit, OnePassWithProgressUpToTheWholeFile)
{
    Bytes video = Cat({SequenceHeader(176, 144), Gop(), Picture(1)}), audio;
    Bytes file = Cat({Mpeg2Pack(), Pes(0xE0, video)});
    for (int i = 0; i < 400; i++) {
        Bytes a = Cat({{0xFF, 0xFD}, Filled(3000, (uint8_t)i)});
        Append(file, Cat({Mpeg2Pack(), Pes(0xC0, a)}));
        Append(audio, a);
    }
    Append(file, StartCode(0xB9));
    TempDir dir;
    std::string source = dir.Write("clip.vob", file);
    MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
    ASSERT_EQ(info->hasAudio, 1);
    struct Reports {
        std::vector<int64_t> done;
        int64_t total = 0;
    } r;
    ProgressHook previous = SetProgressHook(ProgressHook{[](void *cookie, int64_t done, int64_t total) {
                                                              auto *self = static_cast<Reports *>(cookie);
                                                              self->done.push_back(done);
                                                              self->total = total;
                                                              return 0;
                                                          },
                                                          &r});
    DemuxResult split = DemuxMPEG();
    SetProgressHook(previous);
    ReleaseMPEG(info);
    EXPECT_EQ(split.Text(), nullptr) << split.Text();
    EXPECT_EQ(ReadAll(dir.File("clip.c0.mp2")), audio);
    EXPECT_EQ(r.total, (int64_t)file.size());
    ASSERT_GE(r.done.size(), 3u);  // the start, each megabyte, the end
    for (size_t i = 1; i < r.done.size(); i++)
        EXPECT_GT(r.done[i], r.done[i - 1]) << "report " << i;
    EXPECT_EQ(r.done.back(), (int64_t)file.size());
}

}  // namespace

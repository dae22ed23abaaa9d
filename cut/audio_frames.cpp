/*
 * Works out from the header bytes of a compressed audio frame how long the frame is and how many
 * 90 kHz ticks it plays. AudioFrameAt picks the parser for the coding, and a header that fails the
 * parser's checks gives length 0. The parsers look at header bytes alone, so the length may exceed
 * avail and the caller has to compare them. LPCM has no frame to parse and gets a byte rate
 * instead.
 */
#include "cut/audio_frames.h"

AudioCoding AudioCodingOf(int streamId, int sub)
{
    if (streamId >= 0xC0 && streamId <= 0xDF)
        return AudioCoding::mpeg;
    if (streamId == 0xBD && sub >= 0x80 && sub <= 0x87)
        return AudioCoding::ac3;
    if (streamId == 0xBD && sub >= 0x88 && sub <= 0x8F)
        return AudioCoding::dts;
    if (streamId == 0xBD && sub >= 0xA0 && sub <= 0xA7)
        return AudioCoding::lpcm;
    return AudioCoding::other;
}

namespace {

// The rate must not be 0. Ticks stay fractional because AudioUnits adds them up frame by frame:
// 1152 samples at 44100 Hz last 2351.02 ticks.
AudioFrame Frame(size_t length, double samples, double rate)
{
    AudioFrame f;
    f.length = length;
    f.ticks = samples * 90000.0 / rate;
    return f;
}

AudioFrame MpegFrame(const uint8_t *p, size_t avail)
{
    if (avail < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return {};
    static const int kRates[3] = {44100, 48000, 32000};
    static const int kBitRates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    int version = (p[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer = 4 - ((p[1] >> 1) & 3);
    int rateIndex = (p[2] >> 2) & 3;
    int bitIndex = p[2] >> 4;
    // Bit rate index 0 (free format) names no rate, so no length can be computed from the header.
    if (version == 1 || layer == 4 || rateIndex == 3 || bitIndex == 0 || bitIndex == 15)
        return {};
    int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    int bitRate = kBitRates[version == 3 ? 0 : 1][layer - 1][bitIndex] * 1000;
    int padding = (p[2] >> 1) & 1;
    if (layer == 1)
        return Frame((size_t)((12 * bitRate / rate + padding) * 4), 384, rate);
    if (layer == 3 && version != 3)
        return Frame((size_t)(72 * bitRate / rate + padding), 576, rate);
    // At 192 kbit/s and 48000 Hz this gives 144 * 192000 / 48000 = 576 bytes.
    return Frame((size_t)(144 * bitRate / rate + padding), 1152, rate);
}

AudioFrame Ac3Frame(const uint8_t *p, size_t avail)
{
    if (avail < 5 || p[0] != 0x0B || p[1] != 0x77)
        return {};
    static const int kBitRates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    int rate = p[4] >> 6;
    int code = p[4] & 0x3F;
    if (rate == 3 || code >= 38)
        return {};
    int kbps = kBitRates[code >> 1];
    if (rate == 0)
        return Frame((size_t)(4 * kbps), 1536, 48000);
    if (rate == 2)
        return Frame((size_t)(6 * kbps), 1536, 32000);
    // At 44100 Hz a frame is not a whole number of 16-bit words, and the code's low bit adds one:
    // code 20 (192 kbit/s) gives 2 * 417 = 834 bytes, code 21 gives 836.
    return Frame((size_t)(2 * (kbps * 1000 * 1536 / (44100 * 16) + (code & 1))), 1536, 44100);
}

AudioFrame DtsFrame(const uint8_t *p, size_t avail)
{
    if (avail < 9 || p[0] != 0x7F || p[1] != 0xFE || p[2] != 0x80 || p[3] != 0x01)
        return {};
    static const int kRates[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050, 44100, 0, 0, 12000, 24000, 48000, 0, 0};
    // Size and block count are stored less one; a block is 32 samples, so a stored 15 means 512
    // samples.
    size_t size = ((size_t)(p[5] & 3) << 12 | (size_t)p[6] << 4 | p[7] >> 4) + 1;
    int blocks = ((p[4] & 1) << 6 | p[5] >> 2) + 1;
    int rate = kRates[(p[8] >> 2) & 0xF];
    if (size < 96 || !rate)
        return {};
    return Frame(size, blocks * 32, rate);
}

AudioFrame AdtsFrame(const uint8_t *p, size_t avail)
{
    // The mask demands zero layer bits, which MpegFrame refuses, so no header passes both parsers.
    if (avail < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return {};
    static const int kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    int rateIndex = (p[2] >> 2) & 0xF;
    size_t length = (size_t)(p[3] & 3) << 11 | (size_t)p[4] << 3 | p[5] >> 5;
    int blocks = (p[6] & 3) + 1;
    if (rateIndex >= 13 || length < 7)
        return {};
    return Frame(length, 1024 * blocks, kRates[rateIndex]);
}

}  // namespace

AudioFrame AudioFrameAt(AudioCoding coding, const uint8_t *p, size_t avail)
{
    switch (coding) {
    case AudioCoding::mpeg: return MpegFrame(p, avail);
    case AudioCoding::ac3: return Ac3Frame(p, avail);
    case AudioCoding::dts: return DtsFrame(p, avail);
    case AudioCoding::aac: return AdtsFrame(p, avail);
    default: return {};
    }
}

double LpcmBytesPerTick(const uint8_t *format)
{
    static const int kBits[4] = {16, 20, 24, 0};
    static const int kRates[4] = {48000, 96000, 44100, 32000};
    int bits = kBits[format[1] >> 6];
    int rate = kRates[(format[1] >> 4) & 3];
    int channels = (format[1] & 7) + 1;
    if (!bits)
        return 0;
    // 16-bit stereo at 48000 Hz: 192000 bytes a second, about 2.13 per tick.
    return (double)rate * channels * bits / 8 / 90000.0;
}

#include "cut/audio_frames.h"

AudioCoding AudioCodingOf(int streamId, int sub)
{
    if (streamId >= 0xC0 && streamId <= 0xDF)
        return AudioCoding::mpeg;
    if (streamId == 0xBD && sub >= 0x80 && sub <= 0x87)
        return AudioCoding::ac3;
    if (streamId == 0xBD && sub >= 0x88 && sub <= 0x8F)
        return AudioCoding::dts;
    return AudioCoding::other;
}

namespace {

size_t MpegFrame(const uint8_t *p, size_t avail)
{
    if (avail < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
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
    if (version == 1 || layer == 4 || rateIndex == 3 || bitIndex == 0 || bitIndex == 15)
        return 0;
    int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    int bitRate = kBitRates[version == 3 ? 0 : 1][layer - 1][bitIndex] * 1000;
    int padding = (p[2] >> 1) & 1;
    if (layer == 1)
        return (size_t)((12 * bitRate / rate + padding) * 4);
    if (layer == 3 && version != 3)
        return (size_t)(72 * bitRate / rate + padding);
    return (size_t)(144 * bitRate / rate + padding);
}

size_t Ac3Frame(const uint8_t *p, size_t avail)
{
    if (avail < 5 || p[0] != 0x0B || p[1] != 0x77)
        return 0;
    static const int kBitRates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    int rate = p[4] >> 6;
    int code = p[4] & 0x3F;
    if (rate == 3 || code >= 38)
        return 0;
    int kbps = kBitRates[code >> 1];
    if (rate == 0)
        return (size_t)(4 * kbps);
    if (rate == 2)
        return (size_t)(6 * kbps);
    return (size_t)(2 * (kbps * 1000 * 1536 / (44100 * 16) + (code & 1)));
}

size_t DtsFrame(const uint8_t *p, size_t avail)
{
    if (avail < 8 || p[0] != 0x7F || p[1] != 0xFE || p[2] != 0x80 || p[3] != 0x01)
        return 0;
    size_t size = ((size_t)(p[5] & 3) << 12 | (size_t)p[6] << 4 | p[7] >> 4) + 1;
    return size >= 96 ? size : 0;
}

}  // namespace

size_t AudioFrameLength(AudioCoding coding, const uint8_t *p, size_t avail)
{
    switch (coding) {
    case AudioCoding::mpeg: return MpegFrame(p, avail);
    case AudioCoding::ac3: return Ac3Frame(p, avail);
    case AudioCoding::dts: return DtsFrame(p, avail);
    default: return 0;
    }
}

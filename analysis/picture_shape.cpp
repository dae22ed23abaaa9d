// Field order and sample aspect ratio of the first picture.
//
// The aspect ratio is given as the usual tools print it (ffprobe's
// sample_aspect_ratio), so that a script can compare the two:
// - MPEG-1 names the pel's height over its width in ten-thousandths; its
//   inverse is given as the nearest fraction with terms of at most 255
//   (0.9157 is 178:163).
// - MPEG-2 names the display aspect ratio. Taken over the sequence display
//   extension's size it gives the sample's shape only where that makes the
//   coded picture 4:3 or 16:9: encoders write a pan-scan window or a size
//   that does not match the picture there (a 720x576 DVD frame of 16:9 with
//   a 540x576 window is 16:9, not 64:27), so otherwise the ratio is over the
//   coded size.

#include "analysis/picture_shape.h"

#include <cstdlib>
#include <numeric>

namespace {

Ratio Reduced(int64_t num, int64_t den)
{
    if (num <= 0 || den <= 0)
        return {0, 0};
    int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    if (num > INT32_MAX || den > INT32_MAX)
        return {0, 0};
    return {(int32_t)num, (int32_t)den};
}

// The fraction n/d with 1 <= n, d <= limit nearest to num/den (the smaller
// d of two as near).
Ratio Nearest(int64_t num, int64_t den, int64_t limit)
{
    int64_t bestNum = 0, bestDen = 1, bestError = -1;
    for (int64_t d = 1; d <= limit; d++) {
        int64_t n = (2 * num * d + den) / (2 * den);
        if (n < 1 || n > limit)
            continue;
        // |n/d - num/den| compared across d without division: error / d.
        int64_t error = std::llabs(n * den - num * d);
        if (bestError < 0 || error * bestDen < bestError * d) {
            bestNum = n;
            bestDen = d;
            bestError = error;
        }
    }
    return bestError < 0 ? Ratio{0, 0} : Reduced(bestNum, bestDen);
}

// MPEG-1 pel aspect ratios, height over width in ten-thousandths; 0 forbidden or reserved.
constexpr int kPelAspect[16] = {0,     10000, 6735,  7031,  7615,  8055,  8437,  8935,
                                9157,  9815,  10255, 10695, 10950, 11575, 12015, 0};

// MPEG-2 display aspect ratios (code 1: square samples); 0/0 reserved.
constexpr Ratio kDisplayAspect[16] = {{0, 0}, {1, 1}, {4, 3}, {16, 9}, {221, 100}};

bool CommonShape(Ratio r) { return (r.num == 4 && r.den == 3) || (r.num == 16 && r.den == 9); }

Ratio SampleAspect(const DecoderStreamState &s, int64_t width, int64_t height)
{
    int code = s.aspectRatioCode & 15;
    if (width <= 0 || height <= 0)
        return {0, 0};
    if (!s.mpeg2)
        return kPelAspect[code] ? Nearest(10000, kPelAspect[code], 255) : Ratio{0, 0};
    Ratio dar = kDisplayAspect[code];
    if (dar.num == 0 || code == 1)
        return dar;
    if (s.displayWidth > 0 && s.displayHeight > 0) {
        Ratio sar = Reduced(dar.num * (int64_t)s.displayHeight, dar.den * (int64_t)s.displayWidth);
        if (sar.num && CommonShape(Reduced(sar.num * width, sar.den * height)))
            return sar;
    }
    return Reduced(dar.num * height, dar.den * width);
}

FieldOrder Order(const DecoderStreamState &s)
{
    if (!s.mpeg2 || s.progressiveSequence || s.progressiveFrame)
        return kProgressive;
    // A field picture is the first field of its frame; a frame picture says
    // which of its fields comes first.
    switch (s.pictureStructure) {
    case 1: return kTopFieldFirst;
    case 2: return kBottomFieldFirst;
    default: return s.topFieldFirst ? kTopFieldFirst : kBottomFieldFirst;
    }
}

}  // namespace

void KeepPictureShape(MpegInfo *info, const DecoderStreamState &stream)
{
    info->fieldOrder = Order(stream);
    info->sampleAspect = SampleAspect(stream, info->width, info->height);
}

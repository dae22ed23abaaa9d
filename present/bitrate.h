// How a stream spends its bits, from the index's picture sizes: per second
// and per GOP, the average and the peaks, the largest picture. Pictures are
// placed in time by their decoding order (picture i at i / frame rate), the
// way a decoder's buffer takes them in; frame numbers are display order, as
// the frame list numbers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mpeg_info.h"

struct BitrateSpan {
    int firstPicture;  // in coding order
    int pictures;
    int64_t bytes;
    double start;      // seconds
    double bitRate;    // bit/s over the span's pictures' duration
    int counts[3];     // I, P, B pictures
};

struct BitrateProfile {
    double frameRate = 0;
    int pictures = 0;
    int64_t bytes = 0;
    double duration = 0;            // seconds: pictures / frame rate
    double average = 0;             // bit/s over the whole stream
    double peakSecond = 0;          // bit/s: the most bytes of any frame rate's worth of consecutive pictures
    int peakSecondPicture = 0;      // where that second begins (coding order)
    double peakGop = 0;             // bit/s of the GOP with the highest rate
    int peakGopIndex = 0;
    int largestPicture = -1;        // coding order; -1 without pictures
    std::vector<BitrateSpan> seconds;
    std::vector<BitrateSpan> gops;  // from each GOP's first picture (and the pictures before the first GOP)
    std::vector<uint32_t> sizes;    // each picture's bytes, coding order
    std::string types;              // each picture's type letter
    std::vector<int> frameOf;       // the frame number that shows each picture
    std::vector<int> pictureOf;     // the picture each frame number shows
};

// Empty (no pictures) when the record has no sizes or no frame rate.
BitrateProfile MeasureBitrate(const MpegInfo *info);

// The average alone (bit/s): all pictures' bytes over their duration; 0
// when MeasureBitrate's profile would be empty.
double MeasuredBitRate(const MpegInfo *info);

// The picture a bar of the plot stands for, from the frame it shows, and back.
inline int FrameOfPicture(const BitrateProfile &p, int picture)
{
    return picture >= 0 && picture < (int)p.frameOf.size() ? p.frameOf[picture] : -1;
}

// 0 for I, 1 for P, 2 for B; -1 for any other type (D-pictures, unknown),
// which no count holds.
inline int TypeSlot(char type)
{
    switch (type) {
    case 'I': return 0;
    case 'P': return 1;
    case 'B': return 2;
    default: return -1;
    }
}

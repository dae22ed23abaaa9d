// The start-code scan over a sequence of byte spans (the file's blocks, or
// the video payload of a system stream), with absolute file offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/mpeg_info.h"

struct ScanState {
    MpegInfo *info;
    uint32_t reg;        // the last four bytes seen
    int skip;            // bytes still to take without comparing
    int pending;         // 1: a GOP start code, 2: a picture start code awaits its bytes
    int64_t tail[3];     // file offsets of the three bytes before the current span
    int countAudio;      // 0x000001C0 sets hasAudio (elementary streams)
    int afterPicture;    // the last start code was a counted picture's
    int firstField;      // 1 top, 2 bottom: the last entry is a first field awaiting its second
};

void ScanBegin(ScanState *s, MpegInfo *info, uint32_t firstCode, int64_t firstOffset, int countAudio);
// 1: go on; 0: end code met; -1: no memory for a larger index.
int ScanSpan(ScanState *s, const uint8_t *d, size_t n, int64_t base);


// The start-code scan over a sequence of byte spans (the file's blocks, or
// the video payload of a system stream), with absolute file offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analysis.h"

struct ScanState {
    MpegInfo *info;
    uint32_t reg;        // the last four bytes seen
    int skip;            // bytes still to take without comparing
    int pending;         // which start code awaits its bytes (a GOP, picture, extension or sequence header)
    int64_t sequenceAt;  // where the sequence header awaiting its sizes starts
    uint32_t sequenceBits;  // its size bits
    int sequenceAwaits;  // its size is zero unless the next unit, a sequence extension, makes it up
    int64_t tail[3];     // file offsets of the three bytes before the current span
    int countAudio;      // 0x000001C0 sets hasAudio (elementary streams)
    int afterPicture;    // the last start code was a counted picture's
    int firstField;      // 1 top, 2 bottom: the last entry is a first field awaiting its second
    // Picture sizes, in bytes of the video elementary stream (positions
    // count only the spans scanned or skipped, not the file's other bytes).
    int64_t es;          // position of the current span's first byte
    int64_t boundary;    // where the pictures' headers before the last picture code began
    int64_t lastStart;   // where the last entry began
    int pictureOpen;     // a picture code came since boundary was set
    int32_t enough;      // > 0: stop at a picture code once this many pictures are indexed
    int stopped;         // it did
};

// videoStart: the elementary-stream position of the first start code (of
// firstCode when the stream is elementary); firstScanned: of the first span's
// first byte.
void ScanBegin(ScanState *s, MpegInfo *info, uint32_t firstCode, int64_t firstOffset, int countAudio,
               int64_t videoStart, int64_t firstScanned);
// kScanGoOn, kScanEndCode, kScanNoMemory (for a larger index), or
// kScanEnoughPictures: stopped at a picture code with enough pictures
// indexed (every entry before it is as a whole scan makes it, its size
// included).
ScanOutcome ScanSpan(ScanState *s, const uint8_t *d, size_t n, int64_t base);
// n bytes of the video stream passed by without a scan (they hold no code).
inline void ScanPassed(ScanState *s, size_t n) { s->es += (int64_t)n; }
// The last picture's size: it ends where the scanned stream ends.
void ScanEnd(ScanState *s);


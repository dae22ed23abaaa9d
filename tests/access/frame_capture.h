// What the decoder hands to the pixel output during a decode run, seen
// through the frameOut hook, which then passes them on to DecoderFrameOut.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

namespace zunt_test {

struct FrameOutCall {
    int offset, stride, rows, n;
    int codedWidth, chromaFormat, progressiveFrame;  // of the frame handed out
};

// One frame as the decoder handed it out: the luma rows that were handed
// over (rows never handed over stay 0) and the chroma planes, each cropped
// to the picture (FFmpeg's plane sizes).
struct CapturedFrame {
    int n = -1;
    int width = 0, height = 0, chroma = 420;
    int calls = 0;
    std::vector<uint8_t> y, cb, cr;
    int chromaWidth = 0, chromaHeight = 0;
};

// Every DecoderFrameOut call since the last reset, and the frame numbered
// capture (if one was handed out).
struct FrameOutLog {
    std::vector<FrameOutCall> calls;
    CapturedFrame captured;
    int capture = -1;
};
extern FrameOutLog frameOutLog;
void ResetFrameOutLog(int capture);

// A host callback that counts what arrives.
struct HostLog {
    std::vector<int> runStarts;    // -1 messages
    long pixels = 0;
    struct Row {
        int frame, row, field;
    };
    std::vector<Row> rows;         // every row message, in order
    std::vector<int> pixelValues;  // r, g, b of the pixels, when kept
    bool keepPixels = false;
};
extern HostLog hostLog;
int CountingCallback(int code, char *text, const char *caption);

// Loads path with CountingCallback; fails the test on an analysis error.
MpegInfo *Load(const char *path);
// One decode run for frame n, as a click on line n starts it.
void DecodeFrame(MpegInfo *info, int n);

}  // namespace zunt_test

/*
 * Records both ends of a decode run: what the decoder hands to the pixel output, and what the host
 * callback receives. A global test environment installs CaptureFrameOut as the frameOut hook; it
 * logs each call, lets Keep copy the frame whose number was asked for, and then passes the call on
 * to DecoderFrameOut. The two logs are globals, so a test resets them before the run it checks:
 * ResetFrameOutLog empties one, Load the other.
 */
#include "access/frame_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "access/access.h"
#include "analysis/analysis.h"
#include "decoder/decoder.h"
#include "base/hooks.h"


namespace zunt_test {

FrameOutLog frameOutLog;
HostLog hostLog;

void ResetFrameOutLog(int capture)
{
    frameOutLog = FrameOutLog();
    frameOutLog.capture = capture;
}

namespace {

void Keep(const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    CapturedFrame &f = frameOutLog.captured;
    const MpegInfo *info = currentInfo;
    int cw = frame.codedWidth;
    // The first hand-over sizes the planes and copies the chroma whole; later calls for the same
    // frame, such as its second field, only add luma rows.
    if (f.calls == 0) {
        f.n = n;
        f.width = info->width;
        f.height = info->height;
        f.chroma = frame.chromaFormat == 1 ? 420 : frame.chromaFormat == 2 ? 422 : 444;
        f.y.assign((size_t)f.width * f.height, 0);
        f.chromaWidth = f.chroma == 444 ? f.width : (f.width + 1) / 2;
        f.chromaHeight = f.chroma == 420 ? (f.height + 1) / 2 : f.height;
        f.cb.resize((size_t)f.chromaWidth * f.chromaHeight);
        f.cr.resize(f.cb.size());
        for (int r = 0; r < f.chromaHeight; r++)
            for (int c = 0; c < f.chromaWidth; c++) {
                size_t from = (size_t)r * frame.chromaWidth + c;
                f.cb[(size_t)r * f.chromaWidth + c] = frame.planes[1][from];
                f.cr[(size_t)r * f.chromaWidth + c] = frame.planes[2][from];
            }
    }
    f.calls++;
    for (int r = 0; r < rows; r++) {
        // Offsets count samples from the start of the coded plane: with offset cw and stride 2 *
        // cw, r = 3 gives 7 * cw, so row 7. Padding rows below the picture are dropped.
        int at = offset + r * stride;
        int row = at / cw;
        if (row < f.height && at % cw == 0)
            std::copy(frame.planes[0] + at, frame.planes[0] + at + f.width, f.y.begin() + (ptrdiff_t)row * f.width);
    }
}

}  // namespace

int CountingCallback(int code, char *text, const char *)
{
    if (code == kHostRow) {
        const HostRow &row = *reinterpret_cast<const HostRow *>(text);
        int width = currentInfo->width;
        hostLog.pixels += width;
        hostLog.rows.push_back({row.frame, row.row, row.field});
        // Each pixel lies blue first in the row, so c runs from 2 down to 0 to store red, green,
        // blue.
        if (hostLog.keepPixels)
            for (int i = 0; i < width; i++)
                for (int c = 2; c >= 0; c--)
                    hostLog.pixelValues.push_back(row.pixels[3 * i + c]);
    } else if (code == kHostRunStart) {
        hostLog.runStarts.push_back((int)CallbackValue(text));
    }
    return 0;
}

MpegInfo *Load(const char *path)
{
    hostLog = HostLog();
    MpegInfo *info = AnalyzeMPEG(path, CountingCallback);
    EXPECT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << path << ": " << info->message;
    return info;
}

void DecodeFrame(MpegInfo *info, int n)
{
    DecodeMPEG(info, n, n);
}

}  // namespace zunt_test

namespace {

using namespace zunt_test;

void CaptureFrameOut(void *run, const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    frameOutLog.calls.push_back(
        {offset, stride, rows, n, frame.codedWidth, frame.chromaFormat, frame.progressiveFrame});
    if (n == frameOutLog.capture)
        Keep(frame, offset, stride, rows, n);
    DecoderFrameOut(static_cast<DecodeRun *>(run), frame, offset, stride, rows, n);
}

// Every test of the program sees the hand-outs, from its start.
class CaptureHandOuts : public testing::Environment {
    void SetUp() override { Hooks().frameOut = {CaptureFrameOut}; }
};
// GoogleTest takes ownership of the environment and deletes it.
testing::Environment *const captureHandOuts = testing::AddGlobalTestEnvironment(new CaptureHandOuts);

}  // namespace

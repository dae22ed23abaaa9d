// Analyses the input as a file, then decodes its first, middle and last
// frame. Every input must end in a message, a fatal text or whole frames:
// each frame of the delivery window arrives as exactly its height rows of
// width pixels, every row once, and the file is never changed.

#include <cstdint>
#include <cstring>
#include <vector>

#include "access/access.h"
#include "analysis/analysis.h"
#include "decoder/decoder.h"
#include "base/hooks.h"
#include "fuzz/fuzz_support.h"

namespace {

// Work bounds of the target, not of the program: a frame's pixel count does
// not depend on the file's size, so huge announced sizes are left to the
// damaged-input tests and only analysed here.
constexpr long kMaxFramePixels = 1L << 21;
constexpr long kMaxRunPixels = 1L << 24;

std::vector<uint8_t> frame;  // the assembled pixels of the current frame
std::vector<bool> rowSeen;   // its rows that arrived
bool inWindow;               // the current hand-out is to be delivered
int wanted = -1;             // the frame the run is asked for
int frameNumber = -1;        // frame whose rows are being added up
long frameRows;              // rows delivered for it so far
int frameHeight, frameWidth;
bool sawFatalText;
long runPixels;              // pixels sent in this run so far

void EndFrame()
{
    if (frameNumber < 0)
        return;
    if (frameRows != frameHeight)
        Finding("a delivered frame does not hold its height in rows");
    frameNumber = -1;
}

void StartFrame(int n)
{
    EndFrame();
    frameNumber = n;
    frameRows = 0;
    frameWidth = currentInfo->width;
    frameHeight = currentInfo->height;
    frame.assign((size_t)frameWidth * frameHeight * 3, 0);
    rowSeen.assign((size_t)frameHeight, false);
}

int Callback(int code, char *text, const char *caption)
{
    if (code == kHostRow) {
        const HostRow &r = *reinterpret_cast<const HostRow *>(text);
        bool window = r.frame == wanted;
        if (window && r.frame != frameNumber)
            StartFrame(r.frame);  // a frame of the cache: no hand-out before its rows
        if (!window) {
            Finding("a row outside the delivery window");
            return 0;
        }
        if (r.row < 0 || r.row >= frameHeight || rowSeen[(size_t)r.row]) {
            Finding("a row outside the frame, or sent twice");
            return 0;
        }
        rowSeen[(size_t)r.row] = true;
        memcpy(&frame[(size_t)r.row * frameWidth * 3], r.pixels, (size_t)frameWidth * 3);
        frameRows++;
        return 0;
    }
    if (code == kHostMessage) {
        if (!text || !caption || strcmp(caption, "Error") != 0)
            Finding("a message box without text or caption Error");
        sawFatalText = true;
    }
    return 0;
}

}  // namespace

// The pixel output, seen from the decoder's side: every hand-out inside the
// window must send exactly its rows of width pixels.
namespace {

void WatchFrameOut(void *run, const DecoderFrame &decoded, int offset, int stride, int rows, int n)
{
    MpegInfo *info = currentInfo;
    inWindow = n == wanted && info->outputMode == kOutputRgbRows;
    // A header met during the run may announce a size beyond the target's
    // bound: the host gives up there, as a user would.
    if ((long)info->width * info->height > kMaxFramePixels || runPixels > kMaxRunPixels) {
        StopDecoding();
        frameNumber = -1;
        return;
    }
    if (inWindow)
        runPixels += (long)rows * info->width;
    if (inWindow) {
        if (n != frameNumber)
            StartFrame(n);
        if (info->width != frameWidth || info->height != frameHeight)
            Finding("the picture size changed within one frame");
    }
    DecoderFrameOut(static_cast<DecodeRun *>(run), decoded, offset, stride, rows, n);
}

// The restart picture that the run for frame n starts at.
void DecodeFrame(MpegInfo *info, int n)
{
    long pixels = (long)info->width * info->height;
    if (info->width <= 0 || info->height <= 0 || pixels > kMaxFramePixels)
        return;
    if ((long)(n - RestartPicture(info, n) + 1) * pixels > kMaxRunPixels)
        return;
    wanted = n;
    frameNumber = -1;
    runPixels = 0;
    DecodeMPEG(info, n, n);
    EndFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    Hooks().frameOut = {WatchFrameOut};
    const std::string &path = WriteInput(data, size);
    sawFatalText = false;
    MpegInfo *info = nullptr;
    try {
        info = AnalyzeMPEG(path.c_str(), Callback);
        bool error = info->message[0] && info->message[0] != ' ';
        if (error && info->Clip)
            Finding("an analysis error left the stream prepared for decoding");
        if (!error) {
            int count = info->picCount;
            if (count > 0) {
                DecodeFrame(info, 0);
                DecodeFrame(info, count - 1);
                DecodeFrame(info, count / 2);
            }
        }
    } catch (const FatalExit &e) {
        if (e.status != 1 || !sawFatalText)
            Finding("a fatal exit without its text or with a status other than 1");
        info = currentInfo;
    }
    ReleaseMPEG(info);
    if (!FileHolds(path, data, size))
        Finding("the source file changed");
    return 0;
}

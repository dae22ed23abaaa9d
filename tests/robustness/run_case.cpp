/*
 * Puts one file through analysis, decode runs and, on request, the demultiplexer, and records the
 * results in an Outcome. Host receives the rows and messages, the hook functions watch the
 * decoder's hand-outs and count pictures, and both write to the variables below, so cases must run
 * one after another. RunCase turns a fatal error into an exception and returns; RunCaseToTheEnd
 * leaves the program's own exit in place, for a death test's child.
 */
#include "robustness/run_case.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "access/access.h"
#include "analysis/analysis.h"
#include "common/temp_file.h"
#include "decoder/decoder.h"
#include "base/hooks.h"
#include "demux/demux.h"

namespace robustness {

namespace {

// Thrown in place of the fatal exit and caught in RunCase; it is empty because the text travels in
// fatalText.
struct Unwind {};

// Each frame of the window is watched by its rows: it must arrive as its
// height rows of the record's width, each once, in one go. The decoder's
// hand-outs are watched too: one (progressive) or two (its fields) per
// frame, in one picture size, and each one inside the window delivered.
int frameNumber = -1;
// Width and height are copied from the record at the frame's first row; frameRows counts faulty
// rows too.
int frameWidth, frameHeight, frameRows;
std::vector<bool> rowSeen;
int windowFirst = 0, windowLast = -1;  // the frames the run is asked for
int framesThisRun;
int firstHandedOut;  // the number of the run's first hand-out
int picturesThisRun;
struct HandOuts {
    int count = 0, width = 0, height = 0;
    bool delivered = false;
};
std::map<int, HandOuts> handOuts;  // of the window's frames, in this run
std::string fault;
std::string fatalText;
bool toStderr;

void Fault(const std::string &what)
{
    // Later faults tend to follow from the first, so only that one is kept.
    if (fault.empty())
        fault = what;
}

void EndFrame()
{
    if (frameNumber < 0)
        return;
    bool whole = frameWidth > 0 && frameHeight > 0 && frameRows == frameHeight;
    if (!whole)
        Fault("frame " + std::to_string(frameNumber) + " arrived as " + std::to_string(frameRows) + " rows, at " +
              std::to_string(frameWidth) + " x " + std::to_string(frameHeight));
    framesThisRun++;
    frameNumber = -1;
}

void StartFrame(int n)
{
    // No call marks a frame's end: the next frame's first row or the end of the run closes it.
    EndFrame();
    frameNumber = n;
    frameRows = 0;
    frameWidth = currentInfo->width;
    frameHeight = currentInfo->height;
    rowSeen.assign((size_t)std::max(frameHeight, 0), false);
    handOuts[n].delivered = true;
}

// The run has ended: every frame handed out inside the window was delivered.
void EndRun()
{
    EndFrame();
    for (const auto &[n, h] : handOuts)
        if (!h.delivered)
            Fault("frame " + std::to_string(n) + " was handed out but not delivered");
    handOuts.clear();
}

int Host(int code, char *text, const char *caption)
{
    if (code == kHostRow) {
        const HostRow &r = *reinterpret_cast<const HostRow *>(text);
        bool window = r.frame >= windowFirst && r.frame <= windowLast;
        // Rows of frames 3, 4, 3 count as three deliveries, so a frame sent in two parts shows in
        // framesThisRun as well as in its row count.
        if (window && r.frame != frameNumber)
            StartFrame(r.frame);
        if (!window || r.frame != frameNumber)
            Fault("a row outside its frame's window");
        else if (r.row < 0 || r.row >= frameHeight || rowSeen[(size_t)r.row])
            Fault("row " + std::to_string(r.row) + " of frame " + std::to_string(r.frame) +
                  " outside the frame or sent twice");
        else
            rowSeen[(size_t)r.row] = true;
        frameRows++;
        return 0;
    }
    if (code == kHostRunStart) {
        EndRun();
        framesThisRun = 0;
    }
    if (code == kHostMessage) {
        fatalText = text ? text : "";
        if (!caption || strcmp(caption, "Error") != 0)
            Fault("a message box without the caption Error");
        if (toStderr) {
            fprintf(stderr, "Error: %s\n", fatalText.c_str());
            fflush(stderr);
        }
    }
    return 0;
}

}  // namespace
}  // namespace robustness

namespace robustness {
namespace {

// Every frame the decoder hands to the pixel output.
void WatchFrameOut(void *run, const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    MpegInfo *info = currentInfo;
    if (firstHandedOut < 0)
        firstHandedOut = n;
    if (n >= windowFirst && n <= windowLast) {
        HandOuts &h = handOuts[n];
        // A second field's hand-out must have the size that the first one left in h.
        if (h.count > 0 && (info->width != h.width || info->height != h.height))
            Fault("the picture size changed inside a frame");
        if (++h.count > 2)
            Fault("frame " + std::to_string(n) + " handed out more than twice");
        h.width = info->width;
        h.height = info->height;
    }
    // Frames outside the window are passed on too; this hook only watches.
    DecoderFrameOut(static_cast<DecodeRun *>(run), frame, offset, stride, rows, n);
}

// Every picture the decode loop decodes, to bound a run's work.
void CountPicture(void *, int n, int k)
{
    picturesThisRun++;
    DecoderDecodePicture(n, k);
}

[[noreturn]] void ThrowUnwind(void *, int) { throw Unwind{}; }

void DecodeFrames(MpegInfo *info, int n, int last, Outcome *out)
{
    windowFirst = n;
    windowLast = last;
    frameNumber = -1;
    framesThisRun = 0;
    picturesThisRun = 0;
    firstHandedOut = -1;
    DecodeMPEG(info, n, last);
    // The last frame stays open until EndRun, so framesThisRun is read after it.
    EndRun();
    // Entry i of these five lists describes the same run; a run that throws adds none.
    out->wanted.push_back(n);
    out->lastWanted.push_back(last);
    out->delivered.push_back(framesThisRun);
    out->restart.push_back(firstHandedOut);  // numbering starts at the restart picture
    out->decoded.push_back(picturesThisRun);
}

void Run(const std::string &path, const RunOptions &options, Outcome *out)
{
    SetLogEnabled(false);
    fault.clear();
    fatalText.clear();
    frameNumber = -1;
    MpegInfo *info = AnalyzeMPEG(path.c_str(), Host);
    out->message = info->message;
    out->picCount = info->picCount;
    out->gopCount = info->gopCount;
    out->width = info->width;
    out->height = info->height;
    // A message with a leading space, such as " Missing Endcode", lets decoding go on; "Unable to
    // recognize stream type" stops here.
    bool error = info->message[0] && info->message[0] != ' ';
    if (!error) {
        // Cut after the analysis, so the index may list pictures whose bytes are gone.
        if (options.shrinkTo >= 0 && truncate(path.c_str(), options.shrinkTo) != 0)
            fault = "cannot shrink the file";
        int count = info->picCount;
        if (count > 0 && options.everyFrame) {
            // Three pictures give the runs 0-0, 1-1, 2-2 and 0-2, one more than the count.
            for (int n = 0; n < count; n++)
                DecodeFrames(info, n, n, out);
            DecodeFrames(info, 0, count - 1, out);
        } else if (count > 0) {
            DecodeFrames(info, 0, 0, out);
            if (!options.onlyFirst) {
                // With 25 pictures the runs ask for frames 0, 12 and 24; with one picture all
                // three ask for frame 0.
                DecodeFrames(info, count / 2, count / 2, out);
                DecodeFrames(info, count - 1, count - 1, out);
            }
        }
        if (options.demux)
            out->demux = DemuxMPEG();
    }
}

}  // namespace

Outcome RunCase(const std::string &path, const RunOptions &options)
{
    Outcome out;
    std::vector<uint8_t> before = zunt_test::ReadAll(path);
    toStderr = false;
    {
        ScopedHooks restore;
        Hooks().frameOut = {WatchFrameOut};
        Hooks().decodePicture = {CountPicture};
        Hooks().fatalExit = {ThrowUnwind};
        try {
            Run(path, options, &out);
        } catch (const Unwind &) {
            // What Run stored before the throw stays in out.
            out.fatal = true;
        }
    }
    out.fatalText = fatalText;
    out.frameFault = fault;
    // A throw loses Run's local pointer, so the record is released through currentInfo.
    if (currentInfo)
        ReleaseMPEG(currentInfo);
    std::vector<uint8_t> after = zunt_test::ReadAll(path);
    // A shrunk file must equal the first shrinkTo bytes of the original.
    if (options.shrinkTo >= 0)
        before.resize((size_t)options.shrinkTo);
    out.sourceUnchanged = before == after;
    return out;
}

void RunCaseToTheEnd(const std::string &path, const RunOptions &options)
{
    toStderr = true;
    // fatalExit is not replaced here, so a fatal error ends the process with the program's own
    // status.
    Hooks().frameOut = {WatchFrameOut};
    Hooks().decodePicture = {CountPicture};
    Outcome out;
    Run(path, options, &out);
    fprintf(stderr, "no fatal error\n");
}

}  // namespace robustness

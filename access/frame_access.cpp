// DecodeMPEG: a window of frames served through the record's host callback
// from the frame cache and from one decode run that lives on between calls,
// so that a frame after the last one decoded continues the run instead of
// starting again at its restart picture.

#include <algorithm>
#include <memory>

#include "access/access.h"
#include "access/decode_run.h"
#include "access/frame_cache.h"
#include "base/progress.h"
#include "decoder/decoder.h"
#include "decoder/frame_stores.h"

namespace {

// What frame access keeps of the loaded file from one call to the next.
struct FrameAccess {
    std::unique_ptr<DecodeRun> liveRun;
    FrameCache cache;
    // The last frame handed out when the cache does not keep it (a frame
    // that depends on pictures before the run's restart).
    FrameCache held;
    // Inside DecodeMPEG: still set on entry when a fatal error unwound the
    // call before, whose run is then in no state to go on.
    bool serving = false;
    // StopDecoding was called during this call.
    bool stopped = false;
    // The conversion of the frames delivered, with its row buffers.
    PixelOutput pixels;
};
FrameAccess state;

void EndLiveRun()
{
    state.liveRun.reset();
}

// Sends frame as each of the frames from..to-1 (none when to <= from), in
// the record's picture size only; returns the number after the last sent.
template <typename Report>
int StandIn(const HandedFrame &frame, int from, int to, const Report &report)
{
    const MpegInfo *record = currentInfo;
    if (frame.width != record->width || frame.height != record->height)
        return from;
    for (; from < to && !state.stopped; from++) {
        HandedFrame stand = frame;
        stand.number = from;
        state.pixels.SendFrame(stand);
        report(from);
    }
    return from;
}

// A frame the cache does not keep (zunt-cli keeps none) decoded once more
// by a run of its own, into held; null when that run does not give it.
// Only a file that ends before a listed frame costs this second run.
const HandedFrame *DecodeAgain(int number)
{
    EndLiveRun();
    std::unique_ptr<DecodeRun> &liveRun = state.liveRun;
    liveRun = std::make_unique<DecodeRun>(number);
    HandedFrame frame;
    while (liveRun->Next(&frame) && frame.number < number) {
    }
    if (frame.number != number)
        return nullptr;
    state.held.Clear();
    state.held.Put(frame);
    return state.held.Find(number, currentInfo->width, currentInfo->height);
}

}  // namespace

void ReleaseFrameAccess()
{
    EndLiveRun();
    FreeFrameStores();  // kept from run to run while the file is loaded
    DecoderReleaseInput();  // so is the input's read buffer
    state.cache.Clear();
    state.held.Clear();
    state.serving = false;
    state.pixels.Free();
}

FrameCache &FrameAccessCache()
{
    return state.cache;
}

bool FrameAccessCanContinueTo(int n)
{
    return state.liveRun && state.liveRun->CanContinueTo(n);
}

void StopDecoding()
{
    state.stopped = true;
    if (state.liveRun)
        state.liveRun->Stop();
}

void DecodeMPEG(MpegInfo *info, int first, int last)
{
    (void)info;
    MpegInfo *record = currentInfo;
    // No picture, or a frame the index does not hold: nothing to decode.
    if (!record || !record->picIndex || record->picCount <= 0 || DecoderInput().fd < 0 || first < 0 ||
        first >= record->picCount)
        return;
    if (state.serving)
        EndLiveRun();
    state.serving = true;
    state.stopped = false;
    FrameCache &cache = state.cache;
    record->callback(kHostRunStart, CallbackArg(first), nullptr);

    // Progress counts the frames this call takes from the run or the cache.
    int64_t nextReport = 0;
    int from = first;
    auto report = [&](int n) {
        // Stopped through the hook, the call ends as after its last frame.
        if (ReportProgress(&nextReport, 1, n - from + 1, last - from + 1))
            state.stopped = true;
    };

    int n = first;
    while (n <= last && !state.stopped) {
        const HandedFrame *kept = cache.Find(n, record->width, record->height);
        if (!kept)
            break;
        state.pixels.SendFrame(*kept);
        report(n);
        n++;
    }
    bool done = n > last;
    if (!done && !state.stopped) {
        std::unique_ptr<DecodeRun> &liveRun = state.liveRun;
        if (!liveRun || !liveRun->CanContinueTo(n)) {
            EndLiveRun();
            liveRun = std::make_unique<DecodeRun>(n);
        }
        from = liveRun->NextNumber();
        HandedFrame frame;
        int lastHanded = -1;
        while (!state.stopped && liveRun->Next(&frame)) {
            bool reliable = liveRun->Reliable(frame.number);
            if (reliable)
                cache.Put(frame);
            // Numbers the run passes over (a damaged stream can lose a
            // picture the index holds) show the frame it hands out next:
            // every frame asked for comes out, and none outside the window.
            n = StandIn(frame, n, std::min(frame.number, last + 1), report);
            if (frame.number >= n && frame.number <= last) {
                state.pixels.SendFrame(frame);
                n = frame.number + 1;
            }
            report(frame.number);
            lastHanded = frame.number;
            if (!reliable) {
                state.held.Clear();
                state.held.Put(frame);
            }
            if (frame.number >= last) {
                done = true;
                break;
            }
        }
        // The file ended first: the frames left show the last one handed out
        // (in this call or, by a run that goes on, in one before).
        if (!done && !state.stopped && liveRun->LastHanded() >= 0) {
            lastHanded = liveRun->LastHanded();
            const HandedFrame *kept = cache.Find(lastHanded, record->width, record->height);
            if (!kept)
                kept = state.held.Find(lastHanded, record->width, record->height);
            if (!kept)
                kept = DecodeAgain(lastHanded);
            if (kept)
                StandIn(*kept, n, last + 1, report);
        }
    }
    // The caller stops asking: the run waits for the next call.
    state.serving = false;
}

// DecodeMPEG: the record's delivery window served through the host callback
// from the frame cache and from one decode run that lives on between calls,
// so that a frame after the last one decoded continues the run instead of
// starting again at its restart picture.

#include <memory>

#include "access/access.h"
#include "access/decode_run.h"
#include "access/frame_cache.h"
#include "analysis/progress.h"
#include "decoder/decoder.h"
#include "decoder/frame_stores.h"

namespace {

std::unique_ptr<DecodeRun> liveRun;
FrameCache cache;
// Inside DecodeMPEG: still set on entry when a fatal error unwound the call
// before, whose run is then in no state to go on.
bool serving;

void EndLiveRun()
{
    liveRun.reset();
}

}  // namespace

void ReleaseFrameAccess()
{
    EndLiveRun();
    FreeFrameStores();  // kept from run to run while the file is loaded
    cache.Clear();
    serving = false;
    FreeColorPlanes();
}

FrameCache &FrameAccessCache()
{
    return cache;
}

bool FrameAccessCanContinueTo(int n)
{
    return liveRun && liveRun->CanContinueTo(n);
}

void DecodeMPEG(MpegInfo *info)
{
    (void)info;
    MpegInfo *record = currentInfo;
    // No picture, or a frame the index does not hold: nothing to decode.
    if (!record || !record->picIndex || record->picCount <= 0 || DecoderInput().fd < 0 ||
        record->firstFrame < 0 || record->firstFrame >= record->picCount)
        return;
    if (serving)
        EndLiveRun();
    serving = true;
    const int first = record->firstFrame, last = record->lastFrame;
    record->keepDecoding = 1;
    record->callback(-1, CallbackArg(first), nullptr);

    // Progress counts the frames this call takes from the run or the cache.
    int64_t nextReport = 0;
    int from = first;
    auto report = [&](int n) {
        // Stopped through the hook, the call ends as after its last frame.
        if (ReportProgress(&nextReport, 1, n - from + 1, last - from + 1))
            record->keepDecoding = 0;
    };

    int n = first;
    while (n <= last && record->keepDecoding) {
        const HandedFrame *kept = cache.Find(n, record->width, record->height);
        if (!kept)
            break;
        SendFrame(*kept);
        report(n);
        n++;
    }
    bool done = n > last;
    if (!done && record->keepDecoding) {
        if (!liveRun || !liveRun->CanContinueTo(n)) {
            EndLiveRun();
            liveRun = std::make_unique<DecodeRun>(n);
        }
        from = liveRun->NextNumber();
        HandedFrame frame;
        while (record->keepDecoding && liveRun->Next(&frame)) {
            if (liveRun->Reliable(frame.number))
                cache.Put(frame);
            if (frame.number >= n)
                SendFrame(frame);
            report(frame.number);
            if (frame.number >= last) {
                done = true;
                break;
            }
            if (frame.number >= n)
                n = frame.number + 1;
        }
    }
    // The caller stops asking: the run waits for the next call.
    if (done)
        record->keepDecoding = 0;
    serving = false;
}

// The decode run: restart search, positioning and the sequence loop.

#include <unistd.h>

#include <algorithm>

#include "access/access.h"
#include "analysis/progress.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "decoder/hooks.h"

namespace {

// The run's restart picture, and the frames decoded from it when the next
// progress report is due.
int restartFrame;
int64_t nextReport;

}  // namespace

int RestartPicture(const MpegInfo *info, int n)
{
    // A run from the I-picture at entry k numbers its frames k, k + 1, ...:
    // the first come from the B-pictures that follow k in coding order but
    // are shown before it, which need the reference before k and so are
    // wrong unless the run started earlier. Frame n is right from k when it
    // is not one of them: k + (leading B-pictures of k) <= n.
    for (int k = std::min(n, info->picCount - 1); k > 0; k--) {
        if (info->picIndex[k].type != 'I')
            continue;
        int leading = 0;
        while (k + 1 + leading < info->picCount && info->picIndex[k + 1 + leading].type == 'B')
            leading++;
        if (k + leading <= n)
            return k;
    }
    return 0;
}

void SeekRestartPicture()
{
    MpegInfo *info = currentInfo;
    int k = RestartPicture(info, info->firstFrame);
    // The window stays [firstFrame, lastFrame]: frames K .. firstFrame - 1
    // are decoded, as the frames after them need, but never converted.

    int64_t picture = info->picIndex[k].offset;
    // A system stream restarts at a pack start before the picture, so that
    // the packet layer never begins inside a packet; a transport stream at
    // the packet that holds the picture's start code.
    int64_t start = DecoderInput().transportStream ? TransportPacketStart(picture)
                    : systemStream  ? FindPackStartBefore(picture)
                                    : picture;
    lseek(DecoderInput().fd, start, SEEK_SET);
    info->frameNumber = k;
    restartFrame = k;
    DecoderInitInput();
    DecoderRestartAt(picture);
}

void DecodeSequence(int32_t *frameNumber)
{
    MpegInfo *info = currentInfo;
    int a = *frameNumber;
    int i = 0;
    DecoderBeginSequence();
    for (;;) {
        Hooks().decodePicture(a, i);
        if (!DecoderSecondFieldPending()) {
            a++;
            i++;
            // Stopped through the hook, the run ends as after its last frame.
            if (ReportProgress(&nextReport, 1, a - restartFrame, info->lastFrame - restartFrame + 1))
                info->keepDecoding = 0;
        }
        if (!info->keepDecoding || DecoderReadHeaders() == 0)
            break;
    }
    if (i > 0)
        DecoderFlushLastFrame(a);
    DecoderEndSequence();
    *frameNumber = a;
}

void DecodeMPEG(MpegInfo *info)
{
    (void)info;
    MpegInfo *record = currentInfo;
    // No picture, or a frame the index does not hold: nothing to decode.
    if (!record || !record->picIndex || record->picCount <= 0 || DecoderInput().fd < 0 ||
        record->firstFrame < 0 || record->firstFrame >= record->picCount)
        return;
    record->keepDecoding = 1;
    nextReport = 0;
    SeekRestartPicture();
    record->callback(-1, CallbackArg(record->firstFrame), nullptr);
    DecoderReadHeaders();
    while (record->keepDecoding) {
        DecodeSequence(&record->frameNumber);
        if (DecoderReadHeaders() != 1)
            break;
    }
}

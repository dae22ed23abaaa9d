// ReleaseMPEG: gives up a loaded stream so that the next can be analysed.

#include <cstdlib>
#include <unistd.h>

#include "analysis/analysis.h"
#include "base/hooks.h"
#include "decoder/decoder.h"

int ReleaseMPEG(MpegInfo *info)
{
    // A descriptor of -1 means none is open, so a repeated release does not close it twice.
    if (DecoderInput().fd >= 0)
        close(DecoderInput().fd);
    DecoderInput().fd = -1;
    free(info->picIndex);
    free(info->picSize);
    free(info->gopIndex);
    // Null pointers make a second free harmless.
    info->picIndex = nullptr;
    info->picSize = nullptr;
    info->gopIndex = nullptr;
    info->picCount = info->gopCount = 0;
    info->picCapacity = info->gopCapacity = 0;
    // Clip points 384 bytes into its block: free needs the block's start, and null must not be
    // shifted.
    if (info->Clip)
        free(info->Clip - 384);
    info->Clip = nullptr;
    if (Hooks().releaseFrames)
        Hooks().releaseFrames();
    DecoderEndSequence();
    DecoderForgetSequenceHeaders();
    ToggleLog();
    return 0;
}

#include "present/frame_label.h"

#include <cmath>
#include <cstdio>

// A double outside int's range converts with undefined behaviour; such
// play times (frame rates near zero) show 0 like a rate of 0.0 does.
static bool FitsInt(double v)
{
    return std::isfinite(v) && v > -2147483648.0 && v < 2147483648.0;
}

void FormatFrameLabel(char *buffer, const MpegInfo *info, int index)
{
    char type = info->picIndex && index < info->picCount ? info->picIndex[index].type : ' ';
    double rate = info->frameRate;
    int minutes = 0, seconds = 0, frame = 0;
    double whole = index / rate;
    if (rate != 0.0 && FitsInt(whole)) {
        int wholeSeconds = (int)whole;
        minutes = wholeSeconds / 60;
        seconds = wholeSeconds % 60;
        double within = index - wholeSeconds * rate;
        frame = FitsInt(within) ? (int)within : 0;
    }
    snprintf(buffer, 80, "%05ld:%c%3d:%02d:%02d", (long)index, type, minutes, seconds, frame);
}

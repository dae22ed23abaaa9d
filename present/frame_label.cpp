#include "present/frame_label.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "present/display_order.h"

// A double outside int's range converts with undefined behaviour; such
// play times (frame rates near zero) show 0 like a rate of 0.0 does.
static bool FitsInt(double v)
{
    return std::isfinite(v) && v > -2147483648.0 && v < 2147483648.0;
}

FrameTime FrameTimeOf(const MpegInfo *info, int index)
{
    double rate = info->frameRate;
    FrameTime t{0, 0, 0};
    double whole = index / rate;
    if (rate != 0.0 && FitsInt(whole)) {
        int wholeSeconds = (int)whole;
        t.minutes = wholeSeconds / 60;
        t.seconds = wholeSeconds % 60;
        double within = index - wholeSeconds * rate;
        t.frame = FitsInt(within) ? (int)within : 0;
    }
    return t;
}

void FormatFrameLabel(char *buffer, const MpegInfo *info, int index, char type)
{
    FrameTime t = FrameTimeOf(info, index);
    snprintf(buffer, 80, "%05ld:%c%3d:%02d:%02d", (long)index, type, t.minutes, t.seconds, t.frame);
}

void FormatFrameLabel(char *buffer, const MpegInfo *info, int index)
{
    FormatFrameLabel(buffer, info, index, DisplayedType(info->picIndex, info->picCount, index));
}

void FormatFrameStatus(char *buffer, const MpegInfo *info, int index)
{
    FrameTime t = FrameTimeOf(info, index);
    // Hours, minutes, seconds and the frame within the second after a dot,
    // so that a time of 49 s does not read as 49 minutes.
    snprintf(buffer, 80, "Frame %d of %d, %c, %d:%02d:%02d.%02d", index, (int)info->picCount,
             DisplayedType(info->picIndex, info->picCount, index), t.minutes / 60, t.minutes % 60, t.seconds,
             t.frame);
}

namespace {

// A whole number from 0 on, up to '\0' or `stop`; the end in *end.
bool ReadNumber(const char *text, char stop, long *value, const char **end)
{
    if (*text < '0' || *text > '9')
        return false;
    char *e;
    errno = 0;
    long v = strtol(text, &e, 10);
    if (errno || v > 0x7FFFFFFF || (*e != '\0' && *e != stop))
        return false;
    *value = v;
    *end = e;
    return true;
}

bool SameTime(FrameTime a, FrameTime b) { return a.minutes == b.minutes && a.seconds == b.seconds && a.frame == b.frame; }

}  // namespace

bool ParseFrameTarget(const char *text, const MpegInfo *info, int *index)
{
    while (*text == ' ')
        text++;
    long part[4];
    int parts = 0;
    const char *p = text;
    // h:mm:ss.ff: three parts up to ':', the seconds up to '.', the frame.
    bool clock = strchr(text, '.') != nullptr;
    for (;;) {
        char stop = clock && parts == 2 ? '.' : ':';
        if (parts == (clock ? 4 : 3) || !ReadNumber(p, stop, &part[parts], &p))
            return false;
        parts++;
        if (*p == '\0')
            break;
        p++;  // past ':' or '.'
    }
    if (clock) {
        if (parts != 4 || part[1] > 59)
            return false;
        part[0] = part[0] * 60 + part[1];
        part[1] = part[2];
        part[2] = part[3];
        parts = 3;
    }
    if (parts == 1) {
        if (part[0] >= info->picCount)
            return false;
        *index = (int)part[0];
        return true;
    }
    if (parts != 3 || info->frameRate <= 0.0 || part[1] > 59)
        return false;
    // The frames of a whole second start at its first index whose label
    // shows it; the frame within counts on from there. The labels' own
    // arithmetic decides, so every time a label shows finds its line.
    FrameTime wanted{(int)part[0], (int)part[1], (int)part[2]};
    double start = std::ceil((part[0] * 60.0 + part[1]) * info->frameRate) + part[2];
    if (!(start < info->picCount + 2.0))
        return false;
    for (long i = std::max(0L, (long)start - 2); i <= (long)start + 1 && i < info->picCount; i++)
        if (SameTime(FrameTimeOf(info, (int)i), wanted)) {
            *index = (int)i;
            return true;
        }
    return false;
}

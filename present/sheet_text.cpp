#include "present/sheet_text.h"

#include <cstdio>
#include <cstring>

#include "container/transport.h"
#include "decoder/input_state.h"

void FormatSheetLines(char lines[4][80], const MpegInfo *info, const char *title)
{
    if (strcmp(title, "General") == 0) {
        snprintf(lines[0], 80, "Width:        %4d", info->width);
        snprintf(lines[1], 80, "Height:       %4d", info->height);
        snprintf(lines[2], 80, "Framerate: %5.2lf", info->frameRate);
    } else {
        snprintf(lines[0], 80, "Nr of Pics:      %6d", info->picCount);
        snprintf(lines[1], 80, "Nr of Gops:      %6d", info->gopCount);
        snprintf(lines[2], 80, "Audio:\t\t%s", info->hasAudio ? "yes" : "no");
    }
    snprintf(lines[3], 80, "Bitrate:    %6.0lf", info->bitRate);
}

void FormatContainerLine(char line[80])
{
    line[0] = 0;
    if (DecoderInput().transportStream)
        snprintf(line, 80, "Transport stream, PID 0x%04X", DecoderInput().transportFormat.videoPid);
}

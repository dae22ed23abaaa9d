/*
 * Fills fixed 80-byte text lines for the information sheet. The picture and bit rate lines come
 * from the MpegInfo passed in, while the container line reads the decoder's current input state.
 */
#include "present/sheet_text.h"

#include <cstdio>
#include <cstring>

#include "container/transport.h"
#include "present/bitrate.h"
#include "decoder/input_state.h"

void FormatSheetLines(char lines[4][80], const MpegInfo *info, const char *title)
{
    // The match is exact and case-sensitive; any other title gets the second set of lines.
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
    // The header's value is often only the "variable" marker: the Details
    // page says beside it what the pictures take.
    double measured = MeasuredBitRate(info);
    if (strcmp(title, "General") != 0 && measured > 0) {
        size_t n = strlen(lines[3]);
        // Appends over the terminating zero, within the space left: an 18-character line leaves 62
        // bytes. A measured 1150000 reads "1150 kbit/s".
        snprintf(lines[3] + n, 80 - n, ", measured %.0f kbit/s", measured / 1000);
    }
}

void FormatContainerLine(char line[80])
{
    // Leaves an empty string when the input is not a transport stream.
    line[0] = 0;
    if (DecoderInput().transportStream)
        snprintf(line, 80, "Transport stream, PID 0x%04X", DecoderInput().transportFormat.videoPid);
}

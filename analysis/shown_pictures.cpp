// Which scanned pictures the index lists: those a decoder can show when it
// starts with the file.

#include <cstring>

#include "analysis/scan_input.h"
#include "decoder/decoder.h"

// A file cut anywhere (a capture started late, a VOB cut inside a VOBU)
// begins with pictures no decoder can show: those before the first
// sequence header, those after it before the first I-picture, and the
// B-pictures that follow that I-picture in coding order but are shown
// before it, whose forward reference lies before the file's start. They
// are not listed; a stream without an I-picture keeps every picture after
// its first sequence header.
void KeepShownPictures(MpegInfo *info)
{
    const int n = info->picCount;
    int64_t sequence = DecoderFirstSequenceHeader();
    int first = 0;
    if (sequence < 0)
        first = n;
    while (first < n && info->picIndex[first].offset < sequence)
        first++;
    int leading = 0;
    int intra = first;
    while (intra < n && info->picIndex[intra].type != 'I')
        intra++;
    if (intra < n) {
        first = intra;
        while (first + 1 + leading < n && info->picIndex[first + 1 + leading].type == 'B')
            leading++;
    }
    if (first == 0 && leading == 0)
        return;
    // Entry first stays; the leading B-pictures after it go.
    int kept = 0;
    for (int i = first; i < n; i++) {
        if (i > first && i <= first + leading)
            continue;
        info->picIndex[kept] = info->picIndex[i];
        info->picSize[kept] = info->picSize[i];
        kept++;
    }
    info->picCount = kept;
    // The GOPs before the one that holds the first listed picture go too.
    if (kept == 0 || info->gopCount == 0)
        return;
    int64_t start = info->picIndex[0].offset;
    int g = 0;
    while (g + 1 < info->gopCount && info->gopIndex[g + 1] <= start)
        g++;
    if (info->gopIndex[g] > start)
        return;
    memmove(info->gopIndex, info->gopIndex + g, sizeof(int64_t) * (size_t)(info->gopCount - g));
    info->gopCount -= g;
}

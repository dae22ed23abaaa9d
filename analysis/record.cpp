/*
 * Owns the one static stream record, copies decoder sequence values into it and passes error text
 * to its callback; both do nothing while currentInfo is null.
 */
#include "analysis/analysis.h"
#include "decoder/decoder.h"

// The one record, zero at start.
static MpegInfo theRecord;
MpegInfo *currentInfo = nullptr;

MpegInfo *TheRecord() { return &theRecord; }

void RecordSequence(const DecoderSequence &sequence)
{
    if (!currentInfo)
        return;
    currentInfo->width = sequence.width;
    currentInfo->height = sequence.height;
    currentInfo->frameRate = sequence.frameRate;
    currentInfo->bitRate = sequence.bitRate;
}

void RecordErrorText(const char *text)
{
    // Calling an empty callback would go through a null pointer, so it is tested first.
    if (currentInfo && currentInfo->callback)
        currentInfo->callback(kHostMessage, const_cast<char *>(text), "Error");
}

/*
 * Holds the one decoder state that all calls share, and resets its per-file part while leaving the
 * input, frame stores and libmpeg2 handle untouched.
 */
#include "decoder/decoder_core.h"

DecoderCore decoderCore;

DecoderInputState &DecoderInput() { return decoderCore.input; }

void DecoderCore::ResetForFile()
{
    stream = DecoderStreamState{};
    sequence = DecoderSequence{};
    // Zero would be wrong here: until headers say otherwise, the stream counts as progressive
    // 4:2:0 frame pictures, as MPEG-1 is.
    stream.progressiveSequence = 1;
    stream.chromaFormat = 1;
    stream.pictureStructure = 3;
    stream.progressiveFrame = 1;
    frameRateCode = bitRateValue = 0;
    place = HeaderPlace::Other;
    inDamagedSequence = false;
    feeding = false;
    passOverBefore = -1;
    passOverBBefore = -1;
    passingPicture = false;
    alreadyFed = 0;
    secondFieldPending = 0;
}

int DecoderSecondFieldPending()
{
    return decoderCore.secondFieldPending;
}

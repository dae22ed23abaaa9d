// Header parsing: sequence header and extensions, GOP and picture headers.
// Writes the picture size, frame rate and bit rate into the record.

#include <cstring>

#include "analysis/mpeg_info.h"
#include "decoder/adapter.h"
#include "decoder/bit_reader.h"
#include "decoder/decoder.h"
#include "decoder/header_parse.h"
#include "decoder/input.h"
#include "decoder/start_codes.h"

DecoderStreamState decoderState;

namespace {

const double kFrameRates[16] = {
    0.0, 24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0, 60.0,
    -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};

// Kept from the sequence header for its extension.
unsigned frameRateCode;
unsigned bitRateValue;

void SequenceHeader(BitReader *b)
{
    unsigned h = ReadBits(b, 12);
    unsigned v = ReadBits(b, 12);
    ReadBits(b, 4);  // aspect ratio
    frameRateCode = ReadBits(b, 4);
    bitRateValue = ReadBits(b, 18);
    if (currentInfo) {
        currentInfo->width = (int32_t)h;
        currentInfo->height = (int32_t)v;
        currentInfo->frameRate = kFrameRates[frameRateCode];
        currentInfo->bitRate = (double)bitRateValue * 400.0;
    }
}

void SequenceExtension(BitReader *b)
{
    ReadBits(b, 8);  // profile and level
    decoderState.progressiveSequence = (int)ReadBits(b, 1);
    decoderState.chromaFormat = (int)ReadBits(b, 2);
    unsigned hExt = ReadBits(b, 2);
    unsigned vExt = ReadBits(b, 2);
    unsigned brExt = ReadBits(b, 12);
    ReadBits(b, 1);  // marker
    ReadBits(b, 8);  // vbv buffer size extension
    ReadBits(b, 1);  // low delay
    unsigned n = ReadBits(b, 2);
    unsigned d = ReadBits(b, 5);
    decoderState.mpeg2 = 1;
    if (decoderState.chromaFormat == 0)  // reserved; decode as 4:2:0
        decoderState.chromaFormat = 1;
    if (currentInfo) {
        currentInfo->width = (int32_t)(hExt << 12 | ((unsigned)currentInfo->width & 0xFFF));
        currentInfo->height = (int32_t)(vExt << 12 | ((unsigned)currentInfo->height & 0xFFF));
        currentInfo->bitRate = (double)(bitRateValue + (brExt << 18)) * 400.0;
        currentInfo->frameRate = kFrameRates[frameRateCode] * (n + 1) / (d + 1);
    }
}

void SequenceDisplayExtension(BitReader *b)
{
    ReadBits(b, 3);  // video format
    if (ReadBits(b, 1)) {
        ReadBits(b, 8);  // colour primaries
        ReadBits(b, 8);  // transfer characteristics
        decoderState.matrixCoefficients = (int)ReadBits(b, 8);
    }
}

void SequenceScalableExtension(BitReader *b)
{
    unsigned mode = ReadBits(b, 2);
    if (mode == 3)
        DecoderError("temporal scalability not implemented\n");
    if (mode == 1)
        DecoderError("spatial scalability is not supported (the lower layer is not available)\n");
}

void PictureCodingExtension(BitReader *b)
{
    ReadBits(b, 16);  // f_codes
    ReadBits(b, 2);   // intra dc precision
    decoderState.pictureStructure = (int)ReadBits(b, 2);
    decoderState.topFieldFirst = (int)ReadBits(b, 1);
    ReadBits(b, 1);   // frame_pred_frame_dct
    ReadBits(b, 1);   // concealment_motion_vectors
    ReadBits(b, 1);   // q_scale_type
    ReadBits(b, 1);   // intra_vlc_format
    ReadBits(b, 1);   // alternate_scan
    ReadBits(b, 1);   // repeat_first_field
    ReadBits(b, 1);   // chroma_420_type
    decoderState.progressiveFrame = (int)ReadBits(b, 1);
    if (decoderState.pictureStructure == 0)  // reserved; treat as a frame
        decoderState.pictureStructure = 3;
}

void Extension(const uint8_t *u, size_t n)
{
    BitReader b{u + 4, n - 4, 0};
    switch (ReadBits(&b, 4)) {
    case 1: SequenceExtension(&b); break;
    case 2: SequenceDisplayExtension(&b); break;
    case 5: SequenceScalableExtension(&b); break;
    case 8: PictureCodingExtension(&b); break;
    case 10: DecoderError("temporal scalability not supported\n");
    default: break;
    }
}

void PictureHeader(const uint8_t *u, size_t n)
{
    BitReader b{u + 4, n - 4, 0};
    ReadBits(&b, 10);  // temporal reference
    decoderState.pictureCodingType = (int)ReadBits(&b, 3);
    decoderState.pictureStructure = 3;
    decoderState.progressiveFrame = 1;
}

// Parses and feeds the unit at the input position; returns its code.
uint8_t TakeUnit()
{
    DecoderNextStartCode();
    size_t n;
    const uint8_t *u = InputUnit(&n);
    uint8_t code = u[3];
    int64_t at = InputUnitOffset();
    if (at >= 0 && AdapterPassOver(at)) {
        InputConsume(n);
        return 0xFF;  // passed over, like an unusual code
    }
    ParseHeaderUnit(u, n);
    if (code == kPictureStartCode)
        AdapterPictureHeader();
    if (!IsSliceCode(code) && !IsUnusualCode(code))
        AdapterFeed(u, n);
    InputConsume(n);
    return code;
}

uint8_t PeekCode()
{
    DecoderNextStartCode();
    return (uint8_t)DecoderPeekBits(32);
}

}  // namespace

void ParseHeaderUnit(const uint8_t *u, size_t n)
{
    switch (u[3]) {
    case kSequenceHeaderCode: {
        BitReader b{u + 4, n - 4, 0};
        SequenceHeader(&b);
        break;
    }
    case kExtensionCode: Extension(u, n); break;
    case kPictureStartCode: PictureHeader(u, n); break;
    default: break;
    }
}

void DecoderResetStreamState()
{
    memset(&decoderState, 0, sizeof decoderState);
    decoderState.progressiveSequence = 1;
    decoderState.chromaFormat = 1;
    decoderState.pictureStructure = 3;
    decoderState.progressiveFrame = 1;
}

int DecoderReadHeaders()
{
    for (;;) {
        uint8_t code = TakeUnit();
        if (code == kSequenceEndCode)
            return 0;
        if (code != kPictureStartCode)
            continue;
        // The picture's extensions and user data belong to its header.
        for (;;) {
            uint8_t next = PeekCode();
            if (next != kExtensionCode && next != kUserDataCode)
                break;
            TakeUnit();
        }
        return 1;
    }
}

// Header parsing: sequence header and extensions, GOP and picture headers.
// Keeps the picture size, frame rate and bit rate in the decoder core and
// hands them out through the sequenceParsed hook.

#include <cstring>

#include "base/hooks.h"
#include "container/bit_reader.h"
#include "container/start_codes.h"
#include "decoder/adapter.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "decoder/header_parse.h"
#include "decoder/input.h"

namespace {

DecoderCore &core = decoderCore;

const double kFrameRates[16] = {
    0.0, 24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0, 60.0,
    -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};


struct SequenceFields {
    unsigned h, v, aspectRatioCode, frameRateCode, bitRateValue;
};

SequenceFields ReadSequenceHeader(BitReader *b)
{
    SequenceFields f;
    f.h = ReadBits(b, 12);
    f.v = ReadBits(b, 12);
    f.aspectRatioCode = ReadBits(b, 4);
    f.frameRateCode = ReadBits(b, 4);
    f.bitRateValue = ReadBits(b, 18);
    return f;
}

struct ExtensionFields {
    int progressiveSequence, chromaFormat;
    unsigned hExt, vExt, brExt, n, d;
};

// The sequence extension after its identifier.
ExtensionFields ReadSequenceExtension(BitReader *b)
{
    ExtensionFields f;
    ReadBits(b, 8);  // profile and level
    f.progressiveSequence = (int)ReadBits(b, 1);
    f.chromaFormat = (int)ReadBits(b, 2);
    f.hExt = ReadBits(b, 2);
    f.vExt = ReadBits(b, 2);
    f.brExt = ReadBits(b, 12);
    ReadBits(b, 1);  // marker
    ReadBits(b, 8);  // vbv buffer size extension
    ReadBits(b, 1);  // low delay
    f.n = ReadBits(b, 2);
    f.d = ReadBits(b, 5);
    if (f.chromaFormat == 0)  // reserved; decode as 4:2:0
        f.chromaFormat = 1;
    return f;
}

void SequenceHeader(BitReader *b)
{
    SequenceFields f = ReadSequenceHeader(b);
    core.frameRateCode = f.frameRateCode;
    core.bitRateValue = f.bitRateValue;
    core.stream.aspectRatioCode = (int)f.aspectRatioCode;
    core.stream.displayWidth = core.stream.displayHeight = 0;
    // MPEG-1 unless a sequence extension follows: nothing of an earlier
    // MPEG-2 sequence carries over.
    core.stream.mpeg2 = 0;
    core.stream.progressiveSequence = 1;
    core.stream.chromaFormat = 1;
    core.sequence.width = (int32_t)f.h;
    core.sequence.height = (int32_t)f.v;
    core.sequence.frameRate = kFrameRates[core.frameRateCode];
    core.sequence.bitRate = (double)core.bitRateValue * 400.0;
    if (Hooks().sequenceParsed)
        Hooks().sequenceParsed(core.sequence);
}

void SequenceExtension(BitReader *b)
{
    ExtensionFields f = ReadSequenceExtension(b);
    core.stream.progressiveSequence = f.progressiveSequence;
    core.stream.chromaFormat = f.chromaFormat;
    core.stream.mpeg2 = 1;
    DecoderSequence &s = core.sequence;
    s.width = (int32_t)(f.hExt << 12 | ((unsigned)s.width & 0xFFF));
    s.height = (int32_t)(f.vExt << 12 | ((unsigned)s.height & 0xFFF));
    s.bitRate = (double)(core.bitRateValue + (f.brExt << 18)) * 400.0;
    s.frameRate = kFrameRates[core.frameRateCode] * (f.n + 1) / (f.d + 1);
    if (Hooks().sequenceParsed)
        Hooks().sequenceParsed(s);
}

void SequenceDisplayExtension(BitReader *b)
{
    ReadBits(b, 3);  // video format
    if (ReadBits(b, 1)) {
        ReadBits(b, 8);  // colour primaries
        ReadBits(b, 8);  // transfer characteristics
        core.stream.matrixCoefficients = (int)ReadBits(b, 8);
    }
    core.stream.displayWidth = (int)ReadBits(b, 14);
    ReadBits(b, 1);  // marker
    core.stream.displayHeight = (int)ReadBits(b, 14);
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
    core.stream.pictureStructure = (int)ReadBits(b, 2);
    core.stream.topFieldFirst = (int)ReadBits(b, 1);
    ReadBits(b, 1);   // frame_pred_frame_dct
    ReadBits(b, 1);   // concealment_motion_vectors
    ReadBits(b, 1);   // q_scale_type
    ReadBits(b, 1);   // intra_vlc_format
    ReadBits(b, 1);   // alternate_scan
    ReadBits(b, 1);   // repeat_first_field
    ReadBits(b, 1);   // chroma_420_type
    core.stream.progressiveFrame = (int)ReadBits(b, 1);
    if (core.stream.pictureStructure == 0)  // reserved; treat as a frame
        core.stream.pictureStructure = 3;
}

// Where an extension may stand: the sequence extension right after a
// sequence header, the other sequence extensions after it, the picture
// coding extension right after a picture header and the other picture
// extensions after it. One that sets values, met elsewhere (damaged input, or start codes
// inside picture data) is not the stream's, and libmpeg2 does not take it
// either: our values would disagree with the pictures it decodes.

void Extension(const uint8_t *u, size_t n)
{
    BitReader b{u + 4, n - 4, 0};
    unsigned id = ReadBits(&b, 4);
    bool inSequence = core.place == HeaderPlace::SequenceExtensions;
    switch (id) {
    case 1:
        if (core.place != HeaderPlace::SequenceHeader)
            return;
        SequenceExtension(&b);
        core.place = HeaderPlace::SequenceExtensions;
        return;
    case 2: if (inSequence) SequenceDisplayExtension(&b); return;
    case 5: SequenceScalableExtension(&b); return;  // keeps nothing; unsupported wherever it stands
    case 8:
        if (core.place != HeaderPlace::PictureHeader)
            return;
        PictureCodingExtension(&b);
        core.place = HeaderPlace::PictureExtensions;
        return;
    case 10: DecoderError("temporal scalability not supported\n");
    default: return;
    }
}

void PictureHeader(const uint8_t *u, size_t n)
{
    BitReader b{u + 4, n - 4, 0};
    ReadBits(&b, 10);  // temporal reference
    core.stream.pictureCodingType = (int)ReadBits(&b, 3);
    core.stream.pictureStructure = 3;
    core.stream.progressiveFrame = 1;
}

// True when a picture coding extension follows the picture header of n
// bytes at the input position (after user data, as the parse takes it).
bool CodingExtensionFollows(size_t n)
{
    for (size_t skip = n;;) {
        size_t m;
        const uint8_t *e = InputUnitAfter(skip, &m);
        if (m < 5 || e[0] != 0 || e[1] != 0 || e[2] != 1)
            return false;
        if (e[3] == kExtensionCode)
            return e[4] >> 4 == 8;
        if (e[3] != kUserDataCode)
            return false;
        skip += m;
    }
}

// Parses and feeds the unit at the input position; returns its code.
uint8_t TakeUnit()
{
    DecoderNextStartCode();
    bool damaged = PassOverDamagedSequence((uint8_t)DecoderPeekBits(32));
    size_t n;
    const uint8_t *u = InputUnit(&n);
    uint8_t code = u[3];
    int64_t at = InputUnitOffset();
    if ((at >= 0 && AdapterPassOver(at)) || damaged) {
        InputConsume(n);
        return 0xFF;  // passed over, like an unusual code
    }
    ParseHeaderUnit(u, n);
    if (code == kPictureStartCode) {
        AdapterPictureHeader();
        core.passingPicture = AdapterPassOverPicture(at);
    } else if (code != kExtensionCode && code != kUserDataCode) {
        core.passingPicture = false;
    }
    if (!IsSliceCode(code) && !IsUnusualCode(code))
        AdapterFeed(u, n);
    if (code == kPictureStartCode && core.stream.mpeg2 && !CodingExtensionFollows(n))
        AdapterPictureWithoutExtension();
    InputConsume(n);
    return code;
}

uint8_t PeekCode()
{
    DecoderNextStartCode();
    return (uint8_t)DecoderPeekBits(32);
}

// The shape of the sequence whose header is the unit at the input position,
// read without taking it.
SequenceShape PeekSequenceShape()
{
    size_t n;
    const uint8_t *u = InputUnit(&n);
    BitReader b{u + 4, n - 4, 0};
    SequenceFields f = ReadSequenceHeader(&b);
    SequenceShape shape{(int)f.h, (int)f.v, 1, 0, 1};
    size_t m;
    const uint8_t *e = InputUnitAfter(n, &m);
    if (m < 5 || e[0] != 0 || e[1] != 0 || e[2] != 1 || e[3] != kExtensionCode || e[4] >> 4 != 1)
        return shape;
    BitReader x{e + 4, m - 4, 4};
    ExtensionFields ext = ReadSequenceExtension(&x);
    shape.width |= (int)(ext.hExt << 12);
    shape.height |= (int)(ext.vExt << 12);
    shape.chromaFormat = ext.chromaFormat;
    shape.mpeg2 = 1;
    shape.progressiveSequence = ext.progressiveSequence;
    return shape;
}

}  // namespace

bool DamagedSequenceHeader()
{
    size_t n;
    const uint8_t *u = InputUnit(&n);
    if (n < 4 || u[3] != kSequenceHeaderCode)
        return false;
    if (n < 7)
        return true;
    uint32_t sizeBits = (uint32_t)u[4] << 16 | (uint32_t)u[5] << 8 | u[6];
    SequenceShape shape = PeekSequenceShape();  // reads on: u may be gone
    unsigned sizeExtension = (unsigned)(shape.width >> 12 & 3) << 2 | (unsigned)(shape.height >> 12 & 3);
    return !SequenceAnnouncesAPicture(sizeBits, sizeExtension);
}

bool PassOverDamagedSequence(uint8_t code)
{
    if (code == kSequenceHeaderCode && DamagedSequenceHeader()) {
        core.inDamagedSequence = true;
        return true;
    }
    if (core.inDamagedSequence && (code == kExtensionCode || code == kUserDataCode))
        return true;
    core.inDamagedSequence = false;
    return false;
}

void ParseHeaderUnit(const uint8_t *u, size_t n)
{
    switch (u[3]) {
    case kSequenceHeaderCode: {
        BitReader b{u + 4, n - 4, 0};
        SequenceHeader(&b);
        core.place = HeaderPlace::SequenceHeader;
        break;
    }
    case kExtensionCode: Extension(u, n); break;
    case kPictureStartCode:
        PictureHeader(u, n);
        core.place = HeaderPlace::PictureHeader;
        break;
    case kUserDataCode: break;  // user data may stand among the extensions
    default: core.place = HeaderPlace::Other; break;
    }
}

void DecoderResetStreamState()
{
    core.ResetForFile();
}

SequenceShape CurrentSequenceShape()
{
    return {core.sequence.width, core.sequence.height, core.stream.chromaFormat,
            core.stream.mpeg2, core.stream.progressiveSequence};
}

void SequenceRunOpened(bool open)
{
    core.sequenceRunOpen = open;
    if (open)
        core.runShape = CurrentSequenceShape();
}

int DecoderReadHeaders()
{
    for (;;) {
        // Clips joined without a sequence end code: a sequence header of
        // another shape ends the run as the end code would, before it is
        // taken, so that the run's last frame still goes out in the size
        // and format the record and its stores have.
        if (core.sequenceRunOpen && PeekCode() == kSequenceHeaderCode && !DamagedSequenceHeader() &&
            !(PeekSequenceShape() == core.runShape))
            return 0;
        // libmpeg2 begins a frame after a GOP header or a sequence header
        // (one it is given), whatever came before: a first field still
        // waiting for its second ends there, before the header is taken.
        if (core.secondFieldPending && (PeekCode() == kGroupStartCode || (PeekCode() == kSequenceHeaderCode &&
                                                                          !DamagedSequenceHeader())))
            return 2;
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
        if (!core.passingPicture)
            return 1;
        // A B-picture the run passes over: its slices go unread.
        for (;;) {
            DecoderNextStartCode();
            size_t n;
            const uint8_t *u = InputUnit(&n);
            if (!IsSliceCode(u[3]) && !(IsUnusualCode(u[3]) && InputUnitOffset() >= 0))
                break;
            InputConsume(n);
        }
    }
}

// The picture decoder: libmpeg2 fed unit by unit, with our own frame stores
// and our own bookkeeping of which store is handed out with which number.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <inttypes.h>
extern "C" {
#include <mpeg2.h>
}

#include "analysis/mpeg_info.h"
#include "decoder/adapter.h"
#include "decoder/decoder.h"
#include "decoder/transport.h"
#include "decoder/frame_stores.h"
#include "decoder/header_parse.h"
#include "decoder/input.h"

int secondFieldPending = 0;

namespace {

mpeg2dec_t *mpeg2 = nullptr;
bool feeding = false;         // inside a decode run
int64_t passOverBefore = -1;  // units starting before this offset are dropped
size_t alreadyFed = 0;        // bytes of the next unit given to libmpeg2 early
bool pictureDone = false;

// Store roles; a reference picture goes into the older reference store.
int olderRef = STORE_FORWARD, newerRef = STORE_BACKWARD;
int currentStore = STORE_AUX;
int currentIsB = 0;
bool assigned = false;  // the decoder took a store for the current picture
bool ownStores = true;  // false when libmpeg2's geometry disagrees with ours

// When our stores were made anew or the picture size changed at a sequence
// header, libmpeg2 may still refer to pictures in stores that are gone (its
// references, kept across sequences). It is reset then and given the new
// sequence's headers again, so that it starts as it does at a restart.
const uint8_t *storesKnown = nullptr;  // the stores it was given at its last sequence
unsigned geometryKnown[4];
bool restartWanted = false;
std::vector<uint8_t> sinceSequence;  // bytes fed since a sequence header began
bool recording = false;
constexpr size_t kMostRecorded = 1u << 16;

void SetBuf(int store)
{
    mpeg2_set_buf(mpeg2, frameStores[store].frame.planes, &frameStores[store]);
}

void OnSequence()
{
    EnsureFrameStores();
    const mpeg2_info_t *info = mpeg2_info(mpeg2);
    const mpeg2_sequence_t *seq = info->sequence;
    unsigned geometry[4] = {seq ? seq->width : 0, seq ? seq->height : 0, seq ? seq->chroma_width : 0,
                            seq ? seq->chroma_height : 0};
    if (storesKnown &&
        (storesKnown != frameStores[0].frame.planes[0] || memcmp(geometry, geometryKnown, sizeof geometry) != 0)) {
        restartWanted = true;
        return;
    }
    storesKnown = frameStores[0].frame.planes[0];
    memcpy(geometryKnown, geometry, sizeof geometry);
    // Its strides are its widths: our stores fit only when they agree.
    ownStores = seq && (int)seq->width == decoderState.codedWidth &&
                (int)seq->height == decoderState.codedHeight &&
                (int)seq->chroma_width == decoderState.chromaWidth &&
                (int)seq->chroma_height == decoderState.chromaHeight;
    if (!ownStores) {
        // Never let the decoder write past our stores: it keeps its own.
        mpeg2_custom_fbuf(mpeg2, 0);
        return;
    }
    mpeg2_custom_fbuf(mpeg2, 1);
    olderRef = STORE_FORWARD;
    newerRef = STORE_BACKWARD;
    SetBuf(STORE_FORWARD);
    SetBuf(STORE_BACKWARD);
}

// Store roles follow the decoder's own view of the picture type, so that
// they rotate exactly as its references do.
void OnPicture()
{
    const mpeg2_picture_t *pic = mpeg2_info(mpeg2)->current_picture;
    currentIsB = pic && (pic->flags & PIC_MASK_CODING_TYPE) == PIC_FLAG_CODING_TYPE_B;
    if (currentIsB) {
        currentStore = STORE_AUX;
    } else {
        currentStore = olderRef;
        olderRef = newerRef;
        newerRef = currentStore;
    }
    assigned = true;
    if (!ownStores || !pic)
        return;
    SetBuf(currentStore);
    // The hand-out follows the picture as libmpeg2 decodes it, whatever our
    // own parse of its headers says.
    const mpeg2_sequence_t *seq = mpeg2_info(mpeg2)->sequence;
    bool mpeg2Stream = seq->flags & SEQ_FLAG_MPEG2;
    DecoderFrame decoded{};
    decoded.codedWidth = (int)seq->width;
    decoded.codedHeight = (int)seq->height;
    decoded.chromaWidth = (int)seq->chroma_width;
    decoded.chromaHeight = (int)seq->chroma_height;
    decoded.chromaFormat = seq->chroma_width == seq->width ? 3 : seq->chroma_height == seq->height ? 2 : 1;
    decoded.mpeg2 = mpeg2Stream;
    decoded.progressiveFrame = !mpeg2Stream || (pic->flags & PIC_FLAG_PROGRESSIVE_FRAME);
    decoded.pictureStructure = decoderState.pictureStructure;  // libmpeg2 does not tell it
    NoteDecodedPicture(frameStores[currentStore], decoded,
                       !mpeg2Stream || (seq->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE));
}

void Parse(const uint8_t *p, size_t n)
{
    mpeg2_buffer(mpeg2, const_cast<uint8_t *>(p), const_cast<uint8_t *>(p) + n);
    for (;;) {
        switch (mpeg2_parse(mpeg2)) {
        case STATE_BUFFER:
            return;
        case STATE_SEQUENCE:
            OnSequence();
            if (restartWanted)
                return;
            break;
        case STATE_PICTURE:
            OnPicture();
            break;
        case STATE_SLICE:
        case STATE_SLICE_1ST:
        case STATE_END:
        case STATE_INVALID_END:
            pictureDone = true;
            break;
        default:
            break;
        }
    }
}

void ForgetSequence()
{
    storesKnown = nullptr;
    restartWanted = false;
    recording = false;
    sinceSequence.clear();
}

// Everything goes to libmpeg2 through here, so that the bytes since the
// last sequence header can be given again after a reset.
void Pump(const uint8_t *p, size_t n)
{
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1) {
        if (p[3] == 0xB3) {
            sinceSequence.clear();
            recording = true;
        } else if (p[3] >= 0x01 && p[3] <= 0xAF) {
            recording = false;  // slices: the headers are behind
        }
    }
    if (recording) {
        if (sinceSequence.size() + n > kMostRecorded) {
            recording = false;
            sinceSequence.clear();
        } else {
            sinceSequence.insert(sinceSequence.end(), p, p + n);
        }
    }
    Parse(p, n);
    if (!restartWanted)
        return;
    std::vector<uint8_t> again;
    again.swap(sinceSequence);
    bool kept = recording;
    mpeg2_reset(mpeg2, 1);
    ForgetSequence();
    // The headers since the last sequence header go to the fresh decoder again;
    // when they were too long to keep, it waits for the next sequence header.
    if (kept) {
        sinceSequence = again;
        recording = true;
        Parse(again.data(), again.size());
    }
}

void SendFrame(const DecoderFrame &frame, int progressiveSequence, int n)
{
    int rows = currentInfo->height;
    int cw = frame.codedWidth;
    if (progressiveSequence || frame.progressiveFrame) {
        DecoderFrameOut(frame, 0, cw, rows, n);
    } else {
        DecoderFrameOut(frame, 0, 2 * cw, rows / 2, n);
        DecoderFrameOut(frame, cw, 2 * cw, rows / 2, n);
    }
}

// Hands out a store as the picture in it was decoded: its own geometry,
// chroma format and progressive_frame.
void HandOut(int store, int n)
{
    const FrameStore &s = frameStores[store];
    if (!s.frame.planes[0])
        return;
    DecoderFrame frame = s.frame;
    int progressiveSequence = s.progressiveSequence;
    // A header that the decoder did not take (damaged, or found inside
    // picture data) may have made the record's size larger than the
    // picture. The host counts width x height pixels to a frame, so the
    // frame then goes out black in the record's size rather than short or
    // from planes too small.
    if (currentInfo->width > frame.codedWidth || currentInfo->height > frame.codedHeight) {
        frame = BlankFrame();
        progressiveSequence = 1;
    }
    frame.matrixCoefficients = decoderState.matrixCoefficients;
    SendFrame(frame, progressiveSequence, n);
}

bool IsSlice(uint32_t code) { return code >= 0x101 && code <= 0x1AF; }

// libmpeg2 keeps a slice inside the picture by the height of an earlier
// sequence when a sequence header of another size follows without an end
// code between (seen in damaged files): a slice below the new last row was
// then written past the store. Such a slice is not given to it.
bool SliceInPicture(const uint8_t *u, size_t n)
{
    const mpeg2_sequence_t *seq = mpeg2_info(mpeg2)->sequence;
    if (!seq)
        return false;
    // Our stores were made anew since libmpeg2 took them (a header it did
    // not take changed the size): its picture would be written into stores
    // of another size, and its references are gone. Nothing is decoded
    // until the next sequence header resets it.
    if (ownStores && storesKnown != frameStores[0].frame.planes[0])
        return false;
    unsigned row = u[3] - 1u;
    if ((seq->flags & SEQ_FLAG_MPEG2) && seq->height > 2800 && n > 4)  // slice_vertical_position_extension
        row += (unsigned)(u[4] >> 5) << 7;
    unsigned rows = seq->height / 16;
    if (decoderState.pictureStructure != 3)  // a field has half the rows
        rows /= 2;
    return row < rows;
}

bool Unusual(uint32_t code)
{
    uint8_t c = (uint8_t)code;
    return c == 0xB0 || c == 0xB1 || c == 0xB4 || c == 0xB6 || c >= 0xB9;
}

// libmpeg2 leaves parts of its own state unset until a stream sets them,
// and damaged input can make it read them: its memory starts zeroed.
std::vector<void *> decoderMemory;

void *ZeroedAlloc(unsigned size, mpeg2_alloc_t)
{
    size_t n = ((size_t)size + 63) & ~(size_t)63;
    void *p = aligned_alloc(64, n ? n : 64);
    if (!p)
        return nullptr;  // libmpeg2 then tries its own allocator
    memset(p, 0, n ? n : 64);
    decoderMemory.push_back(p);
    return p;
}

int FreeZeroed(void *p)
{
    for (size_t i = 0; i < decoderMemory.size(); i++)
        if (decoderMemory[i] == p) {
            decoderMemory[i] = decoderMemory.back();
            decoderMemory.pop_back();
            free(p);
            return 1;
        }
    return 0;  // one of libmpeg2's own
}

void CloseDecoder()
{
    mpeg2_close(mpeg2);
    mpeg2 = nullptr;
}

}  // namespace

void DecoderInitIdct()
{
    if (!mpeg2) {
        // libmpeg2's integer IDCT, with its SIMD paths unless disabled for
        // instrumented runs.
        mpeg2_accel(getenv("ZUNT_NO_SIMD") ? 0 : MPEG2_ACCEL_DETECT);
        mpeg2_malloc_hooks(ZeroedAlloc, FreeZeroed);
        mpeg2 = mpeg2_init();
        if (!mpeg2)
            DecoderError("decoder malloc failed\n");
        // One decoder serves every file of the process; it goes at exit,
        // so that leak checkers see nothing left behind.
        atexit(CloseDecoder);
    }
    feeding = false;
    passOverBefore = -1;
    alreadyFed = 0;
    secondFieldPending = 0;
}

void AdapterFeed(const uint8_t *unit, size_t length)
{
    if (!feeding)
        return;
    size_t skip = alreadyFed < length ? alreadyFed : length;
    alreadyFed = 0;
    Pump(unit + skip, length - skip);
}

void AdapterPictureHeader()
{
    if (!secondFieldPending) {  // a second field shares its first field's store
        assigned = false;
        currentIsB = decoderState.pictureCodingType == 3;
    }
}

bool AdapterPassOver(int64_t unitOffset)
{
    if (passOverBefore < 0)
        return false;
    if (unitOffset < passOverBefore)
        return true;
    passOverBefore = -1;
    return false;
}

void DecoderRestartAt(int64_t pictureOffset)
{
    if (!mpeg2)
        DecoderInitIdct();
    off_t start = lseek(inputFd, 0, SEEK_CUR);
    mpeg2_reset(mpeg2, 1);
    ForgetSequence();
    feeding = true;
    alreadyFed = 0;
    secondFieldPending = 0;
    pictureDone = false;

    // Prime with the sequence header in force at the restart picture, read
    // afresh so that a later sequence of the file starts with its own.
    int64_t seq = DecoderSequenceHeaderBefore(pictureOffset);
    if (seq >= 0) {
        lseek(inputFd,
              transportStream ? TransportPacketStart(seq)
              : systemStream  ? FindPackStartBefore(seq + 4)
                              : seq,
              SEEK_SET);
        DecoderInitInput();
        bool first = true;
        for (;;) {
            DecoderNextStartCode();
            size_t n;
            const uint8_t *u = InputUnit(&n);
            int64_t at = InputUnitOffset();
            uint8_t code = u[3];
            if (at >= 0 && at < seq) {  // a system stream's pack begins earlier
                InputConsume(n);
                continue;
            }
            if (at < 0 || (first && code != 0xB3) || (!first && code != 0xB5 && code != 0xB2))
                break;
            // Parsed like any header (the record follows it), then fed.
            ParseHeaderUnit(u, n);
            Pump(u, n);
            InputConsume(n);
            first = false;
        }
    }
    lseek(inputFd, start, SEEK_SET);
    DecoderInitInput();
    passOverBefore = pictureOffset;
}

void DecoderBeginSequence()
{
    if (!decoderState.mpeg2) {
        decoderState.progressiveSequence = 1;
        decoderState.progressiveFrame = 1;
        decoderState.pictureStructure = 3;
        decoderState.chromaFormat = 1;
        decoderState.matrixCoefficients = 5;
    }
    EnsureFrameStores();
    SequenceRunOpened(true);
}

void DecoderEndSequence()
{
    SequenceRunOpened(false);
    FreeFrameStores();
}

void DecoderDecodePicture(int n, int k)
{
    bool secondField = secondFieldPending != 0;
    bool field = decoderState.pictureStructure != 3;
    pictureDone = false;

    // Slices go to the decoder; then the first four bytes of the next unit,
    // which make it finish the picture.
    for (;;) {
        DecoderNextStartCode();
        size_t len;
        const uint8_t *u = InputUnit(&len);
        uint32_t code = 0x100u | u[3];
        if (IsSlice(code)) {
            if (feeding && SliceInPicture(u, len))
                Pump(u, len);
            InputConsume(len);
            continue;
        }
        if (Unusual(code) && InputUnitOffset() >= 0) {
            InputConsume(len);
            continue;
        }
        if (feeding) {
            Pump(u, 4);
            alreadyFed = 4;
        }
        break;
    }

    if (field && !secondField) {
        secondFieldPending = 1;
        return;
    }
    secondFieldPending = 0;
    if (k > 0) {
        // This B-picture, or the reference decoded before this one (which a
        // picture the decoder dropped did not displace).
        int store = currentIsB ? STORE_AUX : assigned ? olderRef : newerRef;
        HandOut(store, n - 1);
    }
}

void DecoderFlushLastFrame(int n)
{
    if (secondFieldPending)
        return;
    HandOut(newerRef, n - 1);
}

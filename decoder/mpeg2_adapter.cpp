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

#include "base/hooks.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/adapter.h"
#include "decoder/concealment.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "decoder/frame_stores.h"
#include "decoder/header_parse.h"
#include "decoder/input.h"
#include "decoder/large_buffer.h"

namespace {

DecoderCore &core = decoderCore;
constexpr size_t kMostRecorded = 1u << 16;
// A slice of the first row that ends before its first macroblock
// (quantiser_scale_code 1, then zero bits up to the next start code).
constexpr uint8_t kEmptySlice[7] = {0x00, 0x00, 0x01, 0x01, 0x08, 0x00, 0x00};

void SetBuf(int store)
{
    mpeg2_set_buf(core.mpeg2, core.stores[store].frame.planes, &core.stores[store]);
}

void OnSequence()
{
    EnsureFrameStores();
    const mpeg2_info_t *info = mpeg2_info(core.mpeg2);
    const mpeg2_sequence_t *seq = info->sequence;
    unsigned geometry[4] = {seq ? seq->width : 0, seq ? seq->height : 0, seq ? seq->chroma_width : 0,
                            seq ? seq->chroma_height : 0};
    if (core.storesKnown && (core.storesKnown != core.storesGeneration ||
                             memcmp(geometry, core.geometryKnown, sizeof geometry) != 0)) {
        core.restartWanted = true;
        return;
    }
    core.storesKnown = core.storesGeneration;
    memcpy(core.geometryKnown, geometry, sizeof geometry);
    // Its strides are its widths: our stores fit only when they agree.
    core.ownStores = seq && (int)seq->width == core.allocated.codedWidth &&
                     (int)seq->height == core.allocated.codedHeight &&
                     (int)seq->chroma_width == core.allocated.chromaWidth &&
                     (int)seq->chroma_height == core.allocated.chromaHeight;
    if (!core.ownStores) {
        // Never let the decoder write past our stores: it keeps its own.
        mpeg2_custom_fbuf(core.mpeg2, 0);
        return;
    }
    mpeg2_custom_fbuf(core.mpeg2, 1);
    core.olderRef = STORE_FORWARD;
    core.newerRef = STORE_BACKWARD;
    SetBuf(STORE_FORWARD);
    SetBuf(STORE_BACKWARD);
}

// Store roles follow the decoder's own view of the picture type, so that
// they rotate exactly as its references do.
void OnPicture()
{
    const mpeg2_picture_t *pic = mpeg2_info(core.mpeg2)->current_picture;
    core.currentIsB = pic && (pic->flags & PIC_MASK_CODING_TYPE) == PIC_FLAG_CODING_TYPE_B;
    if (core.currentIsB) {
        core.currentStore = STORE_AUX;
    } else {
        core.currentStore = core.olderRef;
        core.olderRef = core.newerRef;
        core.newerRef = core.currentStore;
    }
    core.assigned = true;
    if (!core.ownStores || !pic)
        return;
    SetBuf(core.currentStore);
    unsigned type = pic->flags & PIC_MASK_CODING_TYPE;
    ConcealPictureAssigned(type != PIC_FLAG_CODING_TYPE_P && type != PIC_FLAG_CODING_TYPE_B);
    // The hand-out follows the picture as libmpeg2 decodes it, whatever our
    // own parse of its headers says.
    const mpeg2_sequence_t *seq = mpeg2_info(core.mpeg2)->sequence;
    bool mpeg2Stream = seq->flags & SEQ_FLAG_MPEG2;
    DecoderFrame decoded{};
    decoded.codedWidth = (int)seq->width;
    decoded.codedHeight = (int)seq->height;
    decoded.chromaWidth = (int)seq->chroma_width;
    decoded.chromaHeight = (int)seq->chroma_height;
    decoded.chromaFormat = seq->chroma_width == seq->width ? 3 : seq->chroma_height == seq->height ? 2 : 1;
    decoded.mpeg2 = mpeg2Stream;
    decoded.progressiveFrame = !mpeg2Stream || (pic->flags & PIC_FLAG_PROGRESSIVE_FRAME);
    decoded.pictureStructure = core.stream.pictureStructure;  // libmpeg2 does not tell it
    NoteDecodedPicture(core.stores[core.currentStore], decoded,
                       !mpeg2Stream || (seq->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE));
}

bool IsIntra(const mpeg2_picture_t *pic)
{
    return pic && (pic->flags & PIC_MASK_CODING_TYPE) == PIC_FLAG_CODING_TYPE_I;
}

// The second field of an I-frame takes nothing from the picture before it.
void OnSecondField()
{
    const mpeg2_info_t *info = mpeg2_info(core.mpeg2);
    if (IsIntra(info->current_picture))
        ConcealSecondFieldBegin(!IsIntra(info->current_picture_2nd));
}

void Parse(const uint8_t *p, size_t n)
{
    mpeg2_buffer(core.mpeg2, const_cast<uint8_t *>(p), const_cast<uint8_t *>(p) + n);
    for (;;) {
        mpeg2_state_t state = mpeg2_parse(core.mpeg2);
        if (state != STATE_BUFFER && state != STATE_PICTURE_2ND)
            ConcealSecondFieldDone();  // the second field's slices are behind
        switch (state) {
        case STATE_BUFFER:
            return;
        case STATE_SEQUENCE:
        case STATE_SEQUENCE_MODIFIED:  // another header without an end code before it
            OnSequence();
            if (core.restartWanted)
                return;
            break;
        case STATE_PICTURE:
            OnPicture();
            break;
        case STATE_PICTURE_2ND:
            OnSecondField();
            break;
        default:
            break;
        }
    }
}

// libmpeg2 starts afresh, with no sequence and no references.
void ResetDecoder()
{
    ConcealSecondFieldDone();
    mpeg2_reset(core.mpeg2, 1);
    core.storesKnown = 0;
    core.restartWanted = false;
    core.recording = false;
    core.sinceSequence.clear();
    for (bool &held : core.runPicture)
        held = false;
}

// Everything goes to libmpeg2 through here, so that the bytes since the
// last sequence header can be given again after a reset.
void Pump(const uint8_t *p, size_t n)
{
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1) {
        if (p[3] == kSequenceHeaderCode) {
            core.sinceSequence.clear();
            core.recording = true;
        } else if (IsSliceCode(p[3])) {
            core.recording = false;  // slices: the headers are behind
        }
    }
    if (core.recording) {
        if (core.sinceSequence.size() + n > kMostRecorded) {
            core.recording = false;
            core.sinceSequence.clear();
        } else {
            core.sinceSequence.insert(core.sinceSequence.end(), p, p + n);
        }
    }
    Parse(p, n);
    if (!core.restartWanted)
        return;
    std::vector<uint8_t> again;
    again.swap(core.sinceSequence);
    bool kept = core.recording;
    ResetDecoder();
    // The headers since the last sequence header go to the fresh decoder again;
    // when they were too long to keep, it waits for the next sequence header.
    if (kept) {
        core.sinceSequence = again;
        core.recording = true;
        Parse(again.data(), again.size());
    }
}

void SendFrame(const DecoderFrame &frame, int progressiveSequence, int n)
{
    int rows = core.sequence.height;
    int cw = frame.codedWidth;
    if (progressiveSequence || frame.progressiveFrame) {
        Hooks().frameOut(frame, 0, cw, rows, n);
    } else {
        Hooks().frameOut(frame, 0, 2 * cw, rows / 2, n);
        Hooks().frameOut(frame, cw, 2 * cw, rows / 2, n);
    }
}

// Hands out a store as the picture in it was decoded: its own geometry,
// chroma format and progressive_frame.
void HandOut(int store, int n)
{
    const FrameStore &s = core.stores[store];
    if (!s.frame.planes[0])
        return;
    DecoderFrame frame = s.frame;
    int progressiveSequence = s.progressiveSequence;
    // A header that the decoder did not take (damaged, or found inside
    // picture data) may have made the record's size larger than the
    // picture. The host counts width x height pixels to a frame, so the
    // frame then goes out black in the record's size rather than short or
    // from planes too small.
    if (core.sequence.width > frame.codedWidth || core.sequence.height > frame.codedHeight) {
        frame = BlankFrame();
        progressiveSequence = 1;
    }
    // MPEG-1 has no colour description: ITU-R BT.601, which an MPEG-2
    // sequence after it does not take over.
    frame.matrixCoefficients = frame.mpeg2 ? core.stream.matrixCoefficients : 5;
    SendFrame(frame, progressiveSequence, n);
}

// The macroblock row of a slice, in the sequence libmpeg2 decodes.
unsigned SliceRow(const mpeg2_sequence_t *seq, const uint8_t *u, size_t n)
{
    unsigned row = u[3] - 1u;
    if ((seq->flags & SEQ_FLAG_MPEG2) && seq->height > 2800 && n > 4)  // slice_vertical_position_extension
        row += (unsigned)(u[4] >> 5) << 7;
    return row;
}

// The macroblock rows of the picture being decoded.
unsigned PictureRows(const mpeg2_sequence_t *seq)
{
    unsigned rows = seq->height / 16;
    if (core.stream.pictureStructure != 3)  // a field has half the rows
        rows /= 2;
    return rows;
}

// libmpeg2 keeps a slice inside the picture by the height of an earlier
// sequence when a sequence header of another size follows without an end
// code between (seen in damaged files): a slice below the new last row was
// then written past the store. Such a slice is not given to it.
bool SliceInPicture(const uint8_t *u, size_t n)
{
    const mpeg2_sequence_t *seq = mpeg2_info(core.mpeg2)->sequence;
    if (!seq)
        return false;
    // Our stores were made anew since libmpeg2 took them (a header it did
    // not take changed the size): its picture would be written into stores
    // of another size, and its references are gone. Nothing is decoded
    // until the next sequence header resets it.
    if (core.ownStores && core.storesKnown != core.storesGeneration)
        return false;
    return SliceRow(seq, u, n) < PictureRows(seq);
}

// libmpeg2 may read a few bytes past the end of a slice that damage cut
// short, in the middle of a macroblock, and past the end of what it was
// given lie the bytes its buffer kept from earlier units: those of whatever
// the run decoded before. Zero bytes after every slice (stuffing that an
// intact slice ends in anyway) end such a slice on bits of the stream's
// own, the same whichever run decodes it.
// The same holds for a sequence header whose load flags damage set: the
// decoder reads its quantiser matrices (up to 128 bytes) past the unit's
// end, and zero bytes after every sequence header make that the same in
// every run.
constexpr uint8_t kZeros[128] = {};
constexpr size_t kSliceEnd = 32;

void FeedSlice(const uint8_t *u, size_t n)
{
    ConcealSliceFed();
    Pump(u, n);
    Pump(kZeros, kSliceEnd);
}

// A header unit (from skip on: the bytes before were given early).
void FeedHeader(const uint8_t *u, size_t n, size_t skip)
{
    Pump(u + skip, n - skip);
    if (n >= 4 && u[3] == kSequenceHeaderCode)
        Pump(kZeros, sizeof kZeros);
}

// libmpeg2 leaves parts of its own state unset until a stream sets them,
// and damaged input can make it read them: its memory starts zeroed. Its
// large buffers come zeroed from the kernel, their pages faulted in only
// as far as it uses them.

void *ZeroedAlloc(unsigned size, mpeg2_alloc_t)
{
    size_t n = ((size_t)size + 63) & ~(size_t)63;
    void *p = ZeroedBufferAlloc(n ? n : 64);
    if (!p)
        return nullptr;  // libmpeg2 then tries its own allocator
    core.mpeg2Memory.push_back(p);
    return p;
}

int FreeZeroed(void *p)
{
    for (size_t i = 0; i < core.mpeg2Memory.size(); i++)
        if (core.mpeg2Memory[i] == p) {
            core.mpeg2Memory[i] = core.mpeg2Memory.back();
            core.mpeg2Memory.pop_back();
            LargeBufferFree(p);
            return 1;
        }
    return 0;  // one of libmpeg2's own
}

void CloseDecoder()
{
    mpeg2_close(core.mpeg2);
    core.mpeg2 = nullptr;
}

}  // namespace

void DecoderInitIdct()
{
    if (!core.mpeg2) {
        // libmpeg2's integer IDCT, with its SIMD paths unless disabled for
        // instrumented runs.
        mpeg2_accel(getenv("ZUNT_NO_SIMD") ? 0 : MPEG2_ACCEL_DETECT);
        mpeg2_malloc_hooks(ZeroedAlloc, FreeZeroed);
        core.mpeg2 = mpeg2_init();
        if (!core.mpeg2)
            DecoderError("decoder malloc failed\n");
        // One decoder serves every file of the process; it goes at exit,
        // so that leak checkers see nothing left behind.
        atexit(CloseDecoder);
    }
}

void DecoderCore::ResetForRun()
{
    ResetDecoder();
    inDamagedSequence = false;
    feeding = true;
    passOverBefore = -1;
    passOverBBefore = -1;
    passingPicture = false;
    alreadyFed = 0;
    secondFieldPending = 0;
}

void AdapterFeed(const uint8_t *unit, size_t length)
{
    // A passed-over picture's units are not fed; the start code bytes given
    // early stay given, and the next picture's equal ones are skipped.
    if (!core.feeding || core.passingPicture)
        return;
    size_t skip = core.alreadyFed < length ? core.alreadyFed : length;
    core.alreadyFed = 0;
    FeedHeader(unit, length, skip);
}

void AdapterPictureHeader()
{
    ConcealPictureBegin();
    core.pictureConcealed = false;
    if (!core.secondFieldPending) {  // a second field shares its first field's store
        core.assigned = false;
        core.currentIsB = core.stream.pictureCodingType == 3;
    }
}

// What the decoder is given in place of a lost picture coding extension:
// a progressive frame picture (as our own parse takes such a picture) with
// f_codes 1, 8-bit intra DC and frame prediction and DCT, so that nothing
// is left of an earlier picture's values.
constexpr uint8_t kFramePictureExtension[9] = {0x00, 0x00, 0x01, kExtensionCode, 0x81, 0x11, 0x13, 0x41, 0x80};

void AdapterPictureWithoutExtension()
{
    if (!core.feeding || core.passingPicture)
        return;
    Pump(kFramePictureExtension, sizeof kFramePictureExtension);
    core.pictureConcealed = true;
}

bool AdapterPassOver(int64_t unitOffset)
{
    if (core.passOverBefore < 0)
        return false;
    if (unitOffset < core.passOverBefore)
        return true;
    core.passOverBefore = -1;
    return false;
}

bool AdapterPassOverPicture(int64_t unitOffset)
{
    return core.passOverBBefore >= 0 && unitOffset >= 0 && unitOffset < core.passOverBBefore &&
           core.stream.pictureCodingType == 3 && !core.secondFieldPending;
}

void DecoderPassOverBPicturesBefore(int64_t offset)
{
    core.passOverBBefore = offset;
}

void DecoderPassOverBefore(int64_t offset)
{
    core.passOverBefore = offset;
}

void DecoderRestartAt(int64_t pictureOffset)
{
    if (!core.mpeg2)
        DecoderInitIdct();
    off_t start = lseek(DecoderInput().fd, 0, SEEK_CUR);
    core.ResetForRun();

    // Prime with the sequence header in force at the restart picture, read
    // afresh so that a later sequence of the file starts with its own.
    int64_t seq = DecoderSequenceHeaderBefore(pictureOffset);
    if (seq >= 0) {
        lseek(DecoderInput().fd,
              DecoderInput().transportStream ? TransportPacketStart(seq)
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
            if (at < 0 || (first && code != kSequenceHeaderCode) || (!first && code != kExtensionCode && code != kUserDataCode))
                break;
            // Parsed like any header (the record follows it), then fed.
            ParseHeaderUnit(u, n);
            FeedHeader(u, n, 0);
            InputConsume(n);
            first = false;
        }
    }
    lseek(DecoderInput().fd, start, SEEK_SET);
    DecoderInitInput();
    core.passOverBefore = pictureOffset;
}

void DecoderBeginSequence()
{
    if (!core.stream.mpeg2) {
        core.stream.progressiveSequence = 1;
        core.stream.progressiveFrame = 1;
        core.stream.pictureStructure = 3;
        core.stream.chromaFormat = 1;
    }
    EnsureFrameStores();
    SequenceRunOpened(true);
}

void DecoderEndSequence()
{
    SequenceRunOpened(false);
    // Kept for the next sequence run of the same size, cleared before it.
    core.storesStale = true;
}

void DecoderDecodePicture(int n, int k)
{
    bool secondField = core.secondFieldPending != 0;
    bool field = core.stream.pictureStructure != 3;

    // Slices go to the decoder; then the first four bytes of the next unit,
    // which make it finish the picture.
    for (;;) {
        DecoderNextStartCode();
        bool damaged = PassOverDamagedSequence((uint8_t)DecoderPeekBits(32));
        size_t len;
        const uint8_t *u = InputUnit(&len);
        uint8_t code = u[3];
        if (IsSliceCode(code)) {
            // A slice that lost bytes is not decoded: its row is concealed
            // as a missing one, rather than written from bytes of another.
            if (core.feeding && !core.pictureConcealed && SliceInPicture(u, len) && !InputUnitCutShort(len)) {
                // The decoder drops a picture whose first slice is not of
                // the first row: when that row's slices were lost, a slice
                // of it with no macroblock goes first (the rows before are
                // concealed).
                if (ConcealNoSliceYet() && SliceRow(mpeg2_info(core.mpeg2)->sequence, u, len) != 0)
                    FeedSlice(kEmptySlice, sizeof kEmptySlice);
                FeedSlice(u, len);
            }
            InputConsume(len);
            continue;
        }
        if ((IsUnusualCode(code) && InputUnitOffset() >= 0) || damaged) {
            InputConsume(len);
            continue;
        }
        if (core.feeding) {
            // Every slice lost: a slice with no macroblock makes the decoder
            // take the picture all the same, so that its store and its
            // references move on as the stream says, and the picture is
            // concealed whole.
            if (ConcealNoSliceYet() && SliceInPicture(kEmptySlice, sizeof kEmptySlice)) {
                FeedSlice(kEmptySlice, sizeof kEmptySlice);
            }
            Pump(u, 4);
            core.alreadyFed = 4;
        }
        break;
    }

    if (field && !secondField) {
        core.secondFieldPending = core.stream.pictureStructure;
        return;
    }
    DecoderEndPicture(n, k);
}

namespace {

// The rows of the field that never came repeat the next row of the field
// that did (the last row: the one before), instead of what the store held.
void RepeatField(DecoderFrame &f, int decoded)
{
    int missing = decoded == 1 ? 1 : 0;  // 1: top field decoded, so the odd rows are missing
    for (int p = 0; p < 3; p++) {
        int width = p ? f.chromaWidth : f.codedWidth, height = p ? f.chromaHeight : f.codedHeight;
        unsigned char *plane = f.planes[p];
        if (!plane || height < 2)
            continue;
        for (int y = missing; y < height; y += 2) {
            int from = missing == 1 || y + 1 == height ? y - 1 : y + 1;
            memcpy(plane + (size_t)y * width, plane + (size_t)from * width, (size_t)width);
        }
    }
}

}  // namespace

void DecoderEndLoneField(int n, int k)
{
    if (core.assigned && core.ownStores)
        RepeatField(core.stores[core.currentStore].frame, core.secondFieldPending);
    DecoderEndPicture(n, k);
}

void DecoderEndPicture(int n, int k)
{
    ConcealSecondFieldDone();
    core.secondFieldPending = 0;
    if (k > 0) {
        // This B-picture, or the reference decoded before this one (which a
        // picture the decoder dropped did not displace).
        int store = core.currentIsB ? STORE_AUX : core.assigned ? core.olderRef : core.newerRef;
        HandOut(store, n - 1);
    }
}

void DecoderFlushLastFrame(int n)
{
    if (core.secondFieldPending)
        return;
    HandOut(core.newerRef, n - 1);
}

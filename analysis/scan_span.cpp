// One pass over the bytes. A vector search finds each start code prefix, so
// ordinary bytes cost no more than the search; bytes near span edges and the
// bytes taken after a GOP or picture start code go through the register.

#include <cstdlib>
#include <cstring>

#include "analysis/scan_state.h"
#include "container/prefix_search.h"
#include "container/start_codes.h"
#include "decoder/decoder.h"
#include "base/hooks.h"

namespace {

enum { PENDING_NONE, PENDING_GOP, PENDING_PICTURE, PENDING_PICTURE_EXTENSION, PENDING_SEQUENCE,
       PENDING_SEQUENCE_EXTENSION };

// Grown by half its size: a large index wastes a third at most, and the old
// and new arrays together hold 2.5 times the entries, not 3.
bool Grown(int32_t capacity, int32_t *grown)
{
    if (capacity > INT32_MAX / 3 * 2)
        return false;
    *grown = capacity + (capacity + 1) / 2;
    return true;
}

template <typename T>
T *Moved(T *array, int32_t count, T *bigger)
{
    memcpy(bigger, array, sizeof(T) * (size_t)count);
    free(array);
    return bigger;
}

bool GrowGops(MpegInfo *info)
{
    int32_t grown;
    if (!Grown(info->gopCapacity, &grown))
        return false;
    auto *gops = static_cast<int64_t *>(Hooks().indexAlloc(sizeof(int64_t) * (size_t)grown));
    if (!gops)
        return false;
    info->gopIndex = Moved(info->gopIndex, info->gopCapacity, gops);
    info->gopCapacity = grown;
    return true;
}

// The picture index and its sizes grow together, or neither does.
bool GrowPictures(MpegInfo *info)
{
    int32_t grown;
    if (!Grown(info->picCapacity, &grown))
        return false;
    auto *entries = static_cast<PicEntry *>(Hooks().indexAlloc(sizeof(PicEntry) * (size_t)grown));
    bool keepSizes = info->picSize != nullptr;
    auto *sizes = entries && keepSizes ? static_cast<uint32_t *>(Hooks().indexAlloc(sizeof(uint32_t) * (size_t)grown))
                                       : nullptr;
    if (!entries || (keepSizes && !sizes)) {
        free(entries);
        return false;
    }
    info->picIndex = Moved(info->picIndex, info->picCapacity, entries);
    if (keepSizes)
        info->picSize = Moved(info->picSize, info->picCapacity, sizes);
    info->picCapacity = grown;
    return true;
}

char TypeLetter(uint8_t secondByte)
{
    switch ((secondByte >> 3) & 7) {
    case 1: return 'I';
    case 2: return 'P';
    case 3: return 'B';
    case 4: return 'D';
    default: return '?';
    }
}

// A start code ending in code, whose first byte lies at offset in the file
// and at position in the video stream.
ScanOutcome StartCode(ScanState *s, uint8_t code, int64_t offset, int64_t position)
{
    MpegInfo *info = s->info;
    // The first sequence, GOP or picture header after a picture begins the
    // next picture's bytes.
    if (s->pictureOpen &&
        (code == kSequenceHeaderCode || code == kGroupStartCode || code == kPictureStartCode)) {
        s->boundary = position;
        s->pictureOpen = 0;
    }
    bool extension = s->afterPicture && code == kExtensionCode;
    s->afterPicture = 0;
    bool sizeExtension = s->sequenceAwaits && code == kExtensionCode;
    s->sequenceAwaits = 0;
    // A first field followed by a GOP header or a sequence end (or a
    // sequence header, below) stays alone: libmpeg2 begins a frame with the
    // picture after it, and the decoder ends the lone field as a frame of
    // its own.
    if (code == kGroupStartCode || code == kSequenceEndCode)
        s->firstField = 0;
    switch (code) {
    case kGroupStartCode:
        if (info->gopCount == info->gopCapacity && !GrowGops(info))
            return kScanNoMemory;
        info->gopIndex[info->gopCount] = offset;
        s->skip = 4;
        s->pending = PENDING_GOP;
        break;
    case kSystemEndCode:
        return kScanEndCode;
    case kPictureStartCode:
        // Not while the last entry is a first field: this picture is its
        // second, which belongs to the entry.
        if (s->enough > 0 && info->picCount >= s->enough && !s->firstField) {
            s->stopped = 1;
            return kScanEnoughPictures;
        }
        if (s->firstField) {
            // Whatever its own parity or structure: the decoder takes the
            // picture after a first field as its second field, one frame.
            s->firstField = 0;
            s->pictureOpen = info->picSize != nullptr;  // the entry's bytes go on
            break;
        }
        if (info->picCount == info->picCapacity && !GrowPictures(info))
            return kScanNoMemory;
        info->picIndex[info->picCount].offset = offset;
        s->skip = 2;
        s->pending = PENDING_PICTURE;
        break;
    case kExtensionCode:
        if (extension) {
            s->skip = 3;  // up to picture_structure
            s->pending = PENDING_PICTURE_EXTENSION;
        } else if (sizeExtension) {
            s->skip = 3;  // up to the size extensions
            s->pending = PENDING_SEQUENCE_EXTENSION;
        }
        break;
    case kSequenceHeaderCode:
        // Noted once its sizes are read (one that announces no picture is not).
        s->sequenceAt = offset;
        s->skip = 3;
        s->pending = PENDING_SEQUENCE;
        break;
    case kAudioStream0:
        if (s->countAudio)
            info->hasAudio = 1;
        break;
    default:
        break;
    }
    return kScanGoOn;
}

// One entry per frame: a field picture (structure top or bottom) that is no
// second field awaits its second, which is not indexed, so that line N of
// the list is frame N also in streams coded with field pictures.
void FieldPictures(ScanState *s)
{
    int structure = (int)(s->reg & 3);
    bool codingExtension = ((s->reg >> 20) & 0xF) == 8;
    s->firstField = codingExtension && (structure == 1 || structure == 2) ? structure : 0;
}

// A sequence header that announces a picture: the decoder takes it (one
// that does not, it passes over), and a first field before it stays alone.
void SequenceHeaderTaken(ScanState *s)
{
    DecoderNoteSequenceHeader(s->sequenceAt);
    s->firstField = 0;
}

void SetSize(MpegInfo *info, int32_t entry, int64_t bytes)
{
    info->picSize[entry] = bytes < 0 ? 0 : bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes;
}

void Taken(ScanState *s, uint8_t b)
{
    if (s->pending == PENDING_GOP) {
        s->info->gopCount++;
    } else if (s->pending == PENDING_PICTURE) {
        MpegInfo *info = s->info;
        info->picIndex[info->picCount].type = TypeLetter(b);
        if (info->picSize) {
            if (info->picCount > 0)
                SetSize(info, info->picCount - 1, s->boundary - s->lastStart);
            s->lastStart = s->boundary;
            s->pictureOpen = 1;
        }
        info->picCount++;
        s->afterPicture = 1;
    } else if (s->pending == PENDING_PICTURE_EXTENSION) {
        FieldPictures(s);
    } else if (s->pending == PENDING_SEQUENCE) {
        // A size of zero may still be made up by its sequence extension.
        s->sequenceBits = s->reg & 0xFFFFFF;
        if (SequenceAnnouncesAPicture(s->sequenceBits, 0))
            SequenceHeaderTaken(s);
        else
            s->sequenceAwaits = 1;
    } else if (s->pending == PENDING_SEQUENCE_EXTENSION) {
        uint32_t r = s->reg;
        unsigned sizeExtension = r >> 5 & 0xF;  // the four bits after chroma_format
        if ((r >> 20 & 0xF) == 1 && SequenceAnnouncesAPicture(s->sequenceBits, sizeExtension))
            SequenceHeaderTaken(s);
    }
    s->pending = PENDING_NONE;
}

}  // namespace

void ScanBegin(ScanState *s, MpegInfo *info, uint32_t firstCode, int64_t firstOffset, int countAudio,
               int64_t videoStart, int64_t firstScanned)
{
    s->es = firstScanned;
    s->boundary = s->lastStart = videoStart;
    s->pictureOpen = 0;
    s->info = info;
    s->reg = firstCode;
    s->skip = 0;
    s->pending = PENDING_NONE;
    for (int t = 0; t < 3; t++)
        s->tail[t] = firstOffset + 1 + t;
    s->countAudio = countAudio;
    s->afterPicture = 0;
    s->firstField = 0;
    s->enough = 0;
    s->stopped = 0;
    s->sequenceAwaits = 0;
    // An elementary stream's scan starts after its first sequence header's
    // code, which a decode run from the first picture needs too.
    if (firstCode == StartCodeValue(kSequenceHeaderCode)) {
        s->sequenceAt = firstOffset;
        s->skip = 3;
        s->pending = PENDING_SEQUENCE;
    }
}

ScanOutcome ScanSpan(ScanState *s, const uint8_t *d, size_t n, int64_t base)
{
    size_t i = 0;
    ScanOutcome result = kScanGoOn;
    while (i < n && result == kScanGoOn) {
        if (s->skip || i < 3) {
            uint8_t b = d[i];
            s->reg = s->reg << 8 | b;
            if (s->skip) {
                if (--s->skip == 0)
                    Taken(s, b);
            } else if ((s->reg & 0xFFFFFF00u) == 0x100) {
                int64_t first = i >= 3 ? base + (int64_t)i - 3 : s->tail[i];
                result = StartCode(s, b, first, s->es + (int64_t)i - 3);
            }
            i++;
            continue;
        }
        // Candidates for the 0x01 lie at i - 1 ... n - 2, so that the code
        // byte after it falls in this span at or after i.
        // Slices need nothing of the scan, except that one right after a
        // picture header tells it the picture had no coding extension.
        size_t j = s->afterPicture ? FindPrefixOne(d, i - 1, n - 1) : FindPrefixOneNotSlice(d, i - 1, n - 1);
        if (j == n - 1) {
            i = n;
            s->reg = (uint32_t)d[n - 4] << 24 | (uint32_t)d[n - 3] << 16 | (uint32_t)d[n - 2] << 8 | d[n - 1];
            break;
        }
        uint8_t code = d[j + 1];
        s->reg = StartCodeValue(code);
        result = StartCode(s, code, base + (int64_t)j - 2, s->es + (int64_t)j - 2);
        i = j + 2;
    }
    // Offsets of the last three bytes, for a start code that straddles spans.
    int64_t old[3] = {s->tail[0], s->tail[1], s->tail[2]};
    for (int t = 0; t < 3; t++) {
        int64_t k = (int64_t)n - 3 + t;
        s->tail[t] = k >= 0 ? base + k : old[3 + k];
    }
    s->es += (int64_t)n;
    return result;
}

void ScanEnd(ScanState *s)
{
    // A scan that stopped early stopped where the next picture's headers begin.
    if (s->info->picSize && s->info->picCount > 0)
        SetSize(s->info, s->info->picCount - 1, (s->stopped ? s->boundary : s->es) - s->lastStart);
}

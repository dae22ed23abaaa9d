// AnalyzeMPEG: open, recognise, scan, and read the first headers.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "analysis/analysis.h"
#include "analysis/picture_shape.h"
#include "analysis/scan_input.h"
#include "analysis/scan_state.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "base/hooks.h"

MpegInfo *TheRecord();

const char kLoadCancelled[] = "Loading cancelled";

namespace {
bool keepSizes = true;
}

void KeepPictureSizes(bool keep) { keepSizes = keep; }

namespace {

void SetMessage(MpegInfo *info, const char *text)
{
    snprintf(info->message, sizeof info->message, "%s", text);
}

// A file cut anywhere is searched this far for its first pack, run of
// transport packets or sequence header.
constexpr size_t kSearchBytes = 2u << 20;

// A transport stream: the sync byte repeats at packet distance from the
// start, or (anywhere) from a packet start in head. Its first program's
// tables give the video PID. Returns 1 for a usable transport stream, 0 for
// none, -1 for one without MPEG video.
int RecogniseTransport(const std::vector<uint8_t> &head, bool anywhere)
{
    int64_t first = 0;
    int size = anywhere ? TransportFind(head.data(), head.size(), &first) : TransportDetect(head.data(), head.size());
    if (!size)
        return 0;
    if (!TransportReadPrograms(DecoderInput().fd, size, first, &DecoderInput().transportStreams))
        return -1;
    DecoderInput().transportFormat = {size, first, -1, 0};
    for (const TsElementary &e : DecoderInput().transportStreams) {
        if (e.kind == TS_VIDEO && DecoderInput().transportFormat.videoPid < 0) {
            DecoderInput().transportFormat.videoPid = e.pid;
            DecoderInput().transportFormat.videoType = e.streamType;
        }
    }
    return DecoderInput().transportFormat.videoPid >= 0 ? 1 : -1;
}

// The first start code of code in d at or after from, or -1; for a pack
// start only one whose marker bits are those of an MPEG-1 or MPEG-2 pack.
int64_t FindCode(const std::vector<uint8_t> &d, uint8_t code)
{
    const uint8_t pattern[4] = {0, 0, 1, code};
    for (size_t i = 0; i + 5 <= d.size(); i++) {
        const void *at = memmem(d.data() + i, d.size() - i, pattern, 4);
        if (!at)
            return -1;
        i = (size_t)((const uint8_t *)at - d.data());
        uint8_t next = i + 4 < d.size() ? d[i + 4] : 0;
        if (code != kPackStartCode || (next & 0xC0) == 0x40 || (next & 0xF0) == 0x20)
            return (int64_t)i;
    }
    return -1;
}

bool BeginsWith(const std::vector<uint8_t> &d, uint8_t code)
{
    return d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == code;
}

void CloseInput()
{
    if (DecoderInput().fd >= 0)
        close(DecoderInput().fd);
    DecoderInput().fd = -1;
}

}  // namespace

MpegInfo *AnalyzeMPEG(const char *path, HostCallback callback, int32_t enoughPictures)
{
    MpegInfo *info = TheRecord();
    currentInfo = info;
    // Every output name is derived from this copy, so it is the whole path
    // or nothing: a cut one could name another file.
    size_t length = strnlen(path, sizeof info->path);
    bool pathFits = length < sizeof info->path;
    memset(info->path, 0, sizeof info->path);
    if (pathFits)
        memcpy(info->path, path, length);
    info->callback = callback;
    info->picIndex = nullptr;
    info->picSize = nullptr;
    info->gopIndex = nullptr;
    info->Clip = nullptr;
    info->picCount = info->gopCount = 0;
    info->picCapacity = info->gopCapacity = 0;
    info->hasAudio = 0;
    // A file whose headers are never read must not show the sizes and rates
    // of the file loaded before it.
    info->width = info->height = 0;
    info->frameRate = info->bitRate = 0;
    info->fieldOrder = kFieldOrderUnknown;
    info->sampleAspect = {0, 0};
    systemStream = 0;
    DecoderInput().transportStream = 0;
    DecoderInput().transportStreams.clear();
    DecoderInput().transportFormat = {0, 0, -1, 0};
    info->message[0] = 0;
    DecoderInput().fd = -1;
    // Nothing of the previous file's stream-level state carries over, nor
    // its decode run and its decoded frames.
    if (Hooks().releaseFrames)
        Hooks().releaseFrames();
    DecoderResetStreamState();
    DecoderForgetSequenceHeaders();

    ToggleLog();
    info->outputMode = kOutputRgbRows;

    if (!pathFits) {
        snprintf(info->message, sizeof info->message, "The file's path is longer than %d bytes",
                 (int)sizeof info->path - 1);
        return info;
    }
    // Without O_NONBLOCK a FIFO without a writer would block the open; a
    // device or FIFO is refused before a byte is read (/dev/zero never ends).
    DecoderInput().fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (DecoderInput().fd < 0) {
        snprintf(info->message, sizeof info->message, "Base layer input file %s not found\n", path);
        return info;
    }
    struct stat st;
    if (fstat(DecoderInput().fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        snprintf(info->message, sizeof info->message, "%s is not a regular file", path);
        CloseInput();
        return info;
    }
    fcntl(DecoderInput().fd, F_SETFL, fcntl(DecoderInput().fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<uint8_t> head(kSearchBytes);
    ssize_t got = pread(DecoderInput().fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? (size_t)got : 0);
    // A file that does not begin with a pack, a video packet or a sequence
    // header may be a program or transport stream cut at any byte.
    bool cut = !BeginsWith(head, kPackStartCode) && !BeginsWith(head, kVideoStream0) &&
               !BeginsWith(head, kSequenceHeaderCode);
    int transport = RecogniseTransport(head, false);
    if (transport == 0 && cut)
        transport = RecogniseTransport(head, true);
    if (transport < 0) {
        // A transport stream whose video is of another codec says which.
        const char *codec = nullptr;
        for (const TsElementary &e : DecoderInput().transportStreams)
            if (!codec)
                codec = TsOtherVideoCodec(e.streamType);
        if (codec)
            snprintf(info->message, sizeof info->message, "The video stream is %s, which ZUNT does not decode", codec);
        else
            SetMessage(info, "Unable to recognize stream type");
        CloseInput();
        return info;
    }
    if (transport > 0) {
        systemStream = 1;
        DecoderInput().transportStream = 1;
        SetScanStart(DecoderInput().transportFormat.firstPacket, 0);
    }
    lseek(DecoderInput().fd, 0, SEEK_SET);
    DecoderInitInput();
    if (DecoderInput().transportStream) {
        // Recognised above; the scan reads its packets.
    } else if (DecoderPeekBits(8) == 0x47 && FindCode(head, kPackStartCode) < 0) {
        SetMessage(info, "Decoder currently does not parse transport streams");
        CloseInput();
        return info;
    }
    if (!DecoderInput().transportStream) {
        DecoderNextStartCode();
        uint32_t first = DecoderPeekBits(32);
        int64_t firstOffset = DecoderInputOffset();
        if (cut) {
            // Its first pack; or, in a file without packs, its first
            // sequence header when no packet or header comes first.
            int64_t pack = FindCode(head, kPackStartCode);
            int64_t sequence = FindCode(head, kSequenceHeaderCode);
            if (pack >= 0) {
                first = StartCodeValue(kPackStartCode);
                firstOffset = pack;
            } else if (first != StartCodeValue(kVideoStream0) && first != StartCodeValue(kSequenceHeaderCode) &&
                       sequence >= 0) {
                first = StartCodeValue(kSequenceHeaderCode);
                firstOffset = sequence;
            }
        }
        SetScanStart(firstOffset, first);
        if ((first == StartCodeValue(kPackStartCode) || first == StartCodeValue(kVideoStream0)) &&
            firstOffset >= 0) {
            systemStream = 1;
        } else if (first != StartCodeValue(kSequenceHeaderCode) || firstOffset < 0) {
            // Also an empty file: the input then yields only sequence end codes.
            SetMessage(info, "Unable to recognize stream type");
            CloseInput();
            return info;
        }
    }

    info->picIndex = static_cast<PicEntry *>(Hooks().indexAlloc(sizeof(PicEntry) * 171));
    info->picSize = keepSizes ? static_cast<uint32_t *>(Hooks().indexAlloc(sizeof(uint32_t) * 171)) : nullptr;
    info->gopIndex = static_cast<int64_t *>(Hooks().indexAlloc(sizeof(int64_t) * 11));
    if (!info->picIndex || (keepSizes && !info->picSize) || !info->gopIndex) {
        SetMessage(info, "AnalyzeMPEG: Not enough memory");
        CloseInput();
        return info;
    }
    info->picCapacity = 171;
    info->gopCapacity = 11;

    ScanOutcome scanned = ScanStartCodes(enoughPictures);
    // The pictures a decoder cannot show from the file's start are not
    // listed; a scan stopped early goes again as much further.
    int32_t limit = enoughPictures;
    while (scanned == kScanEnoughPictures) {
        int32_t all = info->picCount;
        KeepShownPictures(info);
        if (info->picCount >= enoughPictures || limit > INT32_MAX / 2 - all)
            break;
        limit = std::max(2 * limit, enoughPictures + (all - info->picCount));
        DecoderForgetSequenceHeaders();
        scanned = ScanStartCodes(limit);
    }
    switch (scanned) {
    case kScanNoMemory:
        SetMessage(info, "AnalyzeMPEG: Not enough memory");
        CloseInput();
        return info;
    case kScanCancelled:
        SetMessage(info, kLoadCancelled);
        CloseInput();
        return info;
    case kScanFileEnd:
        SetMessage(info, " Missing Endcode");
        break;
    default:
        break;
    }

    KeepShownPictures(info);  // once more after a scan stopped early: the same index
    // A system stream whose video is in another video stream than 0xE0 (a
    // VCD still-picture segment: 0xE1, 0xE2) has no picture we read: a
    // refusal that says so, not an empty file.
    if (systemStream && !DecoderInput().transportStream && info->picCount == 0) {
        int other = 0;
        int64_t at = -1;
        for (int id = kVideoStream0 + 1; id <= 0xEF; id++) {
            int64_t found = FindCode(head, (uint8_t)id);
            if (found >= 0 && (at < 0 || found < at)) {
                at = found;
                other = id;
            }
        }
        if (other) {
            snprintf(info->message, sizeof info->message,
                     "No video in stream 0xE0: the file's video is in stream 0x%X, which ZUNT does not read", other);
            CloseInput();
            return info;
        }
    }
    // The first headers are those of the first sequence header, wherever
    // the file's first bytes cut in.
    int64_t sequence = DecoderFirstSequenceHeader();
    int64_t start = sequence <= 0                     ? 0
                    : DecoderInput().transportStream ? TransportPacketStart(sequence)
                    : systemStream                   ? FindPackStartBefore(sequence + 4)
                                                     : sequence;
    lseek(DecoderInput().fd, start, SEEK_SET);
    DecoderInitInput();
    if (sequence > 0)
        DecoderPassOverBefore(sequence);

    unsigned char *clip = static_cast<unsigned char *>(malloc(1024));
    if (!clip)
        DecoderError("Clip[] malloc failed\n");
    info->Clip = clip + 384;
    for (int i = -384; i < 640; i++)
        info->Clip[i] = (unsigned char)(i < 0 ? 0 : i > 255 ? 255 : i);

    DecoderInitIdct();
    if (DecoderReadHeaders())
        KeepPictureShape(info, decoderCore.stream);
    return info;
}

// AnalyzeMPEG: open, recognise, scan, and read the first headers.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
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

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    char text[sizeof MpegInfo::message];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The record, the input and the decoder's stream state as a new file needs
// them; false when path is too long to keep.
bool ResetForFile(MpegInfo *info, const char *path, HostCallback callback)
{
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
    info->findings = {};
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
    return pathFits;
}

// Each step below returns its message: empty, or a note that begins with a
// blank, to go on; an error otherwise.

// The file opened for reading, when it is a regular file.
std::string OpenInput(const char *path)
{
    // Without O_NONBLOCK a FIFO without a writer would block the open; a
    // device or FIFO is refused before a byte is read (/dev/zero never ends).
    DecoderInput().fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (DecoderInput().fd < 0)
        return Format("Base layer input file %s not found\n", path);
    struct stat st;
    if (fstat(DecoderInput().fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Format("%s is not a regular file", path);
    fcntl(DecoderInput().fd, F_SETFL, fcntl(DecoderInput().fd, F_GETFL) & ~O_NONBLOCK);
    // The scan, a split and a cut read it from start to end: a file not in
    // memory comes in larger steps ahead of them.
    posix_fadvise(DecoderInput().fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

// A transport stream (its video PID chosen), or a transport stream whose
// video ZUNT does not decode.
std::string RecogniseTransportStream(MpegInfo *info, const std::vector<uint8_t> &head, bool cut)
{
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
            return Format("The video stream is %s, which ZUNT does not decode", codec);
        return "Unable to recognize stream type";
    }
    if (transport > 0) {
        systemStream = 1;
        DecoderInput().transportStream = 1;
        info->findings.firstOffset = DecoderInput().transportFormat.firstPacket;
        info->findings.firstCode = 0;
    }
    return {};
}

// Not a transport stream: a system or program stream from its first pack
// or packet, or a video elementary stream from its first sequence header.
std::string RecogniseOtherStream(MpegInfo *info, const std::vector<uint8_t> &head, bool cut)
{
    if (DecoderPeekBits(8) == 0x47 && FindCode(head, kPackStartCode) < 0)
        return "Decoder currently does not parse transport streams";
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
    info->findings.firstOffset = firstOffset;
    info->findings.firstCode = first;
    if ((first == StartCodeValue(kPackStartCode) || first == StartCodeValue(kVideoStream0)) && firstOffset >= 0) {
        systemStream = 1;
        return {};
    }
    if (first != StartCodeValue(kSequenceHeaderCode) || firstOffset < 0)
        return "Unable to recognize stream type";  // also an empty file: the input then yields only end codes
    return {};
}

// What kind of stream the file is, from its first bytes, and where its scan
// starts.
std::string RecogniseStream(MpegInfo *info, const std::vector<uint8_t> &head)
{
    // A file that does not begin with a pack, a video packet or a sequence
    // header may be a program or transport stream cut at any byte.
    bool cut = !BeginsWith(head, kPackStartCode) && !BeginsWith(head, kVideoStream0) &&
               !BeginsWith(head, kSequenceHeaderCode);
    std::string message = RecogniseTransportStream(info, head, cut);
    if (!message.empty())
        return message;
    lseek(DecoderInput().fd, 0, SEEK_SET);
    DecoderInitInput();
    // A transport stream was recognised above; the scan reads its packets.
    return DecoderInput().transportStream ? std::string() : RecogniseOtherStream(info, head, cut);
}

// The indexes' first room; picSize only with keepSizes.
std::string MakeIndexes(MpegInfo *info, bool keepSizes)
{
    info->picIndex = static_cast<PicEntry *>(Hooks().indexAlloc(sizeof(PicEntry) * 171));
    info->picSize = keepSizes ? static_cast<uint32_t *>(Hooks().indexAlloc(sizeof(uint32_t) * 171)) : nullptr;
    info->gopIndex = static_cast<int64_t *>(Hooks().indexAlloc(sizeof(int64_t) * 11));
    if (!info->picIndex || (keepSizes && !info->picSize) || !info->gopIndex)
        return "AnalyzeMPEG: Not enough memory";
    info->picCapacity = 171;
    info->gopCapacity = 11;
    return {};
}

// The scan, with the pictures a decoder cannot show from the file's start
// left out of the list; a scan stopped early goes again as much further.
std::string ScanFile(MpegInfo *info, int32_t enoughPictures)
{
    ScanOutcome scanned = ScanStartCodes(enoughPictures);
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
    if (scanned == kScanNoMemory)
        return "AnalyzeMPEG: Not enough memory";
    if (scanned == kScanCancelled)
        return kLoadCancelled;
    KeepShownPictures(info);  // once more after a scan stopped early: the same index
    return scanned == kScanFileEnd ? " Missing Endcode" : "";
}

// A system stream whose video is in another video stream than 0xE0 (a VCD
// still-picture segment: 0xE1, 0xE2) has no picture we read: a refusal
// that says so, not an empty file.
std::string RefuseOtherVideoStream(const MpegInfo *info, const std::vector<uint8_t> &head)
{
    if (!systemStream || DecoderInput().transportStream || info->picCount != 0)
        return {};
    int other = 0;
    int64_t at = -1;
    for (int id = kVideoStream0 + 1; id <= 0xEF; id++) {
        int64_t found = FindCode(head, (uint8_t)id);
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
            other = id;
        }
    }
    if (!other)
        return {};
    return Format("No video in stream 0xE0: the file's video is in stream 0x%X, which ZUNT does not read", other);
}

// The first headers are those of the first sequence header, wherever the
// file's first bytes cut in; the clip table for the conversion.
void ReadFirstHeaders(MpegInfo *info)
{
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
}

// A message that is not empty and not a note: the load fails with it.
bool Failed(const std::string &message)
{
    return !message.empty() && message[0] != ' ';
}

}  // namespace

MpegInfo *AnalyzeMPEG(const char *path, HostCallback callback, int32_t enoughPictures, bool keepPictureSizes)
{
    MpegInfo *info = TheRecord();
    currentInfo = info;
    if (!ResetForFile(info, path, callback)) {
        SetMessage(info, Format("The file's path is longer than %d bytes", (int)sizeof info->path - 1).c_str());
        return info;
    }
    std::string message = OpenInput(path);
    std::vector<uint8_t> head;
    if (!Failed(message)) {
        head.resize(kSearchBytes);
        ssize_t got = pread(DecoderInput().fd, head.data(), head.size(), 0);
        head.resize(got > 0 ? (size_t)got : 0);
        message = RecogniseStream(info, head);
    }
    if (!Failed(message))
        message = MakeIndexes(info, keepPictureSizes);
    if (!Failed(message))
        message = ScanFile(info, enoughPictures);
    if (!Failed(message)) {
        std::string refused = RefuseOtherVideoStream(info, head);
        if (!refused.empty())
            message = refused;
    }
    SetMessage(info, message.c_str());
    if (Failed(message)) {
        CloseInput();
        return info;
    }
    ReadFirstHeaders(info);
    return info;
}

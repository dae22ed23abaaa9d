// ScanStartCodes: one sequential pass over the analysed file.

#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis.h"
#include "analysis/progress.h"
#include "analysis/scan_state.h"
#include "analysis/scan_input.h"
#include "decoder/decoder.h"
#include "decoder/raw_reader.h"
#include "decoder/system_layer.h"
#include "decoder/transport.h"

int64_t scanFirstOffset;
uint32_t scanFirstCode;
uint32_t scanMpegAudio;
int scanFirstMpegAudio = -1;

namespace {

constexpr size_t kBlock = 1u << 20;

// The file's size and the offset of the next progress report.
int64_t fileSize;
int64_t nextReport;

bool Cancelled(int64_t offset)
{
    return ReportProgress(&nextReport, kProgressBytes, offset, fileSize);
}

int ScanElementary(ScanState *s, RawReader *r)
{
    for (;;) {
        if (!RawEnsure(r, 1))
            return -2;
        size_t n = RawAvail(r);
        if (Cancelled(RawOffset(r)))
            return -3;
        int result = ScanSpan(s, RawPtr(r), n, RawOffset(r));
        if (result <= 0)
            return result;
        RawSkip(r, n);
    }
}

// Only the video payload is scanned; damaged packs and packets are
// skipped up to the next start code.
int ScanSystem(ScanState *s, RawReader *r)
{
    SystemLayer sys;
    SystemInit(&sys, r, 0);
    for (;;) {
        const uint8_t *p;
        int64_t off;
        size_t n = SystemNextPayload(&sys, &p, &off, kBlock);
        if (sys.sawAudio)
            s->info->hasAudio = 1;
        scanMpegAudio = sys.mpegAudio;
        scanFirstMpegAudio = sys.firstMpegAudio;
        if (n == 0)
            return sys.ended == SYSTEM_END_CODE ? 0 : -2;
        if (Cancelled(off))
            return -3;
        int result = ScanSpan(s, p, n, off);
        if (result <= 0)
            return result;
    }
}

// The PES payload of the video PID. Audio is what the program's table lists.
int ScanTransport(ScanState *s, RawReader *r)
{
    for (const TsElementary &e : transportStreams)
        if (e.kind != TS_OTHER && e.kind != TS_VIDEO)
            s->info->hasAudio = 1;
    TransportLayer t;
    TransportInit(&t, r, transportFormat.packetSize, transportFormat.videoPid, false);
    for (;;) {
        const uint8_t *p;
        int64_t off;
        size_t n = TransportNextPayload(&t, &p, &off);
        if (n == 0)
            return -2;
        if (Cancelled(off))
            return -3;
        int result = ScanSpan(s, p, n, off);
        if (result <= 0)
            return result;
    }
}

}  // namespace

int ScanStartCodes()
{
    MpegInfo *info = currentInfo;
    info->picCount = 0;
    info->gopCount = 0;
    info->hasAudio = 0;
    scanMpegAudio = 0;
    scanFirstMpegAudio = -1;

    // An elementary stream is read from the byte after its first start code;
    // a system stream from its first pack or packet, through the packet layer.
    int64_t from = systemStream ? scanFirstOffset : scanFirstOffset + 4;
    if (lseek(inputFd, from, SEEK_SET) < 0)
        return -2;
    struct stat st;
    fileSize = fstat(inputFd, &st) == 0 ? (int64_t)st.st_size : 0;
    nextReport = 0;
    // One thread, blocks that stay in cache between the kernel's copy and
    // the search: this measured faster than a reading thread (which also
    // takes a second processor) and than mapping the file.
    RawReader r;
    if (!RawOpen(&r, inputFd, kBlock))
        return -1;
    struct Closer {
        RawReader *r;
        ~Closer() { RawClose(r); }
    } closer{&r};
    // The scan starts after an elementary stream's first sequence header,
    // which a decode run from the first picture needs too.
    if (!systemStream)
        DecoderNoteSequenceHeader(scanFirstOffset);
    ScanState s;
    ScanBegin(&s, info, scanFirstCode, scanFirstOffset, !systemStream);
    if (transportStream)
        return ScanTransport(&s, &r);
    return systemStream ? ScanSystem(&s, &r) : ScanElementary(&s, &r);
}

// ScanStartCodes: one sequential pass over the analysed file.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "analysis/analysis.h"
#include "base/progress.h"
#include "analysis/scan_input.h"
#include "analysis/scan_state.h"
#include "container/packet_walker.h"
#include "container/prefix_search.h"
#include "container/raw_reader.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/decoder.h"

namespace {

ScanFindings findings;

constexpr size_t kBlock = 1u << 20;

ScanOutcome ScanElementary(ScanState *s, RawReader *r, ProgressMeter *progress)
{
    for (;;) {
        if (!RawEnsure(r, 1))
            return kScanFileEnd;
        size_t n = RawAvail(r);
        if (progress->Report(RawOffset(r)))
            return kScanCancelled;
        ScanOutcome result = ScanSpan(s, RawPtr(r), n, RawOffset(r));
        if (result != kScanGoOn)
            return result;
        RawSkip(r, n);
    }
}

// Only the video payload is scanned; damaged packs and packets are
// passed over to the next start code.
ScanOutcome ScanSystem(ScanState *s, PacketWalker *w, ProgressMeter *progress)
{
    w->Want(kVideoStream0);
    for (;;) {
        const WalkedUnit &u = w->Next();
        // By the bytes passed over, whatever they hold (padding too).
        if (progress->Report(w->Offset()))
            return kScanCancelled;
        if (u.item == WalkItem::end)
            return kScanEndCode;
        if (u.item == WalkItem::eof)
            return kScanFileEnd;
        if (u.item != WalkItem::packet)
            continue;
        if (IsMpegAudioStream((uint8_t)u.streamId)) {
            findings.mpegAudio |= 1u << (u.streamId - kAudioStream0);
            if (findings.firstMpegAudio < 0)
                findings.firstMpegAudio = u.streamId;
        }
        if (IsAudioPacket(u.streamId, u.subStreamId))
            s->info->hasAudio = 1;
        if (u.streamId != kVideoStream0)
            continue;
        if (u.header == HeaderResult::cut && u.truncated)
            return kScanFileEnd;  // the file ends inside the header
        if (u.header != HeaderResult::ok || u.payloadSize == 0)
            continue;
        ScanOutcome result = ScanSpan(s, u.payload, u.payloadSize, u.payloadOffset);
        if (result != kScanGoOn)
            return result;
    }
}

// Scans the video payload region [from, to) of one packet (file offset of
// d[0] is base) with the last bytes seen forgotten: a code found from here
// on starts inside this region.
ScanOutcome ScanFresh(ScanState *s, const uint8_t *d, size_t n, int64_t base)
{
    if (!s->skip)
        s->reg = 0xFFFFFFFF;
    return ScanSpan(s, d, n, base);
}

// The PES payload of the video PID. The search for start codes runs over
// the file's bytes as read, many packets at a time, and a start code counts
// when its four bytes lie in one packet's payload; a packet whose payload
// may go on into the next one's (a start code cut by the packet boundary,
// or bytes a picture code still takes) is scanned with the next one's
// payload. A search per 184-byte payload cost three times the reading.
// Audio is what the program's table lists.
ScanOutcome ScanTransport(ScanState *s, RawReader *r, ProgressMeter *progress)
{
    for (const TsElementary &e : DecoderInput().transportStreams)
        if (e.kind != TS_OTHER && e.kind != TS_VIDEO)
            s->info->hasAudio = 1;
    TransportLayer t;
    TransportInit(&t, r, DecoderInput().transportFormat.packetSize, DecoderInput().transportFormat.videoPid, false);
    t.passing = [](void *meter, int64_t offset) { return static_cast<ProgressMeter *>(meter)->Report(offset); };
    t.cookie = progress;
    const size_t size = (size_t)DecoderInput().transportFormat.packetSize;
    const size_t sync = size - kTsPacket;
    struct Region {
        uint32_t from, to;  // payload bytes in the buffer; from == to: none
    };
    std::vector<Region> regions;
    bool carry = false;  // the last video payload goes on into the next
    for (;;) {
        if (RawAvail(r) < size && !RawEnsure(r, size))
            return kScanFileEnd;
        if (progress->Report(RawOffset(r)))
            return kScanCancelled;
        const uint8_t *p = RawPtr(r);
        size_t avail = RawAvail(r);
        int64_t base = RawOffset(r);
        // The packets of this buffer: each video packet's payload region.
        regions.clear();
        size_t k = 0;
        // A packet the next one follows: the last one of the buffer, and one
        // that lost bytes, go to the careful reader.
        for (; t.suspectAt < 0 && k + 2 * size <= avail && p[k + sync] == 0x47 && p[k + size + sync] == 0x47;
             k += size) {
            const uint8_t *packet = p + k + sync;
            Region g = {0, 0};
            if (TsPid(packet) != t.pes.pid) {
                // another PID
            } else if (PesTakesPlainPacket(&t.pes, packet)) {
                g = {(uint32_t)(k + sync + 4), (uint32_t)(k + sync + kTsPacket)};
            } else {
                TsPacket pk;
                const uint8_t *data;
                size_t n = TsParsePacket(packet, &pk) ? PesFeed(&t.pes, pk, &data) : 0;
                if (n > 0)
                    g = {(uint32_t)(data - p), (uint32_t)(data - p + n)};
            }
            regions.push_back(g);
        }
        // Start codes in the packets' bytes, each checked against its region.
        size_t next = 0;  // first packet not yet scanned
        // The video bytes of the packets the search passes over count too.
        auto pass = [&](size_t to) {
            for (; next < to; next++)
                ScanPassed(s, regions[next].to - regions[next].from);
        };
        auto scanPacket = [&](size_t i, bool fresh) {
            pass(i);
            const Region &g = regions[i];
            ScanOutcome result = kScanGoOn;
            if (g.to > g.from) {
                result = fresh && !carry ? ScanFresh(s, p + g.from, g.to - g.from, base + g.from)
                                         : ScanSpan(s, p + g.from, g.to - g.from, base + g.from);
                // Open at its end: a picture code's bytes to come, or zero
                // bytes that may begin a start code.
                carry = s->skip || (s->reg & 0xFF) == 0 || (s->reg & 0xFFFFFF) == 0x000001;
            }
            next = i + 1;
            return result;
        };
        // The search reads the byte after its range: it ends one byte
        // before the whole packets do (a code byte there would lie in the
        // next packet anyway).
        size_t limit = regions.empty() ? 0 : regions.size() * size - 1;
        // A payload whose last bytes may begin a start code that the next
        // payload ends is scanned whole, and the next one after it.
        auto open = [&](size_t i) {
            const Region &g = regions[i];
            if (g.to <= g.from)
                return false;
            const uint8_t *end = p + g.to;
            size_t n = g.to - g.from;
            return end[-1] == 0 || (n >= 3 && end[-3] == 0 && end[-2] == 0 && end[-1] == 1);
        };
        size_t nextOpen = 0;
        auto findOpen = [&](size_t from) {
            size_t i = from;
            while (i < regions.size() && !open(i))
                i++;
            return i;
        };
        nextOpen = findOpen(0);
        size_t at = 2;
        size_t found = 0;  // the last search's result, while it lies at or after at
        bool searched = false;
        while (next < regions.size()) {
            if (carry) {
                ScanOutcome result = scanPacket(next, false);
                if (result != kScanGoOn)
                    return result;
                continue;
            }
            if (nextOpen < next)
                nextOpen = findOpen(next);
            size_t from = std::max(at, next * size + 2);
            if (!searched || found < from) {
                found = from < limit ? FindPrefixOneNotSlice(p, from, limit) : limit;
                searched = true;
            }
            size_t j = found;
            size_t i = j < limit ? (j - 2) / size : regions.size();
            if (nextOpen < i) {
                ScanOutcome result = scanPacket(nextOpen, true);
                if (result != kScanGoOn)
                    return result;
                at = std::max(at, next * size + 2);
                continue;
            }
            if (j >= limit)
                break;
            const Region &g = regions[i];
            at = j + 1;
            if (g.to <= g.from || j - 2 < g.from || j + 1 >= g.to)
                continue;  // outside a payload, or its code byte in the next packet
            ScanOutcome result = scanPacket(i, true);
            if (result != kScanGoOn)
                return result;
            at = std::max(at, next * size + 2);
        }
        pass(regions.size());
        RawSkip(r, k);
        if (k + size <= avail) {
            // Out of step: the careful reader finds the next packet.
            const uint8_t *packet;
            int64_t off;
            if (!TransportNextPacket(&t, &packet, &off))
                return t.stopped ? kScanCancelled : kScanFileEnd;
            TsPacket pk;
            const uint8_t *data;
            size_t n = TsParsePacket(packet, &pk) && pk.pid == t.pes.pid ? PesFeed(&t.pes, pk, &data) : 0;
            if (n > 0) {
                ScanOutcome result = carry ? ScanSpan(s, data, n, off + (data - packet)) : ScanFresh(s, data, n, off + (data - packet));
                if (result != kScanGoOn)
                    return result;
                carry = s->skip || (s->reg & 0xFF) == 0 || (s->reg & 0xFFFFFF) == 0x000001;
            }
        }
    }
}

}  // namespace

const ScanFindings &ScanResult() { return findings; }

void SetScanStart(int64_t offset, uint32_t code)
{
    findings.firstOffset = offset;
    findings.firstCode = code;
}

void ForgetScanAudio()
{
    findings.mpegAudio = 0;
    findings.firstMpegAudio = -1;
}

ScanOutcome ScanStartCodes(int32_t enoughPictures)
{
    MpegInfo *info = currentInfo;
    info->picCount = 0;
    info->gopCount = 0;
    info->hasAudio = 0;
    ForgetScanAudio();

    // An elementary stream is read from the byte after its first start code;
    // a system stream from its first pack or packet, through the packet layer.
    int64_t from = systemStream ? findings.firstOffset : findings.firstOffset + 4;
    if (lseek(DecoderInput().fd, from, SEEK_SET) < 0)
        return kScanFileEnd;
    struct stat st;
    ProgressMeter progress(fstat(DecoderInput().fd, &st) == 0 ? (int64_t)st.st_size : 0);
    // Positions in the video stream are file offsets in an elementary
    // stream and count the payload from 0 in the others.
    ScanState s;
    ScanBegin(&s, info, findings.firstCode, findings.firstOffset, !systemStream,
              systemStream ? 0 : findings.firstOffset, systemStream ? 0 : from);
    s.enough = enoughPictures;
    ScanOutcome result;
    if (systemStream && !DecoderInput().transportStream) {
        PacketWalker w(DecoderInput().fd, from, kBlock);
        result = w.Ready() ? ScanSystem(&s, &w, &progress) : kScanNoMemory;
    } else {
        // One thread, blocks that stay in cache between the kernel's copy
        // and the search: this measured faster than a reading thread (which
        // also takes a second processor) and than mapping the file.
        RawReader r;
        if (!RawOpen(&r, DecoderInput().fd, kBlock))
            return kScanNoMemory;
        result = DecoderInput().transportStream ? ScanTransport(&s, &r, &progress) : ScanElementary(&s, &r, &progress);
        RawClose(&r);
    }
    ScanEnd(&s);
    return result;
}

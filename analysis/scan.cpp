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
            ScanFindings &found = s->info->findings;
            found.mpegAudio |= 1u << (u.streamId - kAudioStream0);
            if (found.firstMpegAudio == 0)
                found.firstMpegAudio = u.streamId;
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

// A packet's video bytes end open: a picture code's bytes to come, or zero
// bytes that may begin a start code the next payload ends.
bool EndsOpen(const ScanState *s)
{
    return s->skip || (s->reg & 0xFF) == 0 || (s->reg & 0xFFFFFF) == 0x000001;
}

// The PES payload of the video PID. The search for start codes runs over
// the file's bytes as read, many packets at a time, and a start code counts
// when its four bytes lie in one packet's payload; a packet whose payload
// may go on into the next one's (a start code cut by the packet boundary,
// or bytes a picture code still takes) is scanned with the next one's
// payload. A search per 184-byte payload cost three times the reading.
// Audio is what the program's table lists.
class TransportScan {
public:
    TransportScan(ScanState *s, RawReader *r, ProgressMeter *progress) : s_(s), r_(r), progress_(progress)
    {
        const TransportFormat &format = DecoderInput().transportFormat;
        TransportInit(&t_, r, format.packetSize, format.videoPid, false);
        t_.passing = [](void *meter, int64_t offset) { return static_cast<ProgressMeter *>(meter)->Report(offset); };
        t_.cookie = progress;
        size_ = (size_t)format.packetSize;
        sync_ = size_ - kTsPacket;
    }

    ScanOutcome Run()
    {
        for (const TsElementary &e : DecoderInput().transportStreams)
            if (e.kind != TS_OTHER && e.kind != TS_VIDEO)
                s_->info->hasAudio = 1;
        for (;;) {
            if (RawAvail(r_) < size_ && !RawEnsure(r_, size_))
                return kScanFileEnd;
            if (progress_->Report(RawOffset(r_)))
                return kScanCancelled;
            p_ = RawPtr(r_);
            base_ = RawOffset(r_);
            size_t avail = RawAvail(r_);
            size_t k = MapPackets(avail);
            ScanOutcome result = SearchPackets();
            if (result != kScanGoOn)
                return result;
            PassTo(regions_.size());
            RawSkip(r_, k);
            if (k + size_ <= avail) {
                result = ScanOutOfStep();
                if (result != kScanGoOn)
                    return result;
            }
        }
    }

private:
    struct Region {
        uint32_t from, to;  // payload bytes in the buffer; from == to: none
    };

    // The packets at the buffer's start: each video packet's payload
    // region. A packet the next one follows: the last one of the buffer,
    // and one that lost bytes, go to the careful reader. Returns the bytes
    // they take.
    size_t MapPackets(size_t avail)
    {
        regions_.clear();
        next_ = 0;
        size_t k = 0;
        for (; t_.suspectAt < 0 && k + 2 * size_ <= avail && p_[k + sync_] == 0x47 && p_[k + size_ + sync_] == 0x47;
             k += size_) {
            const uint8_t *packet = p_ + k + sync_;
            Region g = {0, 0};
            if (TsPid(packet) != t_.pes.pid) {
                // another PID
            } else if (PesTakesPlainPacket(&t_.pes, packet)) {
                g = {(uint32_t)(k + sync_ + 4), (uint32_t)(k + sync_ + kTsPacket)};
            } else {
                TsPacket pk;
                const uint8_t *data;
                size_t n = TsParsePacket(packet, &pk) ? PesFeed(&t_.pes, pk, &data) : 0;
                if (n > 0)
                    g = {(uint32_t)(data - p_), (uint32_t)(data - p_ + n)};
            }
            regions_.push_back(g);
        }
        return k;
    }

    // The video bytes of the packets the search passes over count too.
    void PassTo(size_t to)
    {
        for (; next_ < to; next_++)
            ScanPassed(s_, regions_[next_].to - regions_[next_].from);
    }

    ScanOutcome ScanPacket(size_t i, bool fresh)
    {
        PassTo(i);
        const Region &g = regions_[i];
        ScanOutcome result = kScanGoOn;
        if (g.to > g.from) {
            result = fresh && !carry_ ? ScanFresh(s_, p_ + g.from, g.to - g.from, base_ + g.from)
                                      : ScanSpan(s_, p_ + g.from, g.to - g.from, base_ + g.from);
            carry_ = EndsOpen(s_);
        }
        next_ = i + 1;
        return result;
    }

    // A payload whose last bytes may begin a start code that the next
    // payload ends: it is scanned whole, and the next one after it.
    bool Open(size_t i) const
    {
        const Region &g = regions_[i];
        if (g.to <= g.from)
            return false;
        const uint8_t *end = p_ + g.to;
        size_t n = g.to - g.from;
        return end[-1] == 0 || (n >= 3 && end[-3] == 0 && end[-2] == 0 && end[-1] == 1);
    }

    size_t FindOpen(size_t from) const
    {
        size_t i = from;
        while (i < regions_.size() && !Open(i))
            i++;
        return i;
    }

    // Start codes in the mapped packets' bytes, each checked against its
    // region.
    ScanOutcome SearchPackets()
    {
        // The search reads the byte after its range: it ends one byte
        // before the whole packets do (a code byte there would lie in the
        // next packet anyway).
        size_t limit = regions_.empty() ? 0 : regions_.size() * size_ - 1;
        size_t nextOpen = FindOpen(0);
        size_t at = 2;
        size_t found = 0;  // the last search's result, while it lies at or after at
        bool searched = false;
        while (next_ < regions_.size()) {
            if (carry_) {
                ScanOutcome result = ScanPacket(next_, false);
                if (result != kScanGoOn)
                    return result;
                continue;
            }
            if (nextOpen < next_)
                nextOpen = FindOpen(next_);
            size_t from = std::max(at, next_ * size_ + 2);
            if (!searched || found < from) {
                found = from < limit ? FindPrefixOneNotSlice(p_, from, limit) : limit;
                searched = true;
            }
            size_t j = found;
            size_t i = j < limit ? (j - 2) / size_ : regions_.size();
            if (nextOpen < i) {
                ScanOutcome result = ScanPacket(nextOpen, true);
                if (result != kScanGoOn)
                    return result;
                at = std::max(at, next_ * size_ + 2);
                continue;
            }
            if (j >= limit)
                break;
            const Region &g = regions_[i];
            at = j + 1;
            if (g.to <= g.from || j - 2 < g.from || j + 1 >= g.to)
                continue;  // outside a payload, or its code byte in the next packet
            ScanOutcome result = ScanPacket(i, true);
            if (result != kScanGoOn)
                return result;
            at = std::max(at, next_ * size_ + 2);
        }
        return kScanGoOn;
    }

    // Out of step: the careful reader finds the next packet.
    ScanOutcome ScanOutOfStep()
    {
        const uint8_t *packet;
        int64_t off;
        if (!TransportNextPacket(&t_, &packet, &off))
            return t_.stopped ? kScanCancelled : kScanFileEnd;
        TsPacket pk;
        const uint8_t *data;
        size_t n = TsParsePacket(packet, &pk) && pk.pid == t_.pes.pid ? PesFeed(&t_.pes, pk, &data) : 0;
        if (n == 0)
            return kScanGoOn;
        int64_t at = off + (data - packet);
        ScanOutcome result = carry_ ? ScanSpan(s_, data, n, at) : ScanFresh(s_, data, n, at);
        if (result == kScanGoOn)
            carry_ = EndsOpen(s_);
        return result;
    }

    ScanState *s_;
    RawReader *r_;
    ProgressMeter *progress_;
    TransportLayer t_;
    size_t size_, sync_;  // packet size, and where in it the sync byte lies
    std::vector<Region> regions_;
    bool carry_ = false;  // the last video payload goes on into the next
    // The buffer being scanned: its bytes, the file offset of the first,
    // and the first packet not yet scanned.
    const uint8_t *p_ = nullptr;
    int64_t base_ = 0;
    size_t next_ = 0;
};

ScanOutcome ScanTransport(ScanState *s, RawReader *r, ProgressMeter *progress)
{
    return TransportScan(s, r, progress).Run();
}

}  // namespace

ScanOutcome ScanStartCodes(int32_t enoughPictures)
{
    MpegInfo *info = currentInfo;
    info->picCount = 0;
    info->gopCount = 0;
    info->hasAudio = 0;
    ScanFindings &findings = info->findings;  // no audio met yet
    findings.mpegAudio = 0;
    findings.firstMpegAudio = 0;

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

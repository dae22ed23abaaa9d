#include "container/transport.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// The sync byte of each packet lies this far into it (after the time stamp).
int SyncAt(int packetSize) { return packetSize - kTsPacket; }

// The sync byte at most of the first packets from d: 6 of 8 (all of fewer),
// enough to tell a stream from a text that starts with "G" while one
// damaged sync byte or a lost byte among them does not hide the stream.
bool RepeatsAt(const uint8_t *d, size_t n, int packetSize)
{
    size_t packets = n / (size_t)packetSize;
    if (packets < 2)
        return false;
    packets = std::min<size_t>(packets, 8);
    size_t hits = 0;
    for (size_t k = 0; k < packets; k++)
        hits += d[k * (size_t)packetSize + (size_t)SyncAt(packetSize)] == 0x47;
    return packets < 8 ? hits == packets : hits >= 6;
}

// Moves the reader to the next place whose packet of `size` bytes is
// buffered whole and has the sync byte at `sync`; false when the file ends
// first. Damage between packets can be gigabytes of zeros after a failed
// recording: the buffered bytes are searched with memchr, many bytes per
// step, instead of one place at a time.
bool SkipToSyncByte(TransportLayer *t, size_t size, size_t sync)
{
    RawReader *r = t->raw;
    for (;;) {
        if (t->passing && t->passing(t->cookie, RawOffset(r))) {
            t->stopped = true;
            return false;
        }
        if (!RawEnsure(r, size))
            return false;
        const uint8_t *p = RawPtr(r);
        size_t places = RawAvail(r) - size + 1;  // places whose packet is buffered whole
        if (const void *hit = memchr(p + sync, 0x47, places)) {
            RawSkip(r, (size_t)(static_cast<const uint8_t *>(hit) - (p + sync)));
            return true;
        }
        RawSkip(r, places);
    }
}

}  // namespace

int TransportDetect(const uint8_t *d, size_t n)
{
    if (RepeatsAt(d, n, kTsPacket))
        return kTsPacket;
    if (RepeatsAt(d, n, kTsPacketStamped))
        return kTsPacketStamped;
    return 0;
}

namespace {

// The sync byte of the first packet of a run of at least two before the
// sync byte at found, on a grid of its own that ends less than two packets
// before found: a byte lost or added there moved the later packets off it.
// found when there is none.
size_t EarlierRun(const uint8_t *d, size_t found, size_t size, size_t sync)
{
    for (const uint8_t *s = d + sync; s + size < d + found;) {
        s = (const uint8_t *)memchr(s, 0x47, (size_t)(d + found - size - s));
        if (!s)
            break;
        size_t at = (size_t)(s - d), last = at, packets = 1;
        while (last + size < found && d[last + size] == 0x47) {
            last += size;
            packets++;
        }
        if (packets >= 2 && found - last < 2 * size)
            return at;
        s++;
    }
    return found;
}

}  // namespace

int TransportFind(const uint8_t *d, size_t n, int64_t *first)
{
    for (const uint8_t *s = d; (s = (const uint8_t *)memchr(s, 0x47, (size_t)(d + n - s))) != nullptr; s++) {
        size_t at = (size_t)(s - d);
        for (int size : {kTsPacket, kTsPacketStamped}) {
            size_t sync = (size_t)SyncAt(size);
            size_t start = at - sync;
            if (at < sync || !RepeatsAt(d + start, n - start, size))
                continue;
            // The packets before a lost byte are the stream's too (and may
            // hold its first picture).
            *first = (int64_t)(EarlierRun(d, at, (size_t)size, sync) - sync);
            return size;
        }
    }
    return 0;
}

bool TsParsePacket(const uint8_t *p, TsPacket *out)
{
    if (p[0] != 0x47)
        return false;
    out->error = (p[1] & 0x80) != 0;
    out->unitStart = (p[1] & 0x40) != 0;
    out->pid = TsPid(p);
    out->counter = p[3] & 0x0F;
    out->discontinuity = false;
    int control = (p[3] >> 4) & 3;
    size_t at = 4;
    if (control & 2) {
        size_t length = p[4];
        if (5 + length > (size_t)kTsPacket)
            return false;
        if (length > 0)
            out->discontinuity = (p[5] & 0x80) != 0;
        at = 5 + length;
    }
    out->payload = p + at;
    out->payloadSize = (control & 1) ? (size_t)kTsPacket - at : 0;
    return true;
}

// ---- program tables -------------------------------------------------------

const std::vector<uint8_t> *TsSectionFeed(TsSectionReader *r, const TsPacket &pk)
{
    if (pk.error || pk.payloadSize == 0)
        return nullptr;
    bool inStep = r->counter >= 0 && pk.counter == ((r->counter + 1) & 15);
    r->counter = pk.counter;
    const uint8_t *p = pk.payload;
    size_t n = pk.payloadSize;
    if (pk.unitStart) {
        // A section that was still incomplete is dropped; tables repeat.
        size_t pointer = p[0];
        if (1 + pointer > n) {
            r->collecting = false;
            return nullptr;
        }
        r->data.assign(p + 1 + pointer, p + n);
        r->collecting = true;
    } else if (r->collecting && inStep) {
        r->data.insert(r->data.end(), p, p + n);
    } else {
        r->collecting = false;
        return nullptr;
    }
    if (r->data.size() >= 3) {
        size_t total = 3 + (ReadBigEndian(r->data.data() + 1, 2) & 0xFFF);
        if (r->data.size() >= total) {
            r->data.resize(total);
            r->collecting = false;
            return &r->data;
        }
        if (total > 4096)
            r->collecting = false;
    }
    return nullptr;
}

std::vector<int> TsParsePatPrograms(const std::vector<uint8_t> &s)
{
    std::vector<int> pids;
    if (s.size() < 12 || s[0] != 0x00)
        return pids;
    size_t end = s.size() - 4;  // the CRC
    for (size_t i = 8; i + 4 <= end; i += 4)
        if (ReadBigEndian(&s[i], 2) != 0)  // 0 names the network information PID
            pids.push_back((int)(ReadBigEndian(&s[i + 2], 2) & 0x1FFF));
    return pids;
}

int TsParsePat(const std::vector<uint8_t> &s)
{
    std::vector<int> pids = TsParsePatPrograms(s);
    return pids.empty() ? -1 : pids.front();
}

const char *TsOtherVideoCodec(int streamType)
{
    switch (streamType) {
    case 0x10: return "MPEG-4 Visual";
    case 0x1B:
    case 0x1F:
    case 0x20: return "H.264";
    case 0x24:
    case 0x25: return "HEVC";
    case 0x33: return "H.266";
    case 0x42: return "AVS";
    case 0xD1: return "Dirac";
    case 0xEA: return "VC-1";
    default: return nullptr;
    }
}

namespace {

TsStreamKind Classify(int type, const uint8_t *desc, size_t n)
{
    switch (type) {
    case 0x01:
    case 0x02:
        return TS_VIDEO;
    case 0x03:
    case 0x04:
        return TS_MPEG_AUDIO;
    case 0x0F:
    case 0x11:
        return TS_AAC;
    case 0x81:
        return TS_AC3;
    case 0x06:
        // Private data: the descriptors say what it is.
        for (size_t i = 0; i + 2 <= n; i += 2 + desc[i + 1]) {
            if (desc[i] == 0x6A)
                return TS_AC3;
            if (desc[i] == 0x7B)
                return TS_DTS;
            if (desc[i] == 0x05 && desc[i + 1] >= 4 && i + 6 <= n && !memcmp(desc + i + 2, "AC-3", 4))
                return TS_AC3;
        }
        return TS_OTHER;
    default:
        return TS_OTHER;
    }
}

// Blu-ray's audio stream types, read where the program says "HDMV".
TsStreamKind HdmvKind(int type, TsStreamKind kind)
{
    switch (type) {
    case 0x82:
    case 0x85:  // DTS-HD: its core as DTS
    case 0x86:
        return TS_DTS;
    case 0x80: return TS_BD_LPCM;
    case 0x83: return TS_TRUEHD;
    case 0x84: return TS_EAC3;
    default: return kind;
    }
}

}  // namespace

bool TsParsePmt(const std::vector<uint8_t> &s, std::vector<TsElementary> *streams)
{
    if (s.size() < 16 || s[0] != 0x02)
        return false;
    size_t end = s.size() - 4;
    size_t info = ReadBigEndian(&s[10], 2) & 0xFFF;
    size_t i = 12 + info;
    streams->clear();
    // A registration descriptor "HDMV" (Blu-ray): its own audio stream types.
    bool hdmv = false;
    for (size_t d = 12; d + 2 <= std::min(i, end); d += 2 + s[d + 1])
        hdmv |= s[d] == 0x05 && s[d + 1] >= 4 && d + 6 <= std::min(i, end) && !memcmp(&s[d + 2], "HDMV", 4);
    while (i + 5 <= end) {
        int type = s[i];
        int pid = (int)(ReadBigEndian(&s[i + 1], 2) & 0x1FFF);
        size_t length = ReadBigEndian(&s[i + 3], 2) & 0xFFF;
        if (i + 5 + length > end)
            return false;
        TsStreamKind kind = Classify(type, &s[i + 5], length);
        if (hdmv)
            kind = HdmvKind(type, kind);
        streams->push_back({pid, type, kind});
        i += 5 + length;
    }
    return true;
}

// ---- PES reassembly -------------------------------------------------------

void PesBegin(PesAssembler *a, int pid, bool synced)
{
    a->pid = pid;
    a->counter = -1;
    a->synced = synced;
    a->headerHave = 0;
    a->headerNeed = 0;
    a->remaining = UINT64_MAX;
    a->lastSize = 0;
    a->losses = 0;
}

namespace {

void LoseSync(PesAssembler *a)
{
    if (a->synced)
        a->losses++;
    a->synced = false;
}

}  // namespace

size_t PesFeed(PesAssembler *a, const TsPacket &pk, const uint8_t **data)
{
    if (pk.pid != a->pid)
        return 0;
    if (a->counter == kCounterBytesLost) {
        LoseSync(a);
        a->counter = -1;
    }
    if (pk.error) {  // damaged: nothing of it can be trusted
        LoseSync(a);
        a->counter = -1;
        return 0;
    }
    if (pk.payloadSize == 0)
        return 0;  // the counter advances only with payload
    if (a->counter >= 0 && !pk.discontinuity) {
        // The same counter again: a duplicate when it brings the same
        // payload (or the last one was not kept, after a packet in step);
        // other bytes mean the counters do not count, and it is taken.
        if (pk.counter == a->counter &&
            (a->lastSize == 0 || (a->lastSize == pk.payloadSize && memcmp(a->last, pk.payload, pk.payloadSize) == 0)))
            return 0;
        if (pk.counter != a->counter && pk.counter != ((a->counter + 1) & 15))
            LoseSync(a);  // a packet was lost
    }
    a->counter = pk.counter;
    a->lastSize = std::min(pk.payloadSize, sizeof a->last);
    // A whole packet's payload, the usual case, by a copy of known size
    // (a few vector moves, not a string move).
    if (a->lastSize == sizeof a->last)
        memcpy(a->last, pk.payload, sizeof a->last);
    else
        memcpy(a->last, pk.payload, a->lastSize);
    const uint8_t *p = pk.payload;
    size_t n = pk.payloadSize;
    if (pk.unitStart) {
        a->synced = true;
        a->headerHave = 0;
        a->headerNeed = 0;
        a->remaining = UINT64_MAX;
    } else if (!a->synced) {
        return 0;
    } else if (a->headerHave == 0 && a->headerNeed == 0) {
        size_t k = (size_t)std::min<uint64_t>(n, a->remaining);
        if (a->remaining != UINT64_MAX)
            a->remaining -= k;
        *data = p;
        return k;
    }
    // Gathering a PES header, which may go on into the following packets.
    size_t used = 0;
    while (a->headerNeed == 0 || a->headerHave < a->headerNeed) {
        if (used == n)
            return 0;
        a->header[a->headerHave++] = p[used++];
        if (a->headerHave == 9) {
            const uint8_t *h = a->header;
            if (h[0] != 0 || h[1] != 0 || h[2] != 1 || (h[6] & 0xC0) != 0x80) {
                LoseSync(a);  // not a PES header we can read
                a->headerHave = 0;
                return 0;
            }
            a->headerNeed = 9 + (size_t)h[8];
            uint32_t length = ReadBigEndian(h + 4, 2);
            if (length == 0) {
                a->remaining = UINT64_MAX;  // unbounded, as video in transport streams often is
            } else if (length < 3 + (uint32_t)h[8]) {
                LoseSync(a);
                a->headerHave = a->headerNeed = 0;
                return 0;
            } else {
                a->remaining = length - 3 - (uint32_t)h[8];
            }
        }
    }
    a->headerHave = a->headerNeed = 0;
    size_t k = (size_t)std::min<uint64_t>(n - used, a->remaining);
    if (a->remaining != UINT64_MAX)
        a->remaining -= k;
    *data = p + used;
    return k;
}

// ---- reading one PID from a file -----------------------------------------

void TransportInit(TransportLayer *t, RawReader *raw, int packetSize, int pid, bool synced)
{
    t->raw = raw;
    t->packetSize = packetSize;
    t->ended = false;
    t->passing = nullptr;
    t->cookie = nullptr;
    t->stopped = false;
    t->suspectAt = -1;
    t->suspectPid = -1;
    PesBegin(&t->pes, pid, synced);
}

bool TransportNextPacket(TransportLayer *t, const uint8_t **packet, int64_t *offset)
{
    RawReader *r = t->raw;
    size_t size = (size_t)t->packetSize;
    size_t sync = (size_t)SyncAt(t->packetSize);
    for (;;) {
        if (t->ended || !RawEnsure(r, size)) {
            t->ended = true;
            return false;
        }
        const uint8_t *p = RawPtr(r);
        if (t->suspectAt < 0 && p[sync] == 0x47) {
            bool second = RawEnsure(r, 2 * size);
            p = RawPtr(r);
            *packet = p + sync;
            *offset = RawOffset(r) + (int64_t)sync;
            if (!second || p[sync + size] == 0x47) {
                RawSkip(r, size);
                return true;
            }
            // No packet follows. A byte lost inside this one puts the next
            // sync byte before its end, where a search from its end would
            // never look: the search starts at its second byte.
            t->suspectAt = RawOffset(r);
            t->suspectPid = TsPid(p + sync);
            RawSkip(r, 1);
            return true;
        }
        // Out of step: the next place where the sync byte repeats a packet
        // later (or stands in the file's last packet) is a packet start.
        for (bool first = t->suspectAt >= 0;; first = false) {
            if (!first)
                RawSkip(r, 1);
            if (!SkipToSyncByte(t, size, sync)) {
                t->ended = true;
                t->suspectAt = -1;
                return false;
            }
            bool second = RawEnsure(r, 2 * size);
            p = RawPtr(r);
            if (!second || p[sync + size] == 0x47)
                break;
        }
        // Found before the packet given last ended: that one lost bytes.
        if (t->suspectAt >= 0 && RawOffset(r) < t->suspectAt + (int64_t)size && t->suspectPid == t->pes.pid)
            t->pes.counter = kCounterBytesLost;
        t->suspectAt = -1;
    }
}

size_t TransportNextPayload(TransportLayer *t, const uint8_t **data, int64_t *offset)
{
    RawReader *r = t->raw;
    size_t size = (size_t)t->packetSize;
    size_t sync = (size_t)SyncAt(t->packetSize);
    while (!t->ended) {
        // The packets in the buffer are walked in place: a call per packet
        // of the file costs more than reading it.
        const uint8_t *p = RawPtr(r);
        size_t avail = RawAvail(r);
        size_t k = 0;
        // A packet the next one follows: the last one of the buffer, and one
        // that lost bytes, go to the careful reader.
        while (t->suspectAt < 0 && k + 2 * size <= avail && p[k + sync] == 0x47 && p[k + size + sync] == 0x47) {
            const uint8_t *packet = p + k + sync;
            k += size;
            if (TsPid(packet) != t->pes.pid)
                continue;
            if (PesTakesPlainPacket(&t->pes, packet)) {
                *data = packet + 4;
                *offset = RawOffset(r) + (*data - p);
                RawSkip(r, k);
                return kTsPacket - 4;
            }
            TsPacket pk;
            if (!TsParsePacket(packet, &pk))
                continue;
            size_t n = PesFeed(&t->pes, pk, data);
            if (n > 0) {
                *offset = RawOffset(r) + (*data - p);
                RawSkip(r, k);
                return n;
            }
        }
        RawSkip(r, k);
        if (k + size <= avail) {
            // Out of step: the careful reader finds the next packet.
            const uint8_t *packet;
            int64_t at;
            if (!TransportNextPacket(t, &packet, &at))
                break;
            TsPacket pk;
            if (!TsParsePacket(packet, &pk) || pk.pid != t->pes.pid)
                continue;
            size_t n = PesFeed(&t->pes, pk, data);
            if (n > 0) {
                *offset = at + (*data - packet);
                return n;
            }
        } else if (!RawEnsure(r, size)) {
            t->ended = true;
        }
    }
    return 0;
}

int64_t TransportPacketStart(int fd, const TransportFormat &format, int64_t offset)
{
    int64_t first = format.firstPacket;
    int64_t size = format.packetSize;
    if (size <= 0 || offset <= first)
        return first;
    int64_t grid = first + (offset - first) / size * size;
    // Bytes lost or added earlier in the file move the packets off the
    // grid: then the packet holding offset is the one whose sync byte, and
    // the next packet's, stand where they should.
    uint8_t window[2 * kTsPacketStamped + kTsPacketStamped];
    int64_t from = std::max(first, offset - size + 1);
    ssize_t got = fd >= 0 ? pread(fd, window, (size_t)(3 * size), from) : -1;
    if (got <= 0)
        return grid;
    int sync = SyncAt((int)size);
    auto holds = [&](int64_t p) {
        int64_t at = p - from + sync;
        return at >= 0 && at < got && window[at] == 0x47 && (at + size >= got || window[at + size] == 0x47);
    };
    if (holds(grid))
        return grid;
    for (int64_t p = offset; p >= from; p--)
        if (holds(p))
            return p;
    return grid;
}

bool TransportReadPrograms(int fd, int packetSize, int64_t firstPacket, std::vector<TsElementary> *streams)
{
    RawReader r;
    if (lseek(fd, firstPacket, SEEK_SET) < 0 || !RawOpen(&r, fd, 256 * 1024))
        return false;
    TransportLayer t;
    TransportInit(&t, &r, packetSize, -1, false);
    TsSectionReader pat;
    // Each program of the PAT, in its order: its PMT once read.
    struct Program {
        int pmtPid;
        TsSectionReader reader;
        bool read;
        std::vector<TsElementary> streams;
    };
    std::vector<Program> programs;
    auto hasVideo = [](const Program &p) {
        for (const TsElementary &e : p.streams)
            if (e.kind == TS_VIDEO)
                return true;
        return false;
    };
    // The first program with MPEG video, once every program before it is
    // read; else the first program, once every program is.
    auto chosen = [&]() -> const Program * {
        for (const Program &p : programs) {
            if (!p.read)
                return nullptr;
            if (hasVideo(p))
                return &p;
        }
        return programs.empty() ? nullptr : &programs.front();
    };
    // Tables repeat several times a second; a file whose first megabytes
    // hold none is not one we can read.
    const int64_t limit = firstPacket + (32 << 20);
    const uint8_t *packet;
    int64_t at;
    while (!chosen() && TransportNextPacket(&t, &packet, &at) && at < limit) {
        TsPacket pk;
        if (!TsParsePacket(packet, &pk))
            continue;
        if (pk.pid == kTsPatPid) {
            if (const std::vector<uint8_t> *s = TsSectionFeed(&pat, pk)) {
                std::vector<int> pids = TsParsePatPrograms(*s);
                bool same = pids.size() == programs.size();
                for (size_t i = 0; same && i < pids.size(); i++)
                    same = pids[i] == programs[i].pmtPid;
                if (!same) {
                    programs.clear();
                    for (int pid : pids)
                        programs.push_back({pid, TsSectionReader(), false, {}});
                }
            }
            continue;
        }
        for (Program &p : programs)
            if (!p.read && pk.pid == p.pmtPid)
                if (const std::vector<uint8_t> *s = TsSectionFeed(&p.reader, pk))
                    p.read = TsParsePmt(*s, &p.streams);
    }
    RawClose(&r);
    // At the limit or the end: the first program read with video, or the
    // first one read.
    const Program *pick = chosen();
    for (size_t i = 0; !pick && i < programs.size(); i++)
        if (programs[i].read && hasVideo(programs[i]))
            pick = &programs[i];
    for (size_t i = 0; !pick && i < programs.size(); i++)
        if (programs[i].read)
            pick = &programs[i];
    if (!pick)
        return false;
    *streams = pick->streams;
    // Private data the PMT does not describe (FFmpeg's .m2ts muxer writes
    // MPEG audio so): the PES stream id of its first packet says what it is.
    std::vector<int> open;
    for (const TsElementary &e : *streams)
        if (e.streamType == 0x06 && e.kind == TS_OTHER)
            open.push_back(e.pid);
    if (!open.empty() && lseek(fd, firstPacket, SEEK_SET) >= 0 && RawOpen(&r, fd, 256 * 1024)) {
        TransportInit(&t, &r, packetSize, -1, false);
        const int64_t near = firstPacket + (8 << 20);
        while (!open.empty() && TransportNextPacket(&t, &packet, &at) && at < near) {
            TsPacket pk;
            auto it = std::find(open.begin(), open.end(), TsParsePacket(packet, &pk) ? pk.pid : -1);
            if (it == open.end() || !pk.unitStart || pk.payloadSize < 4)
                continue;
            const uint8_t *p = pk.payload;
            if (p[0] != 0 || p[1] != 0 || p[2] != 1)
                continue;
            for (TsElementary &e : *streams)
                if (e.pid == *it && p[3] >= 0xC0 && p[3] <= 0xDF)
                    e.kind = TS_MPEG_AUDIO;
            open.erase(it);
        }
        RawClose(&r);
    }
    return true;
}

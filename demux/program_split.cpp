// One pass over a program or transport stream hands each packet's payload
// to the stream it belongs to: the listing describes each stream at its
// first payload, the split opens its output there and writes them all.

#include "demux/program_split.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/mpeg_info.h"
#include "base/progress.h"
#include "container/packet_header.h"
#include "container/packet_walker.h"
#include "container/raw_reader.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "demux/demux.h"
#include "output/safe_output.h"

namespace {

const char kNoFile[] = "no file available";
const char kReadError[] = "read error in the source file";
const char kNoMemory[] = "not enough memory to split the file";
const char kLpcmSize[] = "LPCM audio of 20 or 24 bits is not split";
const char kLpcmReserved[] = "LPCM audio with a reserved sample size code is not split";
const char kLpcmLayout[] = "Blu-ray LPCM audio other than stereo is not split";

constexpr size_t kBlock = 1u << 20;
constexpr size_t kPids = 1u << 13;  // a transport packet's PID has 13 bits

// A payload of stream key; start: it begins a PES packet's payload. False
// stops the walk.
using PayloadSink = std::function<bool(int key, const uint8_t *data, size_t n, bool start)>;

// Program stream: the payload of each video and audio packet; a malformed
// packet is passed over to the next start code.
bool WalkProgram(PacketWalker *w, ProgressMeter *progress, const PayloadSink &sink)
{
    w->Want(kVideoStream0);
    w->Want(kPrivateStream1);
    for (int id = kAudioStream0; id <= kLastAudioStream; id++)
        w->Want(id);
    for (;;) {
        const WalkedUnit &u = w->Next();
        if (progress->Report(w->Offset()))
            return false;
        if (u.item == WalkItem::end)
            return true;
        if (u.item == WalkItem::eof)
            return !w->ReadFailed();
        if (u.item != WalkItem::packet || !u.payload) {
            if (u.item == WalkItem::packet && u.header != HeaderResult::ok && u.truncated && u.streamId >= 0)
                return !w->ReadFailed();  // cut off by the end of the file
            continue;
        }
        const uint8_t *p = u.payload;
        size_t n = u.payloadSize;
        int key = u.streamId;
        if (key == kPrivateStream1) {
            // Private stream 1: a sub-stream id and its own small header.
            int sub = u.subStreamId;
            size_t skip = sub >= 0xA0 && sub <= 0xA7 ? 7 : 4;
            if (!IsAudioPacket(key, sub) || n < skip)
                continue;
            key = 0xBD00 | sub;
            // The LPCM header stays in front of the samples for the sink.
            if (sub >= 0xA0) {
                p += 1;
                n -= 1;
            } else {
                p += skip;
                n -= skip;
            }
        }
        if (!sink(key, p, n, true))
            return false;
    }
}

// Transport stream: the PES payload of each listed PID.
bool WalkTransport(RawReader *r, const std::vector<int> &pids, ProgressMeter *progress, const PayloadSink &sink)
{
    TransportLayer t;
    TransportInit(&t, r, DecoderInput().transportFormat.packetSize, -1, false);
    t.passing = [](void *cookie, int64_t offset) { return static_cast<ProgressMeter *>(cookie)->Report(offset); };
    t.cookie = progress;
    // Each listed PID's assembler, found by a table of every PID: a look-up
    // per packet, five million a gigabyte.
    std::vector<PesAssembler> pes(pids.size());
    std::vector<int> slot(kPids, -1);
    std::vector<char> starting(pids.size(), 0);  // a PES packet began, none of its payload given yet
    for (size_t i = 0; i < pids.size(); i++) {
        PesBegin(&pes[i], pids[i], false);
        slot[(size_t)pids[i] % kPids] = (int)i;
    }
    const size_t size = (size_t)t.packetSize, sync = size - kTsPacket;
    // The payload of a packet of a listed PID to the sink; false stops.
    auto take = [&](const uint8_t *packet) {
        int at = slot[(size_t)TsPid(packet) % kPids];
        if (at < 0)
            return true;
        PesAssembler *a = &pes[(size_t)at];
        const uint8_t *data;
        size_t n;
        if (PesTakesPlainPacket(a, packet)) {
            // What PesFeed keeps of such a packet, for a duplicate after it.
            memcpy(a->last, packet + 4, sizeof a->last);
            a->lastSize = sizeof a->last;
            data = packet + 4;
            n = sizeof a->last;
        } else {
            TsPacket pk;
            if (!TsParsePacket(packet, &pk))
                return true;
            if (pk.unitStart)
                starting[(size_t)at] = 1;
            n = PesFeed(a, pk, &data);
        }
        if (n == 0)
            return true;
        bool start = starting[(size_t)at];
        starting[(size_t)at] = 0;
        return sink(a->pid, data, n, start);
    };
    for (;;) {
        // The packets in the buffer that the next one follows are walked in
        // place, as TransportNextPacket would give them: a call per packet
        // costs more than reading it. The rest (a buffer's last packet, a
        // lost step) goes the careful way.
        const uint8_t *p = RawPtr(r);
        size_t avail = RawAvail(r), k = 0;
        bool going = true;
        while (t.suspectAt < 0 && k + 2 * size <= avail && p[k + sync] == 0x47 && p[k + size + sync] == 0x47) {
            const uint8_t *packet = p + k + sync;
            k += size;
            if (progress->Report(RawOffset(r) + (int64_t)(packet - p)) || !take(packet)) {
                going = false;
                break;
            }
        }
        RawSkip(r, k);
        if (!going)
            return false;
        const uint8_t *packet;
        int64_t at;
        if (!TransportNextPacket(&t, &packet, &at))
            break;
        if (progress->Report(at) || !take(packet))
            return false;
    }
    return !t.stopped && r->state >= 0;
}

std::string Hex(int v)
{
    char text[16];
    snprintf(text, sizeof text, "%x", v);
    return text;
}

std::string VideoExtension() { return decoderCore.stream.mpeg2 ? "m2v" : "m1v"; }

// Layer I and II frames go to .mp2, Layer III to .mp3: the layer of the
// first frame header in the stream's first payload.
std::string MpegAudioExtension(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i + 1 < n; i++)
        if (p[i] == 0xFF && (p[i + 1] & 0xE0) == 0xE0) {
            int layer = (p[i + 1] >> 1) & 3;
            if (layer != 0)
                return layer == 1 ? "mp3" : "mp2";
        }
    return "mp2";
}

// LPCM header (after the sub-stream id): frames, pointer (2), emphasis and
// frame number, then sample size (2 bits), rate (2 bits), channels - 1.
void ReadLpcmHeader(SplitStream *s, const uint8_t *p, size_t n)
{
    if (n < 6)
        return;
    static const int bits[4] = {16, 20, 24, 0};
    static const int rates[4] = {48000, 96000, 44100, 32000};
    s->bits = bits[p[4] >> 6];
    s->rate = rates[(p[4] >> 4) & 3];
    s->channels = (p[4] & 7) + 1;
}

// Blu-ray LPCM header (at the start of each PES payload): payload size (2),
// channel assignment (4 bits) and rate (4 bits), sample size (2 bits).
// Only stereo is read: mono is stored padded to two channels and the other
// layouts in an order a WAV file does not have.
void ReadBdLpcmHeader(SplitStream *s, const uint8_t *p, size_t n)
{
    s->header = 4;
    if (n < 4)
        return;
    static const int bits[4] = {0, 16, 20, 24};
    s->bits = bits[p[3] >> 6];
    int rate = p[2] & 15;
    s->rate = rate == 1 ? 48000 : rate == 4 ? 96000 : rate == 5 ? 192000 : 0;
    s->channels = (p[2] >> 4) == 3 ? 2 : 0;
}

void NameStreams(std::vector<SplitStream> *streams)
{
    for (SplitStream &s : *streams)
        s.path = s.kind == SplitKind::video ? OutputPathWithSuffix(currentInfo->path, s.ext)
                                            : OutputPathWithSuffix(currentInfo->path, s.id + "." + s.ext);
}

// A stream met for the first time: its kind and extension.
bool Describe(int key, const uint8_t *p, size_t n, SplitStream *s)
{
    s->key = key;
    if (DecoderInput().transportStream) {
        s->id = Hex(key);
        if (key == DecoderInput().transportFormat.videoPid) {
            s->kind = SplitKind::video;
            s->ext = VideoExtension();
            return true;
        }
        for (const TsElementary &e : DecoderInput().transportStreams) {
            if (e.pid != key)
                continue;
            switch (e.kind) {
            case TS_MPEG_AUDIO: s->kind = SplitKind::mpegAudio; s->ext = MpegAudioExtension(p, n); return true;
            case TS_AC3: s->kind = SplitKind::ac3; s->ext = "ac3"; return true;
            case TS_DTS: s->kind = SplitKind::dts; s->ext = "dts"; return true;
            case TS_AAC: s->kind = SplitKind::aac; s->ext = "aac"; return true;
            case TS_EAC3: s->kind = SplitKind::eac3; s->ext = "eac3"; return true;
            case TS_TRUEHD: s->kind = SplitKind::truehd; s->ext = "thd"; return true;
            case TS_BD_LPCM: s->kind = SplitKind::lpcm; s->ext = "wav"; ReadBdLpcmHeader(s, p, n); return true;
            default: return false;
            }
        }
        return false;
    }
    if (key == kVideoStream0) {
        s->kind = SplitKind::video;
        s->id = "e0";
        s->ext = VideoExtension();
        return true;
    }
    if (key < 0x100) {
        s->kind = SplitKind::mpegAudio;
        s->id = Hex(key);
        s->ext = MpegAudioExtension(p, n);
        return true;
    }
    int sub = key & 0xFF;
    s->id = Hex(sub);
    if (sub <= 0x87) {
        s->kind = SplitKind::ac3;
        s->ext = "ac3";
    } else if (sub <= 0x8F) {
        s->kind = SplitKind::dts;
        s->ext = "dts";
    } else {
        s->kind = SplitKind::lpcm;
        s->ext = "wav";
        ReadLpcmHeader(s, p, n);
    }
    return true;
}

std::vector<int> TransportPids()
{
    std::vector<int> pids;
    for (const TsElementary &e : DecoderInput().transportStreams)
        if (e.pid == DecoderInput().transportFormat.videoPid || (e.kind != TS_OTHER && e.kind != TS_VIDEO))
            pids.push_back(e.pid);
    return pids;
}

// Called before the reader's block moves: the payloads written in place
// from it go out first.
using BlockSettle = std::function<void()>;

void SettleBlock(void *settle) { (*static_cast<const BlockSettle *>(settle))(); }

// The file from its first packet, through a reader of large blocks. settle
// (when given) is called before the block's bytes move and at the end.
const char *Walk(const PayloadSink &sink, const BlockSettle &settle = nullptr)
{
    const int fd = DecoderInput().fd;
    const bool transport = DecoderInput().transportStream;
    int64_t from = transport ? DecoderInput().transportFormat.firstPacket : currentInfo->findings.firstOffset;
    if (fd < 0 || lseek(fd, from, SEEK_SET) < 0)
        return kReadError;
    struct stat st;
    ProgressMeter progress(fstat(fd, &st) == 0 ? (int64_t)st.st_size : 0);
    bool ok, readFailed;
    if (transport) {
        RawReader r;
        if (!RawOpen(&r, fd, kBlock))
            return kNoMemory;
        if (settle) {
            r.moving = SettleBlock;
            r.movingCookie = const_cast<BlockSettle *>(&settle);
        }
        ok = WalkTransport(&r, TransportPids(), &progress, sink);
        readFailed = r.state < 0;
        if (settle)
            settle();
        RawClose(&r);
    } else {
        PacketWalker w(fd, from, kBlock);
        if (!w.Ready())
            return kNoMemory;
        if (settle)
            w.OnBlockMove(SettleBlock, const_cast<BlockSettle *>(&settle));
        ok = WalkProgram(&w, &progress, sink);
        readFailed = w.ReadFailed();
        if (settle)
            settle();
    }
    // The end of a whole walk is reported too: the progress reaches 100 %.
    if (ok && !readFailed && !progress.Stopped())
        progress.Finish();
    if (progress.Stopped())
        return kDemuxCancelled;
    if (readFailed)
        return kReadError;
    return ok ? nullptr : "";
}

// The 44-byte header of a PCM WAV file holding dataBytes of samples.
void WavHeader(uint8_t h[44], const SplitStream &s, uint32_t dataBytes)
{
    auto le32 = [](uint8_t *p, uint32_t v) {
        for (int i = 0; i < 4; i++)
            p[i] = (uint8_t)(v >> (8 * i));
    };
    auto le16 = [](uint8_t *p, uint32_t v) {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
    };
    uint32_t block = (uint32_t)(s.channels * s.bits / 8);
    memcpy(h, "RIFF", 4);
    le32(h + 4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    le32(h + 16, 16);
    le16(h + 20, 1);  // PCM
    le16(h + 22, (uint32_t)s.channels);
    le32(h + 24, (uint32_t)s.rate);
    le32(h + 28, (uint32_t)s.rate * block);
    le16(h + 32, block);
    le16(h + 34, (uint32_t)s.bits);
    memcpy(h + 36, "data", 4);
    le32(h + 40, dataBytes);
}

struct Output {
    SplitStream stream;
    SafeOutput out;
    uint64_t dataBytes = 0;
    int pendingByte = -1;  // LPCM: the first byte of a sample cut by a packet
    std::vector<uint8_t> swapped;
};

bool WriteLpcm(Output *o, const uint8_t *p, size_t n, bool start)
{
    // The LPCM header at the start of a packet's payload (DVD: 6 bytes
    // after the sub-stream id; Blu-ray: 4) precedes big-endian 16-bit
    // samples; WAV wants them little-endian.
    if (start) {
        size_t header = (size_t)o->stream.header;
        if (n < header)
            return true;
        p += header;
        n -= header;
    }
    o->swapped.clear();
    size_t i = 0;
    if (o->pendingByte >= 0 && n > 0) {
        o->swapped.push_back(p[0]);
        o->swapped.push_back((uint8_t)o->pendingByte);
        o->pendingByte = -1;
        i = 1;
    }
    for (; i + 1 < n; i += 2) {
        o->swapped.push_back(p[i + 1]);
        o->swapped.push_back(p[i]);
    }
    if (i < n)
        o->pendingByte = p[i];
    o->dataBytes += o->swapped.size();
    return OutputWrite(&o->out, o->swapped.data(), o->swapped.size());
}

}  // namespace

bool IsProgramOrTransportStream()
{
    if (DecoderInput().transportStream)
        return true;
    if (!systemStream || DecoderInput().fd < 0)
        return false;
    uint8_t b[14];
    if (pread(DecoderInput().fd, b, sizeof b, currentInfo->findings.firstOffset) != (ssize_t)sizeof b)
        return false;
    if (b[3] == kPackStartCode)
        return (b[4] & 0xC0) == 0x40;  // the MPEG-2 pack header
    return (b[6] & 0xC0) == 0x80;  // a first packet with an MPEG-2 PES header
}

const char *ListSplitStreams(std::vector<SplitStream> *streams)
{
    if (!currentInfo)
        return kNoFile;
    streams->clear();
    std::map<int, bool> known;
    const char *error = Walk([&](int key, const uint8_t *p, size_t n, bool) {
        if (known.count(key))
            return true;
        SplitStream s;
        if ((known[key] = Describe(key, p, n, &s)))
            streams->push_back(s);
        return true;
    });
    NameStreams(streams);
    return error && *error ? error : nullptr;
}

DemuxResult CheckSplitStreams(const std::vector<SplitStream> &streams)
{
    std::vector<std::string> names;
    for (const SplitStream &s : streams) {
        if (s.kind == SplitKind::lpcm && s.bits != 16)
            return s.bits ? kLpcmSize : kLpcmReserved;
        if (s.kind == SplitKind::lpcm && (!s.channels || !s.rate))
            return kLpcmLayout;
        names.push_back(s.path);
    }
    // Every name is checked before the first byte is written.
    size_t refused = 0;
    int error = 0;
    OutputStatus check = CheckOutputTargets(names, DecoderInput().fd, &refused, &error);
    if (check != OutputStatus::ok)
        return OutputFailureText(names[refused], check, error);
    return nullptr;
}

DemuxResult SplitProgramStreams()
{
    if (!currentInfo)
        return kNoFile;
    // One pass: each stream's output opens at its first payload, under a
    // temporary name until all of them are committed together.
    std::vector<SplitStream> streams;
    std::map<int, Output> outputs;
    std::map<int, bool> passedOver;  // streams met that are not split
    std::vector<SafeOutput *> all;
    const SafeOutput *failed = nullptr;
    DemuxResult refused;
    auto open = [&](int key, const uint8_t *p, size_t n) -> Output * {
        SplitStream s;
        if (!Describe(key, p, n, &s)) {
            passedOver[key] = true;
            return nullptr;
        }
        streams.push_back(s);
        NameStreams(&streams);
        // Its name, with the names before it, is checked before its first byte.
        if ((refused = CheckSplitStreams(streams)).Text())
            return nullptr;
        Output &o = outputs[key];
        o.stream = streams.back();
        all.push_back(&o.out);
        if (OutputOpen(&o.out, o.stream.path.c_str(), DecoderInput().fd) != OutputStatus::ok) {
            failed = &o.out;
            return nullptr;
        }
        if (o.stream.kind == SplitKind::lpcm) {
            uint8_t header[44];
            WavHeader(header, o.stream, 0);  // its sizes once the walk is done
            if (!OutputWrite(&o.out, header, sizeof header)) {
                failed = &o.out;
                return nullptr;
            }
        }
        return &o;
    };
    int lastKey = -1;  // the stream of the last payload (mostly the video) and its output
    Output *last = nullptr;
    // The payloads are written from the reader's block, each output's all
    // at once before the block moves.
    auto settle = [&] {
        for (auto &[key, o] : outputs)
            if (o.out.fd >= 0 && !OutputWritePending(&o.out) && !failed)
                failed = &o.out;
    };
    const char *walked = Walk([&](int key, const uint8_t *p, size_t n, bool start) {
        if (failed)
            return false;
        if (key != lastKey) {
            auto it = outputs.find(key);
            last = it != outputs.end() ? &it->second : nullptr;
            lastKey = key;
        }
        Output *o = last;
        if (!o) {
            if (passedOver.count(key))
                return true;
            if (!(o = last = open(key, p, n)))
                return !refused.Text() && !failed;
        }
        bool ok = o->stream.kind == SplitKind::lpcm ? WriteLpcm(o, p, n, start) : OutputWriteInPlace(&o->out, p, n);
        if (!ok)
            failed = &o->out;
        return ok;
    }, settle);
    if (refused.Text())
        return refused;
    if (failed)
        return OutputFailureText(*failed);
    if (walked && *walked)
        return walked;
    // The WAV headers get their sizes; then every output replaces its
    // target, or none does.
    for (auto &[key, o] : outputs) {
        if (o.stream.kind != SplitKind::lpcm)
            continue;
        uint8_t header[44];
        WavHeader(header, o.stream, (uint32_t)std::min<uint64_t>(o.dataBytes, 0xFFFFFFFFu - 36));
        if (!OutputPatch(&o.out, 0, header, sizeof header))
            return OutputFailureText(o.out);
    }
    size_t which = 0;
    if (OutputCommitAll(all, &which) != OutputStatus::ok)
        return OutputFailureText(*all[which]);
    DemuxResult done;
    for (const SplitStream &st : streams)
        done.written.push_back(st.path);
    return done;
}

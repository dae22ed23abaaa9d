#include "cut/transport_audio.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "container/big_endian.h"
#include "container/transport.h"
#include "cut/packet_edit.h"
#include "decoder/input_state.h"

namespace {

// Only the packets near the ends of a long range are looked at.
constexpr int64_t kWindow = 4 << 20;
// How far past the range the audio of its last frames is looked for.
constexpr int64_t kAfterLimit = 16 << 20;

struct Packet {
    int64_t offset;    // the sync byte
    uint8_t bytes[kTsPacket];
    size_t payload;    // payload bytes' start in bytes
    bool unitStart;
    int stretch;       // 0: the range's start, 1: its end and after
    bool after;        // past the range
};

// One PES packet of an audio PID: its TS packets and where its frames'
// bytes lie in them.
struct Pes {
    std::vector<size_t> packets;  // into the PID's packets
    size_t header = 0;            // PES header bytes (in the first packet)
    int64_t pts = -1;
    bool whole = false;           // starts in the walk with a header that fits its first packet
};

struct Pid {
    AudioCoding coding;
    std::vector<Packet> packets;
};

AudioCoding CodingOf(TsStreamKind kind)
{
    switch (kind) {
    case TS_MPEG_AUDIO: return AudioCoding::mpeg;
    case TS_AC3: return AudioCoding::ac3;
    case TS_DTS: return AudioCoding::dts;
    case TS_AAC: return AudioCoding::aac;
    default: return AudioCoding::other;
    }
}

// The PCR of the packet at p, or -1.
int64_t PacketClock(const uint8_t *p)
{
    if (!(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10))
        return -1;
    return (int64_t)p[6] << 25 | (int64_t)p[7] << 17 | (int64_t)p[8] << 9 | (int64_t)p[9] << 1 | p[10] >> 7;
}

// Reads the packets of the audio PIDs in [from, to) into pids; false when
// the source cannot be read. after: past the range, where the walk stops
// at the first PCR past the video's end.
bool Walk(int fd, int packetSize, int64_t from, int64_t to, int stretch, bool after, const VideoTime &time,
          std::map<int, Pid> *pids)
{
    std::vector<uint8_t> block((size_t)packetSize * 2048);
    const int64_t stamp = packetSize - kTsPacket;
    for (int64_t at = from; at < to;) {
        size_t want = (size_t)std::min<int64_t>((int64_t)block.size(), (to - at) / packetSize * packetSize);
        if (want == 0)
            break;
        ssize_t got = pread(fd, block.data(), want, at);
        if (got < 0)
            return false;
        if (got < packetSize)
            break;
        for (size_t k = 0; k + (size_t)packetSize <= (size_t)got; k += (size_t)packetSize) {
            const uint8_t *p = block.data() + k + stamp;
            if (after) {
                int64_t clock = PacketClock(p);
                if (clock >= 0 && p[0] == 0x47 && TimeAfter(clock, time.end) >= 0)
                    return true;
            }
            TsPacket pk;
            if (!TsParsePacket(p, &pk) || pk.error)
                continue;
            auto it = pids->find(pk.pid);
            if (it == pids->end())
                continue;
            Packet packet;
            packet.offset = at + (int64_t)k + stamp;
            std::copy(p, p + kTsPacket, packet.bytes);
            packet.payload = pk.payloadSize ? (size_t)(pk.payload - p) : kTsPacket;
            packet.unitStart = pk.unitStart;
            packet.stretch = stretch;
            packet.after = after;
            it->second.packets.push_back(packet);
        }
        at += got - got % packetSize;
    }
    return true;
}

// The PES packets of a PID's packets of one stretch, in order; packets
// before the first PES start of the walk form a PES that is not whole.
std::vector<Pes> PesPackets(const std::vector<Packet> &packets, int stretch)
{
    std::vector<Pes> list;
    for (size_t i = 0; i < packets.size(); i++) {
        const Packet &p = packets[i];
        if (p.stretch != stretch)
            continue;
        if (p.unitStart || list.empty()) {
            Pes pes;
            const uint8_t *d = p.bytes + p.payload;
            size_t n = kTsPacket - p.payload;
            if (p.unitStart && n >= 9 && d[0] == 0 && d[1] == 0 && d[2] == 1 && (d[6] & 0xC0) == 0x80 &&
                9 + (size_t)d[8] <= n) {
                pes.whole = true;
                pes.header = 9 + (size_t)d[8];
                pes.pts = PacketTimeStamp(d, pes.header);
            }
            list.push_back(pes);
        }
        list.back().packets.push_back(i);
    }
    return list;
}

void ToNull(const Packet &p, CutPlan *plan)
{
    plan->Patch(p.offset + 1, {0x1F, 0xFF});
}

// The PES made anew from new bytes in the chosen packets: the first gets
// the start indicator, the last what is left and stuffing; the others of
// the PES become null packets.
void Rewrite(const std::vector<Packet> &packets, const Pes &pes, const std::vector<uint8_t> &bytes, bool atEnd,
             CutPlan *plan, std::vector<char> *kept)
{
    // Packets with an adaptation field alone (a PCR) carry no bytes and
    // no count: they stay as they are.
    std::vector<size_t> carriers;
    for (size_t i : pes.packets) {
        if (packets[i].bytes[3] & 0x10)
            carriers.push_back(i);
        else
            (*kept)[i] = 1;
    }
    std::vector<size_t> chosen;
    size_t room = 0;
    const size_t n = carriers.size();
    for (size_t j = 0; j < n && room < bytes.size(); j++) {
        size_t i = carriers[atEnd ? n - 1 - j : j];
        chosen.push_back(i);
        room += TsPayloadRoom(packets[i].bytes);
    }
    if (atEnd)
        std::reverse(chosen.begin(), chosen.end());
    size_t at = 0;
    for (size_t i : carriers) {
        if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) {
            ToNull(packets[i], plan);
            continue;
        }
        size_t take = std::min(TsPayloadRoom(packets[i].bytes), bytes.size() - at);
        plan->Patch(packets[i].offset, RefillTsPacket(packets[i].bytes, bytes.data() + at, take, i == chosen.front()));
        at += take;
        (*kept)[i] = 1;
    }
}

std::string Trim(Pid &pid, const VideoTime &time, bool two, CutPlan *plan, std::vector<char> *kept)
{
    const std::vector<Packet> &packets = pid.packets;
    for (int stretch = 0; stretch < 2; stretch++) {
        std::vector<Pes> list = PesPackets(packets, stretch);
        if (list.empty())
            continue;
        bool head = stretch == 0 || !two, tail = stretch == 1 || !two;
        AudioStretch st;
        st.coding = pid.coding;
        std::vector<size_t> begins;  // each PES's frames' bytes in st
        for (const Pes &pes : list) {
            begins.push_back(st.bytes.size());
            std::vector<uint8_t> data;
            for (size_t j = 0; j < pes.packets.size(); j++) {
                const Packet &p = packets[pes.packets[j]];
                size_t from = p.payload + (j == 0 ? pes.header : 0);
                if (from < kTsPacket)
                    data.insert(data.end(), p.bytes + from, p.bytes + kTsPacket);
            }
            st.Add(data.data(), data.size(), pes.pts);
        }
        KeptAudio keep = KeepForVideo(st, time, head, tail);
        const std::vector<AudioUnit> &units = keep.units;
        const size_t keepFrom = keep.from, keepTo = keep.to;
        for (size_t k = 0; k < list.size(); k++) {
            const Pes &pes = list[k];
            size_t begin = begins[k], end = k + 1 < list.size() ? begins[k + 1] : st.bytes.size();
            size_t a = std::max(begin, keepFrom), z = std::min(end, keepTo);
            if (!pes.whole) {
                // Met in part: at the head the rest of a PES from before the
                // range, cut; else kept or left out whole.
                bool keepAll = !(head && k == 0) && a < z;
                for (size_t i : pes.packets) {
                    if (keepAll)
                        (*kept)[i] = 1;
                    else
                        ToNull(packets[i], plan);
                }
                continue;
            }
            if (a >= z) {
                for (size_t i : pes.packets)
                    ToNull(packets[i], plan);
                continue;
            }
            if (a == begin && z == end) {
                for (size_t i : pes.packets)
                    (*kept)[i] = 1;
                continue;
            }
            int64_t pts = -1;
            for (const AudioUnit &u : units)
                if (u.begin >= a && u.begin < z) {
                    if (pes.pts >= 0 || u.begin == keepFrom)
                        pts = keep.Stamp(u, pes.pts);
                    break;
                }
            const Packet &first = packets[pes.packets[0]];
            const uint8_t *h = first.bytes + first.payload;
            std::vector<uint8_t> bytes = AudioPacketHeader(h, pes.header, pts, 0);
            bytes.insert(bytes.end(), st.bytes.begin() + (long)a, st.bytes.begin() + (long)z);
            size_t length = ReadBigEndian(h + 4, 2) ? bytes.size() - 6 : 0;
            bytes[4] = (uint8_t)(length >> 8);
            bytes[5] = (uint8_t)length;
            // Cut at the front: the last packets, so the counters run on into
            // the next PES; cut at the back only: the first ones.
            Rewrite(packets, pes, bytes, a > begin, plan, kept);
        }
    }
    return "";
}

}  // namespace

size_t TsPayloadRoom(const uint8_t *p)
{
    return (p[3] & 0x20) ? kTsPacket - 5 - (size_t)p[4] : kTsPacket - 4;
}

std::vector<uint8_t> RefillTsPacket(const uint8_t *p, const uint8_t *payload, size_t n, bool unitStart)
{
    std::vector<uint8_t> out(p, p + 4);
    out[1] = (uint8_t)((p[1] & ~0x40) | (unitStart ? 0x40 : 0));
    std::vector<uint8_t> field;  // the adaptation field after its length byte
    if (p[3] & 0x20)
        field.assign(p + 5, p + 5 + p[4]);
    size_t stuffing = TsPayloadRoom(p) - n;
    if (stuffing > 0 || !field.empty()) {
        size_t length = field.size() + stuffing;  // the field's bytes after its length byte
        if (field.empty() && stuffing > 0) {
            length = stuffing - 1;  // the length byte itself is one of them
            if (length > 0)
                field.push_back(0x00);  // no flags
        }
        field.resize(length, 0xFF);
        out[3] = (uint8_t)((p[3] & 0xCF) | 0x30);
        out.push_back((uint8_t)length);
        out.insert(out.end(), field.begin(), field.end());
    } else {
        out[3] = (uint8_t)((p[3] & 0xCF) | 0x10);
    }
    out.insert(out.end(), payload, payload + n);
    return out;
}

std::string TrimTransportAudio(int fd, int packetSize, int64_t from, int64_t to, const VideoTime &time,
                               CutPlan *plan, std::vector<std::pair<int64_t, int64_t>> *after)
{
    std::map<int, Pid> pids;
    for (const TsElementary &e : DecoderInput().transportStreams) {
        AudioCoding coding = CodingOf(e.kind);
        if (coding != AudioCoding::other)
            pids[e.pid].coding = coding;
    }
    if (pids.empty())
        return "";
    const int64_t stamp = packetSize - kTsPacket;
    int64_t start = from;
    bool two = to - start > 2 * kWindow;
    bool ok;
    if (!two) {
        ok = Walk(fd, packetSize, start, to, 1, false, time, &pids);
    } else {
        int64_t middle = start + (to - start - kWindow) / packetSize * packetSize;
        ok = Walk(fd, packetSize, start, start + kWindow / packetSize * packetSize, 0, false, time, &pids) &&
             Walk(fd, packetSize, middle, to, 1, false, time, &pids);
    }
    if (ok && time.known)
        ok = Walk(fd, packetSize, to, to + kAfterLimit, 1, true, time, &pids);
    if (!ok)
        return "cannot read the source";
    std::vector<std::pair<int64_t, int>> tail;  // kept packets after the range, by offset
    for (auto &[number, pid] : pids) {
        std::vector<char> kept(pid.packets.size(), 0);
        std::string error = Trim(pid, time, two, plan, &kept);
        if (!error.empty())
            return error;
        for (size_t i = 0; i < pid.packets.size(); i++)
            if (kept[i] && pid.packets[i].after)
                tail.emplace_back(pid.packets[i].offset - stamp, number);
    }
    std::sort(tail.begin(), tail.end());
    for (const auto &entry : tail)
        after->emplace_back(entry.first, entry.first + packetSize);
    return "";
}

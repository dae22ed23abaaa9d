#include "cut/audio_edges.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "container/packet_walker.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/input_state.h"
#include "cut/audio_frames.h"
#include "cut/packet_edit.h"

namespace {

struct AudioPacket {
    int64_t offset;
    size_t size;
    size_t data;  // first byte of the frames' bytes (after a private stream's 4 bytes)
};

struct Stream {
    AudioCoding coding;
    std::vector<AudioPacket> packets;
};

bool ReadPacket(int fd, const AudioPacket &p, std::vector<uint8_t> *bytes)
{
    bytes->resize(p.size);
    return pread(fd, bytes->data(), p.size, p.offset) == (ssize_t)p.size;
}

// The first frame start in d[from, n) whose frame is followed by another
// frame start (or by the end of d); n when none.
size_t FirstFrame(AudioCoding coding, const uint8_t *d, size_t from, size_t n)
{
    for (size_t i = from; i < n; i++) {
        size_t length = AudioFrameLength(coding, d + i, n - i);
        if (length && (i + length >= n || AudioFrameLength(coding, d + i + length, n - i - length)))
            return i;
    }
    return n;
}

// The packet with only frames' bytes [a, b) of it kept: the bytes before a
// become stuffing in the header (up to 5) or a padding packet before it,
// the bytes after b a padding packet after it (at least 6).
std::vector<uint8_t> KeepFrames(const std::vector<uint8_t> &p, const AudioPacket &ap, size_t a, size_t b, int frames)
{
    size_t prefix = p[3] == kPrivateStream1 ? 4 : 0;
    size_t header = ap.data - prefix;
    size_t cutFront = a - ap.data, cutBack = p.size() - b;
    std::vector<uint8_t> out;
    std::vector<uint8_t> head(p.begin(), p.begin() + (long)header);
    if (cutFront >= 6) {
        std::vector<uint8_t> pad(cutFront);
        pad[2] = 1;
        pad[4] = (uint8_t)((cutFront - 6) >> 8);
        pad[5] = (uint8_t)(cutFront - 6);
        MakePadding(pad.data(), pad.size());
        out = pad;
    } else if (cutFront > 0) {
        if ((head[6] & 0xC0) == 0x80) {
            head[8] = (uint8_t)(head[8] + cutFront);
            head.insert(head.end(), cutFront, 0xFF);
        } else {
            head.insert(head.begin() + 6, cutFront, 0xFF);
        }
    }
    size_t length = head.size() - 6 + prefix + (b - a);
    head[4] = (uint8_t)(length >> 8);
    head[5] = (uint8_t)length;
    out.insert(out.end(), head.begin(), head.end());
    if (prefix) {
        std::vector<uint8_t> pre(p.begin() + (long)header, p.begin() + (long)ap.data);
        int pointer = (pre[2] << 8 | pre[3]) - (int)cutFront;
        if (frames == 0 || pointer < 0)
            pointer = 0;
        pre[1] = (uint8_t)frames;
        pre[2] = (uint8_t)(pointer >> 8);
        pre[3] = (uint8_t)pointer;
        out.insert(out.end(), pre.begin(), pre.end());
    }
    out.insert(out.end(), p.begin() + (long)a, p.begin() + (long)b);
    if (cutBack) {
        std::vector<uint8_t> pad(cutBack);
        pad[2] = 1;
        pad[4] = (uint8_t)((cutBack - 6) >> 8);
        pad[5] = (uint8_t)(cutBack - 6);
        MakePadding(pad.data(), pad.size());
        out.insert(out.end(), pad.begin(), pad.end());
    }
    return out;
}

int CountFrames(AudioCoding coding, const uint8_t *d, size_t a, size_t b)
{
    int n = 0;
    for (size_t i = a; i < b;) {
        size_t length = AudioFrameLength(coding, d + i, b - i);
        if (!length)
            break;
        n++;
        i += length;
    }
    return n;
}

std::string Trim(int fd, const Stream &s, CutPlan *plan)
{
    const std::vector<AudioPacket> &ps = s.packets;
    std::vector<uint8_t> bytes;
    // Head: packets that hold no frame start only end a frame cut off.
    size_t first = 0, firstAt = 0;
    for (; first < ps.size(); first++) {
        if (!ReadPacket(fd, ps[first], &bytes))
            return "cannot read the source";
        firstAt = FirstFrame(s.coding, bytes.data(), ps[first].data, bytes.size());
        if (firstAt < bytes.size())
            break;
        MakePadding(bytes.data(), bytes.size());
        plan->Patch(ps[first].offset, bytes);
    }
    if (first == ps.size())
        return "";
    // Tail: the frames from the last packet with a frame start on; what of
    // them the range does not hold whole goes.
    size_t k = ps.size() - 1;
    size_t kAt = 0;
    for (;; k--) {
        if (!ReadPacket(fd, ps[k], &bytes))
            return "cannot read the source";
        kAt = FirstFrame(s.coding, bytes.data(), k == first ? firstAt : ps[k].data, bytes.size());
        if (kAt < bytes.size() || k == first)
            break;
    }
    std::vector<uint8_t> joined;
    std::vector<std::pair<size_t, size_t>> where;  // joined index -> (packet, byte)
    for (size_t i = k; i < ps.size(); i++) {
        std::vector<uint8_t> b;
        if (!ReadPacket(fd, ps[i], &b))
            return "cannot read the source";
        for (size_t j = i == k ? kAt : ps[i].data; j < b.size(); j++) {
            joined.push_back(b[j]);
            where.emplace_back(i, j);
        }
    }
    std::vector<size_t> starts = {0};  // frame starts in joined; the last is the end of the whole frames
    while (starts.back() < joined.size()) {
        size_t length = AudioFrameLength(s.coding, joined.data() + starts.back(), joined.size() - starts.back());
        if (!length || starts.back() + length > joined.size())
            break;
        starts.push_back(starts.back() + length);
    }
    // The end of the kept frames as (packet, byte); a cut that leaves 1 to
    // 5 bytes of a packet keeps one frame fewer (no padding packet fits).
    size_t endPacket = 0, endByte = 0;
    for (;;) {
        size_t e = starts.back();
        if (e == joined.size()) {
            endPacket = ps.size() - 1;
            endByte = ps.back().size;
        } else {
            endPacket = where[e].first;
            endByte = where[e].second;
        }
        size_t left = ps[endPacket].size - endByte;
        if (e == 0 || left == 0 || left >= 6 || starts.size() == 1)
            break;
        starts.pop_back();
    }
    if (starts.back() == 0 && kAt >= ps[k].size)
        return "";
    for (size_t i = first; i < ps.size(); i++) {
        if (i > endPacket || (i == endPacket && endByte == ps[i].data && i != first)) {
            if (!ReadPacket(fd, ps[i], &bytes))
                return "cannot read the source";
            MakePadding(bytes.data(), bytes.size());
            plan->Patch(ps[i].offset, bytes);
            continue;
        }
        size_t a = i == first ? firstAt : ps[i].data;
        size_t b = i == endPacket ? endByte : ps[i].size;
        if (a == ps[i].data && b == ps[i].size)
            continue;
        if (!ReadPacket(fd, ps[i], &bytes))
            return "cannot read the source";
        if (b < a)
            b = a;
        int frames = bytes[3] == kPrivateStream1 ? CountFrames(s.coding, bytes.data(), a, b) : 0;
        plan->Patch(ps[i].offset, KeepFrames(bytes, ps[i], a, b, frames));
    }
    return "";
}

// Only the packets near the ends of a long range are looked at: what lies
// between is kept as it is.
constexpr int64_t kWindow = 4 << 20;

bool WalkAudio(int fd, int64_t from, int64_t to, std::map<int, Stream> *streams, int64_t *lastSeen)
{
    PacketWalker w(fd, from);
    if (!w.Ready())
        return false;
    w.Want(kPrivateStream1);
    for (int id = kAudioStream0; id <= kLastAudioStream; id++)
        w.Want(id);
    for (;;) {
        const WalkedUnit &u = w.Next();
        if (u.item == WalkItem::eof || u.item == WalkItem::end || u.offset >= to)
            break;
        if (u.item != WalkItem::packet || u.truncated || u.header != HeaderResult::ok || !u.payloadSize ||
            u.offset <= *lastSeen)
            continue;
        AudioCoding coding = AudioCodingOf(u.streamId, u.subStreamId);
        size_t data = (size_t)(u.payloadOffset - u.offset) + (u.streamId == kPrivateStream1 ? 4 : 0);
        if (coding == AudioCoding::other || data >= u.size)
            continue;
        Stream &s = (*streams)[u.streamId << 8 | (u.streamId == kPrivateStream1 ? u.subStreamId : 0)];
        s.coding = coding;
        s.packets.push_back({u.offset, (size_t)u.size, data});
        *lastSeen = u.offset;
    }
    return !w.ReadFailed();
}

}  // namespace

std::string TrimAudioEdges(int fd, int64_t from, int64_t to, CutPlan *plan)
{
    std::map<int, Stream> streams;
    int64_t lastSeen = -1;
    bool ok;
    if (to - from <= 2 * kWindow) {
        ok = WalkAudio(fd, from, to, &streams, &lastSeen);
    } else {
        ok = WalkAudio(fd, from, from + kWindow, &streams, &lastSeen) &&
             WalkAudio(fd, std::max(from, FindPackStartBefore(fd, to - kWindow)), to, &streams, &lastSeen);
    }
    if (!ok)
        return "cannot read the source";
    for (const auto &entry : streams) {
        std::string error = Trim(fd, entry.second, plan);
        if (!error.empty())
            return error;
    }
    return "";
}

std::string TrimTransportAudio(int fd, int packetSize, int64_t from, int64_t to, CutPlan *plan)
{
    std::set<int> audio;
    for (const TsElementary &e : DecoderInput().transportStreams)
        if (e.kind != TS_OTHER && e.kind != TS_VIDEO)
            audio.insert(e.pid);
    struct Seen {
        int64_t offset;  // the sync byte
        bool start;
        size_t payload;  // payload bytes
        int pesLength;   // start: PES_packet_length, -1 when not in this packet
    };
    std::map<int, std::vector<Seen>> packets;
    std::vector<uint8_t> block((size_t)packetSize * 4096);
    // The packets near the ends: a long range's middle is kept as it is.
    int64_t window = kWindow / packetSize * packetSize;
    int64_t skipFrom = to - from > 2 * window ? from + window : to;
    int64_t skipTo = to - from > 2 * window ? from + (to - from - window) / packetSize * packetSize : to;
    for (int64_t at = from; at < to;) {
        if (at >= skipFrom && at < skipTo)
            at = skipTo;
        int64_t stop = at < skipFrom ? skipFrom : to;
        size_t want = (size_t)std::min<int64_t>((int64_t)block.size(), stop - at);
        ssize_t got = pread(fd, block.data(), want, at);
        if (got <= 0)
            return "cannot read the source";
        for (size_t k = 0; k + kTsPacket <= (size_t)got; k += (size_t)packetSize) {
            TsPacket pk;
            if (!TsParsePacket(block.data() + k, &pk) || !audio.count(pk.pid))
                continue;
            int length = -1;
            if (pk.unitStart && pk.payloadSize >= 6 && pk.payload[0] == 0 && pk.payload[1] == 0 && pk.payload[2] == 1)
                length = pk.payload[4] << 8 | pk.payload[5];
            packets[pk.pid].push_back({at + (int64_t)k, pk.unitStart, pk.payloadSize, length});
        }
        at += got - got % packetSize;
        if (got < packetSize)
            break;
    }
    auto toNull = [&](int64_t offset) {
        uint8_t b[3];
        if (pread(fd, b, 3, offset) != 3)
            return false;
        plan->Patch(offset + 1, {0x1F, 0xFF});
        return true;
    };
    for (const auto &[pid, seen] : packets) {
        size_t i = 0;
        for (; i < seen.size() && !seen[i].start; i++)
            if (!toNull(seen[i].offset))
                return "cannot read the source";
        size_t lastStart = seen.size();
        for (size_t j = seen.size(); j-- > i;)
            if (seen[j].start) {
                lastStart = j;
                break;
            }
        // A PID whose only PES packet is cut short keeps it: a stream of
        // no packets at all is worse for a player than a short one.
        if (lastStart == seen.size() || lastStart == i || seen[lastStart].pesLength <= 0)
            continue;
        size_t have = 0;
        for (size_t j = lastStart; j < seen.size(); j++)
            have += seen[j].payload;
        if (have >= 6 + (size_t)seen[lastStart].pesLength)
            continue;
        for (size_t j = lastStart; j < seen.size(); j++)
            if (!toNull(seen[j].offset))
                return "cannot read the source";
    }
    return "";
}

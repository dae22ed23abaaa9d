#include "cut/audio_edges.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "container/packet_walker.h"
#include "container/start_codes.h"
#include "cut/audio_frames.h"
#include "cut/audio_timeline.h"
#include "cut/packet_edit.h"

namespace {

// Only the packets near the ends of a long range are looked at: what lies
// between is kept as it is.
constexpr int64_t kWindow = 4 << 20;
// How far past the range's packs the audio for its last frames is looked
// for: the multiplexers put audio behind the video it plays with, by the
// video's larger buffer (about a second at most).
constexpr int64_t kAfterLimit = 16 << 20;

struct AudioPacket {
    int64_t offset;
    size_t size;
    size_t header;  // the packet header's bytes
    size_t data;    // first byte of the frames' bytes (after a private stream's sub-stream header)
    int64_t pts;    // -1: none
    int stretch;    // which walk met it: 0 the range's start, 1 its end (and after)
    int pack;       // the pack after the range holding it, -1 inside the range
};

struct Stream {
    AudioCoding coding;
    double lpcmBytesPerTick = 0;
    std::vector<AudioPacket> packets;
};

// A pack after the range: kept for the audio it carries, its other
// packets made padding.
struct AfterPack {
    int64_t offset, end;
    std::vector<std::pair<int64_t, size_t>> others;  // packets that are not audio of a stream known in the range
    bool kept = false;
};

bool ReadPacket(int fd, const AudioPacket &p, std::vector<uint8_t> *bytes)
{
    bytes->resize(p.size);
    return pread(fd, bytes->data(), p.size, p.offset) == (ssize_t)p.size;
}

// The packet with only its frames' bytes [a, b) kept: its header made anew
// with time stamp pts (-1: none; dropped too when there is no room for it),
// the bytes cut become header stuffing (up to 5) or a padding packet after
// it. A private stream's sub-stream header counts the frames that begin in
// what is kept and points at the first.
std::vector<uint8_t> KeepBytes(const std::vector<uint8_t> &p, const AudioPacket &ap, size_t a, size_t b,
                               int64_t pts, int frames, int firstFrame)
{
    size_t prefix = ap.data - ap.header;
    for (;;) {
        std::vector<uint8_t> head = AudioPacketHeader(p.data(), ap.header, pts, 0);
        size_t used = head.size() + prefix + (b - a);
        if (used > p.size()) {
            if (pts < 0)
                return p;  // a header longer than its own: left as it is
            pts = -1;      // only a packet that had none lacks the room
            continue;
        }
        size_t slack = p.size() - used;
        if (slack > 0 && slack < 6)
            head = AudioPacketHeader(p.data(), ap.header, pts, slack);
        size_t length = head.size() - 6 + prefix + (b - a);
        head[4] = (uint8_t)(length >> 8);
        head[5] = (uint8_t)length;
        std::vector<uint8_t> out = head;
        if (prefix) {
            out.insert(out.end(), p.begin() + (long)ap.header, p.begin() + (long)ap.data);
            if (prefix == 4) {  // AC-3, DTS: frame count and first access unit pointer
                int pointer = frames > 0 ? firstFrame + 1 : 0;
                out[head.size() + 1] = (uint8_t)frames;
                out[head.size() + 2] = (uint8_t)(pointer >> 8);
                out[head.size() + 3] = (uint8_t)pointer;
            }
        }
        out.insert(out.end(), p.begin() + (long)a, p.begin() + (long)b);
        if (slack >= 6) {
            std::vector<uint8_t> pad(slack);
            pad[2] = 1;
            pad[4] = (uint8_t)((slack - 6) >> 8);
            pad[5] = (uint8_t)(slack - 6);
            MakePadding(pad.data(), pad.size());
            out.insert(out.end(), pad.begin(), pad.end());
        }
        return out;
    }
}

// Records an audio packet the walker met; false when it is not one a cut
// can trim.
bool TakeAudio(const WalkedUnit &u, int stretch, int pack, std::map<int, Stream> *streams)
{
    if (u.item != WalkItem::packet || u.truncated || u.header != HeaderResult::ok || !u.payloadSize)
        return false;
    AudioCoding coding = AudioCodingOf(u.streamId, u.subStreamId);
    size_t header = (size_t)(u.payloadOffset - u.offset);
    size_t prefix = u.streamId != kPrivateStream1 ? 0 : coding == AudioCoding::lpcm ? 7 : 4;
    size_t data = header + prefix;
    if (coding == AudioCoding::other || data >= u.size || data > u.bytesRead)
        return false;
    int key = u.streamId << 8 | (u.streamId == kPrivateStream1 ? u.subStreamId : 0);
    auto it = streams->find(key);
    if (it == streams->end()) {
        Stream fresh;
        fresh.coding = coding;
        it = streams->emplace(key, fresh).first;
        if (coding == AudioCoding::lpcm)
            it->second.lpcmBytesPerTick = LpcmBytesPerTick(u.bytes + header + 4);
    }
    it->second.packets.push_back({u.offset, (size_t)u.size, header, data, PacketTimeStamp(u.bytes, header), stretch, pack});
    return true;
}

void WantAudio(PacketWalker *w)
{
    w->Want(kPrivateStream1);
    for (int id = kAudioStream0; id <= kLastAudioStream; id++)
        w->Want(id);
}

bool WalkAudio(int fd, int64_t from, int64_t to, int stretch, std::map<int, Stream> *streams, int64_t *lastSeen)
{
    PacketWalker w(fd, from);
    if (!w.Ready())
        return false;
    WantAudio(&w);
    for (;;) {
        const WalkedUnit &u = w.Next();
        if (u.item == WalkItem::eof || u.item == WalkItem::end || u.offset >= to)
            break;
        if (u.offset <= *lastSeen)
            continue;
        if (TakeAudio(u, stretch, -1, streams))
            *lastSeen = u.offset;
    }
    return !w.ReadFailed();
}

// Whether every stream has a packet after the range whose time stamp is
// at or past the video's end.
bool AllPast(const std::map<int, Stream> &streams, const VideoTime &time)
{
    for (const auto &entry : streams) {
        const std::vector<AudioPacket> &ps = entry.second.packets;
        bool past = false;
        for (size_t i = ps.size(); i-- > 0 && ps[i].pack >= 0 && !past;)
            past = ps[i].pts >= 0 && TimeAfter(ps[i].pts, time.end) >= 0;
        if (!past)
            return false;
    }
    return true;
}

// The system clock reference of a pack header (MPEG-1 or MPEG-2 form).
int64_t PackClock(const WalkedUnit &u)
{
    const uint8_t *b = u.bytes;
    if (u.bytesRead < 12)
        return -1;
    if (!u.mpeg2Pack)
        return (int64_t)(b[4] >> 1 & 7) << 30 | (int64_t)b[5] << 22 | (int64_t)(b[6] >> 1) << 15 |
               (int64_t)b[7] << 7 | b[8] >> 1;
    return (int64_t)(b[4] >> 3 & 7) << 30 | (int64_t)(b[4] & 3) << 28 | (int64_t)b[5] << 20 |
           (int64_t)(b[6] >> 3) << 15 | (int64_t)(b[6] & 3) << 13 | (int64_t)b[7] << 5 | b[8] >> 3;
}

// The packs from to on that carry the audio of the video's last frames: up
// to the first pack whose clock is past the video's end (what follows it
// arrives after that and plays later still), in a stream without packs up
// to where every audio stream is past it.
bool WalkAfter(int fd, int64_t to, const VideoTime &time, std::map<int, Stream> *streams, std::vector<AfterPack> *packs)
{
    PacketWalker w(fd, to);
    if (!w.Ready())
        return false;
    WantAudio(&w);
    bool inPack = false;
    for (;;) {
        const WalkedUnit &u = w.Next();
        if (u.item == WalkItem::eof || u.item == WalkItem::end || u.offset >= to + kAfterLimit)
            break;
        if (u.item == WalkItem::pack) {
            int64_t clock = PackClock(u);
            if (clock >= 0 && TimeAfter(clock, time.end) >= 0)
                break;
        } else if (u.item == WalkItem::packet && !inPack && AllPast(*streams, time)) {
            break;
        }
        if (u.item == WalkItem::pack || (u.item == WalkItem::packet && !inPack)) {
            packs->push_back({u.offset, u.offset + (int64_t)u.size, {}});
            inPack = u.item == WalkItem::pack;
            if (inPack)
                continue;
        }
        if (u.item != WalkItem::packet || packs->empty())
            continue;
        AfterPack &pack = packs->back();
        pack.end = std::max(pack.end, u.offset + (int64_t)u.size);
        if (!TakeAudio(u, 1, (int)packs->size() - 1, streams) && u.streamId != kFirstStreamCode &&
            u.streamId != 0xBE && !u.truncated)
            pack.others.emplace_back(u.offset, (size_t)u.size);
    }
    return !w.ReadFailed();
}

// The packets of one stream cut to the frames that play with the video.
std::string Trim(int fd, const Stream &s, const VideoTime &time, bool twoStretches, CutPlan *plan,
                 std::vector<AfterPack> *packs)
{
    std::vector<std::vector<uint8_t>> read(s.packets.size());
    for (size_t i = 0; i < s.packets.size(); i++)
        if (!ReadPacket(fd, s.packets[i], &read[i]))
            return "cannot read the source";
    for (int stretch = 0; stretch < 2; stretch++) {
        AudioStretch st;
        st.coding = s.coding;
        st.lpcmBytesPerTick = s.lpcmBytesPerTick;
        std::vector<size_t> members;
        for (size_t i = 0; i < s.packets.size(); i++) {
            const AudioPacket &p = s.packets[i];
            if (p.stretch != stretch)
                continue;
            members.push_back(i);
            st.Add(read[i].data() + p.data, p.size - p.data, p.pts);
        }
        if (members.empty())
            continue;
        bool head = stretch == 0 || !twoStretches, tail = stretch == 1 || !twoStretches;
        KeptAudio keep = KeepForVideo(st, time, head, tail);
        const std::vector<AudioUnit> &units = keep.units;
        const size_t keepFrom = keep.from, keepTo = keep.to;
        size_t u = 0;  // the first unit that begins at or after a packet's kept bytes
        for (size_t m = 0; m < members.size(); m++) {
            const AudioPacket &p = s.packets[members[m]];
            const std::vector<uint8_t> &b = read[members[m]];
            size_t begin = st.starts[m], end = begin + (p.size - p.data);
            size_t a = std::max(begin, keepFrom), z = std::min(end, keepTo);
            if (a >= z) {
                std::vector<uint8_t> pad = b;
                MakePadding(pad.data(), pad.size());
                plan->Patch(p.offset, pad);
                continue;
            }
            if (p.pack >= 0)
                (*packs)[(size_t)p.pack].kept = true;
            if (a == begin && z == end)
                continue;
            while (u < units.size() && units[u].begin < a)
                u++;
            int frames = 0;
            size_t firstFrame = 0;
            int64_t pts = -1;
            for (size_t v = u; v < units.size() && units[v].begin < z; v++) {
                if (!frames) {
                    firstFrame = units[v].begin - a;
                    if (p.pts >= 0 || units[v].begin == keepFrom)
                        pts = keep.Stamp(units[v], p.pts);
                }
                frames++;
            }
            plan->Patch(p.offset, KeepBytes(b, p, p.data + (a - begin), p.data + (z - begin), pts, frames, (int)firstFrame));
        }
    }
    return "";
}

}  // namespace

std::string TrimAudioEdges(int fd, int64_t from, int64_t to, const VideoTime &time, CutPlan *plan,
                           std::vector<std::pair<int64_t, int64_t>> *after)
{
    std::map<int, Stream> streams;
    int64_t lastSeen = -1;
    bool ok;
    bool two = to - from > 2 * kWindow;
    if (!two) {
        ok = WalkAudio(fd, from, to, 0, &streams, &lastSeen);
    } else {
        ok = WalkAudio(fd, from, from + kWindow, 0, &streams, &lastSeen) &&
             WalkAudio(fd, std::max(from, FindPackStartBefore(fd, to - kWindow)), to, 1, &streams, &lastSeen);
    }
    if (!two)
        for (auto &entry : streams)
            for (AudioPacket &p : entry.second.packets)
                p.stretch = 1;  // one stretch holds both ends
    std::vector<AfterPack> packs;
    if (ok && time.known)
        ok = WalkAfter(fd, to, time, &streams, &packs);
    if (!ok)
        return "cannot read the source";
    for (const auto &entry : streams) {
        std::string error = Trim(fd, entry.second, time, two, plan, &packs);
        if (!error.empty())
            return error;
    }
    std::vector<uint8_t> bytes;
    for (const AfterPack &pack : packs) {
        if (!pack.kept)
            continue;
        for (const auto &[offset, size] : pack.others) {
            bytes.resize(size);
            if (pread(fd, bytes.data(), size, offset) != (ssize_t)size)
                return "cannot read the source";
            MakePadding(bytes.data(), size);
            plan->Patch(offset, bytes);
        }
        after->emplace_back(pack.offset, pack.end);
    }
    return "";
}

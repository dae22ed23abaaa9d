#include "cut/cut.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "container/big_endian.h"
#include "container/packet_walker.h"
#include "container/transport.h"
#include "cut/audio_edges.h"
#include "cut/packet_edit.h"
#include "cut/transport_audio.h"
#include "cut/video_layout.h"
#include "decoder/decoder.h"
#include "decoder/input_state.h"
#include "container/start_codes.h"
#include "present/display_order.h"

namespace {

using Run = std::pair<int64_t, int64_t>;  // video positions [first, second)

// The video edits of a cut, in video positions: the runs kept, bytes made
// for the cut over them, the headers to write before the first run and
// whether an end code must follow the last.
struct VideoEdits {
    std::vector<Run> kept;
    std::map<int64_t, uint8_t> replaced;
    std::vector<uint8_t> before;
    bool addEnd = false;

    bool IsKept(int64_t pos) const
    {
        auto it = std::upper_bound(kept.begin(), kept.end(), pos, [](int64_t p, const Run &r) { return p < r.second; });
        return it != kept.end() && it->first <= pos;
    }
};

struct Source {
    const MpegInfo *info;
    int fd;
    VideoLayout layout;
};

std::string FrameText(int frame) { return "frame " + std::to_string(frame); }

// The first sequence header or GOP start code in (lo, hi), or hi.
int64_t FirstHeaderIn(const MpegInfo *info, int64_t lo, int64_t hi)
{
    int64_t best = hi;
    const int64_t *gops = info->gopIndex;
    const int64_t *g = std::upper_bound(gops, gops + info->gopCount, lo);
    if (g != gops + info->gopCount && *g < hi)
        best = *g;
    for (int64_t s = DecoderSequenceHeaderBefore(hi); s >= 0 && s > lo; s = DecoderSequenceHeaderBefore(s))
        best = std::min(best, s);
    return best;
}

// Where the bytes of picture i begin: its picture start code, or the
// sequence header and GOP header right before it.
int64_t UnitStart(const Source &src, int i)
{
    const PicEntry *index = src.info->picIndex;
    return FirstHeaderIn(src.info, i > 0 ? (int64_t)index[i - 1].offset : INT64_MIN, index[i].offset);
}

int64_t UnitEnd(const Source &src, int i)
{
    return i + 1 < src.info->picCount ? UnitStart(src, i + 1) : src.layout.End();
}

// Video bytes with the position of each, for headers that a packet
// boundary may cut.
struct VideoBytes {
    std::vector<uint8_t> bytes;
    std::vector<int64_t> pos;
};

bool Read(const Source &src, int64_t from, size_t n, VideoBytes *v)
{
    bool ok = ReadVideo(src.layout, src.fd, from, n, &v->bytes);
    v->pos.clear();
    size_t i = src.layout.SpanAt(from);
    int64_t at = from;
    while (v->pos.size() < v->bytes.size() && i < src.layout.spans.size()) {
        const VideoSpan &s = src.layout.spans[i];
        at = std::max(at, s.offset);
        for (; at < s.offset + s.size && v->pos.size() < v->bytes.size(); at++)
            v->pos.push_back(at);
        i++;
    }
    return ok;
}

// The sequence header at pos with its extensions and user data: up to the
// next start code of anything else.
std::string SequenceHeaderBytes(const Source &src, int64_t pos, std::vector<uint8_t> *out)
{
    VideoBytes v;
    Read(src, pos, 1 << 16, &v);
    const std::vector<uint8_t> &b = v.bytes;
    for (size_t j = 4; j + 3 < b.size(); j++) {
        if (b[j] == 0 && b[j + 1] == 0 && b[j + 2] == 1 && b[j + 3] != kExtensionCode && b[j + 3] != kUserDataCode) {
            out->assign(b.begin(), b.begin() + j);
            return "";
        }
    }
    return "the sequence header before the range is damaged";
}

// The first GOP of the cut is closed: its kept pictures are numbered from
// the I-picture on (temporal_reference), up to the next GOP.
void RenumberFirstGop(const Source &src, int64_t from, int64_t to, VideoEdits *e)
{
    VideoBytes v;
    Read(src, from, (size_t)(to - from), &v);
    const std::vector<uint8_t> &b = v.bytes;
    if (b.size() < 6)
        return;
    int first = b[4] << 2 | b[5] >> 6;
    for (size_t j = 0; j + 5 < b.size(); j++) {
        if (b[j] || b[j + 1] || b[j + 2] != 1 || b[j + 3] != kPictureStartCode || !e->IsKept(v.pos[j]))
            continue;
        int tr = ((b[j + 4] << 2 | b[j + 5] >> 6) - first) & 1023;
        e->replaced[v.pos[j + 4]] = (uint8_t)(tr >> 2);
        e->replaced[v.pos[j + 5]] = (uint8_t)((tr & 3) << 6 | (b[j + 5] & 0x3F));
    }
}

std::string Edits(const Source &src, const KeptRange &range, VideoEdits *e)
{
    const MpegInfo *info = src.info;
    const PicEntry *index = info->picIndex;
    int first = range.firstPicture;
    int64_t picture = index[first].offset;
    int64_t start = UnitStart(src, first);
    for (int i = first; i <= range.lastPicture; i++) {
        if (std::binary_search(range.dropped.begin(), range.dropped.end(), i))
            continue;
        Run r{i == first ? start : UnitStart(src, i), UnitEnd(src, i)};
        if (!e->kept.empty() && e->kept.back().second == r.first)
            e->kept.back().second = r.second;
        else
            e->kept.push_back(r);
    }

    // B-pictures the index passes over after the file's first I-picture
    // (an open GOP cut off from the one before it) are left out too.
    bool leadingLeftOut = false;
    if (first == 0 && info->picCount > 1) {
        int64_t next = UnitStart(src, 1);
        VideoBytes v;
        Read(src, picture + 4, (size_t)std::max<int64_t>(0, next - picture - 4), &v);
        const std::vector<uint8_t> &b = v.bytes;
        for (size_t j = 0; j + 5 < b.size(); j++) {
            if (b[j] || b[j + 1] || b[j + 2] != 1 || b[j + 3] != kPictureStartCode || ((b[j + 5] >> 3) & 7) != 3)
                continue;
            Run &r = e->kept.front();
            int64_t end = r.second;
            r.second = v.pos[j];
            if (end > next)
                e->kept.insert(e->kept.begin() + 1, Run{next, end});
            leadingLeftOut = true;
            break;
        }
    }

    int64_t sequence = DecoderSequenceHeaderBefore(picture);
    if (sequence < 0)
        return "no sequence header before " + FrameText(range.firstFrame);
    if (sequence < start) {
        std::string error = SequenceHeaderBytes(src, sequence, &e->before);
        if (!error.empty())
            return error;
    }

    const int64_t *gops = info->gopIndex;
    const int64_t *g = std::upper_bound(gops, gops + info->gopCount, picture);
    int64_t nextGop = g == gops + info->gopCount ? INT64_MAX : *g;
    int64_t gop = g == gops ? -1 : g[-1];
    bool gopHere = gop >= start;
    VideoBytes head;
    Read(src, picture, 6, &head);
    int tr = head.bytes.size() == 6 ? (head.bytes[4] << 2 | head.bytes[5] >> 6) : 0;
    if (range.dropped.empty() && !leadingLeftOut && (gopHere || tr == 0))
        return "";
    // The first GOP loses the B-pictures that referred to the GOP before,
    // or starts at an I-picture inside a GOP: closed, numbered from 0.
    if (gopHere) {
        VideoBytes v;
        Read(src, gop, 8, &v);
        if (v.bytes.size() == 8)
            e->replaced[v.pos[7]] = (uint8_t)((v.bytes[7] | 0x40) & ~0x20);
    } else {
        std::vector<uint8_t> header = {0, 0, 1, kGroupStartCode, 0x00, 0x08, 0x00, 0x40};
        if (gop >= 0) {
            VideoBytes v;
            Read(src, gop, 8, &v);
            if (v.bytes.size() == 8)
                std::copy(v.bytes.begin() + 4, v.bytes.end(), header.begin() + 4);
            header[7] = (uint8_t)((header[7] | 0x40) & ~0x20);
        }
        e->before.insert(e->before.end(), header.begin(), header.end());
    }
    RenumberFirstGop(src, picture, std::min(nextGop, e->kept.back().second), e);
    return "";
}

bool EndsWithEndCode(const Source &src, int64_t end)
{
    int64_t from = src.layout.Back(end, 4);
    VideoBytes v;
    if (from < 0 || !Read(src, from, 4, &v) || v.bytes.size() != 4)
        return false;
    return v.bytes[0] == 0 && v.bytes[1] == 0 && v.bytes[2] == 1 && v.bytes[3] == kSequenceEndCode;
}

const std::vector<uint8_t> kEndCode = {0, 0, 1, kSequenceEndCode};

void PatchReplaced(const std::map<int64_t, uint8_t> &replaced, CutPlan *plan)
{
    for (auto it = replaced.begin(); it != replaced.end();) {
        int64_t at = it->first;
        std::vector<uint8_t> run;
        for (; it != replaced.end() && it->first == at + (int64_t)run.size(); ++it)
            run.push_back(it->second);
        plan->Patch(at, run);
    }
}

void PlanElementary(const VideoEdits &e, CutPlan *plan)
{
    plan->AddBytes(e.before);
    for (const Run &r : e.kept)
        plan->AddRange(r.first, r.second - r.first);
    if (e.addEnd)
        plan->AddBytes(kEndCode);
    PatchReplaced(e.replaced, plan);
}

// The last packet at or before pos in offsets (sorted), or -1.
int64_t LastAtOrBefore(const std::vector<int64_t> &offsets, int64_t pos)
{
    auto it = std::upper_bound(offsets.begin(), offsets.end(), pos);
    return it == offsets.begin() ? -1 : it[-1];
}

// The time the kept frames play, from the time stamps of the kept pictures
// whose packets name them: the first shown one's back to the range's start,
// the last shown one's on to its end, a frame period each.
VideoTime KeptVideoTime(const Source &src, const KeptRange &range, const VideoEdits &e)
{
    VideoTime time;
    const MpegInfo *info = src.info;
    const PicEntry *index = info->picIndex;
    if (info->frameRate <= 0)
        return time;
    const double period = 90000.0 / info->frameRate;
    std::vector<int> picture = DisplayedPictures(index, info->picCount);
    std::map<int, int> shown;  // kept entry -> its frame in the cut
    for (int f = range.firstFrame; f <= range.lastFrame; f++)
        shown[picture[f]] = f - range.firstFrame;
    int firstShown = INT_MAX, lastShown = -1;
    int64_t firstPts = 0, lastPts = 0;
    int64_t header = -1;
    bool named = false;  // the PES header's picture is found
    std::vector<uint8_t> bytes;
    for (const VideoSpan &s : src.layout.spans) {
        if (s.header != header) {
            header = s.header;
            named = s.header < 0 || s.headerSize < 9;
        }
        if (named)
            continue;
        const PicEntry *p = std::lower_bound(index, index + info->picCount, s.offset,
                                             [](const PicEntry &a, int64_t o) { return a.offset < o; });
        if (p == index + info->picCount || p->offset >= s.offset + s.size)
            continue;
        named = true;
        auto k = shown.find((int)(p - index));
        if (k == shown.end() || !e.IsKept(p->offset))
            continue;
        bytes.resize((size_t)s.headerSize);
        if (pread(src.fd, bytes.data(), bytes.size(), s.header) != (ssize_t)bytes.size())
            continue;
        int64_t pts = PacketTimeStamp(bytes.data(), bytes.size());
        if (pts < 0)
            continue;
        if (k->second < firstShown) {
            firstShown = k->second;
            firstPts = pts;
        }
        if (k->second > lastShown) {
            lastShown = k->second;
            lastPts = pts;
        }
    }
    if (lastShown < 0)
        return time;
    time.known = true;
    time.start = AddTicks(firstPts, -firstShown * period);
    time.end = AddTicks(lastPts, (range.Frames() - lastShown) * period);
    return time;
}

// Packs of a system or program stream (packets of a transport stream):
// whole, from the one holding the first byte of the cut's video to the one
// holding its last. The headers for the cut take the place of video bytes
// before the first kept one, the end code the last four of the packet after
// the last kept one; the rest of the video bytes outside the kept runs
// become zero bytes (stuffing before a start code), and a packet of a
// program stream with nothing left becomes a padding packet. A transport
// stream starts with its program tables and keeps every packet of the video
// between, so that the continuity counters run on.
std::string PlanProgram(const Source &src, const KeptRange &range, VideoEdits e, CutPlan *plan)
{
    const VideoLayout &layout = src.layout;
    const bool transport = layout.packetSize > 0;
    int64_t first = e.kept.front().first, last = e.kept.back().second;
    int64_t head = layout.Back(first, (int64_t)e.before.size());
    if (head < 0)
        return "the stream has no room for the headers before the range";
    for (size_t k = 0; k < e.before.size(); k++)
        e.replaced[layout.Forward(head, (int64_t)k)] = e.before[k];
    int64_t tail = last;
    if (e.addEnd) {
        int64_t fourth = layout.Forward(last, 3);
        if (fourth >= 0 && fourth < layout.End()) {
            const VideoSpan &s = layout.spans[layout.SpanAt(fourth)];
            tail = s.offset + s.size;
            int64_t from = layout.Back(tail, 4);
            for (int k = 0; k < 4; k++)
                e.replaced[layout.Forward(from, k)] = kEndCode[k];
        }
    }
    size_t firstSpan = layout.SpanAt(head);
    size_t lastSpan = layout.SpanAt(layout.Back(tail, 1));
    if (firstSpan >= layout.spans.size() || lastSpan >= layout.spans.size())
        return "the range's video packets are missing";
    // A transport stream's video starts with the PES packet that holds it.
    int64_t from = layout.spans[firstSpan].group;
    if (transport)
        from = layout.spans[firstSpan].headerPacket - (layout.packetSize - kTsPacket);
    int64_t to = layout.GroupEnd(layout.spans[lastSpan].group);
    const PicEntry *index = src.info->picIndex;
    int count = src.info->picCount;
    // The first picture starting in a span, of all or of the kept ones.
    auto firstPicture = [&](const VideoSpan &s, bool keptOnly) {
        const PicEntry *p = std::lower_bound(index, index + count, s.offset,
                                             [](const PicEntry &a, int64_t o) { return a.offset < o; });
        for (; p != index + count && p->offset < s.offset + s.size; p++)
            if (!keptOnly || e.IsKept(p->offset))
                return (int)(p - index);
        return -1;
    };
    std::map<int64_t, std::vector<uint8_t>> packets;  // edited packets by offset
    auto packetBytes = [&](int64_t offset, int64_t end) -> std::vector<uint8_t> * {
        auto it = packets.find(offset);
        if (it != packets.end())
            return &it->second;
        std::vector<uint8_t> bytes((size_t)(end - offset));
        if (pread(src.fd, bytes.data(), bytes.size(), offset) != (ssize_t)bytes.size())
            return nullptr;
        return &packets.emplace(offset, std::move(bytes)).first->second;
    };
    // Per PES header: its first picture before and after the cut.
    std::map<int64_t, std::pair<int, int>> firstOf;
    std::map<int64_t, const VideoSpan *> headerSpan;
    for (size_t i = layout.SpanAt(from); i < layout.spans.size() && layout.spans[i].offset < to; i++) {
        const VideoSpan &s = layout.spans[i];
        int64_t end = s.offset + s.size;
        auto r = e.replaced.lower_bound(s.offset);
        bool touched = r != e.replaced.end() && r->first < end;
        auto k = std::upper_bound(e.kept.begin(), e.kept.end(), s.offset, [](int64_t p, const Run &x) { return p < x.second; });
        bool whole = !touched && k != e.kept.end() && k->first <= s.offset && end <= k->second;
        auto f = firstOf.emplace(s.header, std::make_pair(-1, -1)).first;
        headerSpan.emplace(s.header, &s);
        if (f->second.first < 0)
            f->second.first = firstPicture(s, false);
        if (f->second.second < 0)
            f->second.second = whole ? firstPicture(s, false) : firstPicture(s, true);
        if (whole)
            continue;  // all kept as it is
        std::vector<uint8_t> *packet = packetBytes(s.packet, s.packetEnd);
        if (!packet)
            return "cannot read the source";
        size_t header = (size_t)(s.offset - s.packet);
        bool any = false;
        for (int64_t pos = s.offset; pos < end; pos++) {
            uint8_t &b = (*packet)[header + (size_t)(pos - s.offset)];
            auto x = e.replaced.find(pos);
            if (x != e.replaced.end()) {
                b = x->second;
                any = true;
            } else if (e.IsKept(pos)) {
                any = true;
            } else {
                b = 0;
            }
        }
        if (!any && !transport)
            MakePadding(packet->data(), packet->size());
    }
    // Time stamps that would name a picture the cut left out go.
    for (const auto &[header, picture] : firstOf) {
        const VideoSpan *s = headerSpan[header];
        if (picture.first == picture.second || s->headerSize < 9)
            continue;
        std::vector<uint8_t> *packet = packetBytes(s->headerPacket, s->headerPacket + (transport ? kTsPacket : s->packetEnd - s->packet));
        if (!packet)
            return "cannot read the source";
        size_t at = (size_t)(header - s->headerPacket);
        if (at + (size_t)s->headerSize > packet->size() || (!transport && (*packet)[3] == 0xBE))
            continue;
        DropTimeStamps(packet->data() + at, (size_t)s->headerSize);
    }
    // A transport stream's video packets before the one with the first byte
    // the cut needs carry nothing kept: they become null packets, and the
    // PES packet's first one keeps its header alone, numbered right before
    // the packet that follows it now.
    if (transport && layout.spans[firstSpan].packet != layout.spans[firstSpan].headerPacket) {
        const VideoSpan &first = layout.spans[firstSpan];
        size_t h = firstSpan;
        while (h > 0 && layout.spans[h - 1].header == first.header)
            h--;
        const VideoSpan &top = layout.spans[h];
        std::vector<uint8_t> *pes = packetBytes(top.packet, top.packetEnd);
        std::vector<uint8_t> *next = packetBytes(first.packet, first.packetEnd);
        if (!pes || !next)
            return "cannot read the source";
        if (top.packet == first.headerPacket && top.headerSize >= 9 &&
            top.offset - top.headerSize >= top.packet + 4) {
            int64_t removed = 0;
            for (size_t i = h; i < firstSpan; i++) {
                removed += layout.spans[i].size;
                if (i > h) {
                    std::vector<uint8_t> *packet = packetBytes(layout.spans[i].packet, layout.spans[i].packetEnd);
                    if (!packet)
                        return "cannot read the source";
                    (*packet)[1] = 0x1F;
                    (*packet)[2] = 0xFF;
                }
            }
            size_t at = (size_t)(top.offset - top.headerSize - top.packet);
            std::vector<uint8_t> header(pes->begin() + (long)at, pes->begin() + (long)(at + (size_t)top.headerSize));
            int length = (int)ReadBigEndian(header.data() + 4, 2);
            if (length > 0) {
                length -= (int)removed;
                header[4] = (uint8_t)(length >> 8);
                header[5] = (uint8_t)length;
            }
            std::vector<uint8_t> refilled = RefillTsPacket(pes->data(), header.data(), header.size(), true);
            refilled[3] = (uint8_t)((refilled[3] & 0xF0) | (((*next)[3] & 15) + 15) % 16);
            *pes = refilled;
        }
    }
    for (auto &[offset, bytes] : packets)
        plan->Patch(offset, bytes);
    if (transport) {
        int64_t pat = LastAtOrBefore(layout.patPackets, from - 1);
        int64_t pmt = LastAtOrBefore(layout.pmtPackets, from - 1);
        if (pat >= 0 && pmt >= 0) {
            plan->AddRange(pat, layout.packetSize);
            plan->AddRange(pmt, layout.packetSize);
        }
        std::vector<std::pair<int64_t, int64_t>> after;
        std::string error = TrimTransportAudio(src.fd, layout.packetSize, from, to, KeptVideoTime(src, range, e),
                                               plan, &after);
        if (!error.empty())
            return error;
        plan->AddRange(from, to - from);
        for (const auto &[begin, end] : after)
            plan->AddRange(begin, end - begin);
        return "";
    }
    std::vector<std::pair<int64_t, int64_t>> after;
    std::string error = TrimAudioEdges(src.fd, from, to, KeptVideoTime(src, range, e), plan, &after);
    if (!error.empty())
        return error;
    plan->AddRange(from, to - from);
    for (const auto &[begin, end] : after)
        plan->AddRange(begin, end - begin);
    plan->AddBytes({0, 0, 1, kSystemEndCode});
    return "";
}

// The layout of a system, program or transport stream around the range's
// two ends, where the cut changes bytes: the middle of a long range is
// copied as it is and is not walked.
std::string WindowLayout(const Source &src, const KeptRange &range, VideoLayout *layout)
{
    constexpr int64_t kMargin = 1 << 20;
    const MpegInfo *info = src.info;
    const PicEntry *index = info->picIndex;
    const bool transport = DecoderInput().transportStream;
    const TransportFormat &ts = DecoderInput().transportFormat;
    int64_t picture = index[range.firstPicture].offset;
    int64_t sequence = DecoderSequenceHeaderBefore(picture);
    int64_t headFrom = std::min(sequence >= 0 ? sequence : picture, UnitStart(src, range.firstPicture)) - kMargin;
    const int64_t *gops = info->gopIndex;
    const int64_t *g = std::upper_bound(gops, gops + info->gopCount, picture);
    int64_t nextGop = g == gops + info->gopCount ? INT64_MAX : *g;
    int64_t headTo = std::min(nextGop, (int64_t)index[range.lastPicture].offset) + kMargin;
    int64_t tailFrom = UnitStart(src, range.lastPicture) - kMargin;
    int next = range.lastPicture + 1;
    int64_t until = next < info->picCount ? (int64_t)index[next].offset + 4 * kTsPacketStamped : INT64_MAX;
    auto start = [&](int64_t pos) {
        if (transport) {
            int64_t size = ts.packetSize;
            return pos <= ts.firstPacket ? ts.firstPacket : ts.firstPacket + (pos - ts.firstPacket) / size * size;
        }
        int64_t first = info->findings.firstOffset;
        return pos <= first ? first : std::max(first, FindPackStartBefore(src.fd, pos));
    };
    auto walk = [&](int64_t from, int64_t to, VideoLayout *l) {
        return transport ? TransportLayout(src.fd, ts.packetSize, ts.videoPid, from, to, l)
                         : ProgramLayout(src.fd, from, to, l);
    };
    if (headTo + kMargin >= tailFrom)
        return walk(start(headFrom), until, layout);
    std::string error = walk(start(headFrom), headTo, layout);
    VideoLayout tail;
    if (error.empty())
        error = walk(start(tailFrom), until, &tail);
    if (!error.empty())
        return error;
    int64_t lastSpan = layout->spans.empty() ? -1 : layout->spans.back().offset;
    for (const VideoSpan &v : tail.spans)
        if (v.offset > lastSpan)
            layout->spans.push_back(v);
    int64_t lastGroup = layout->groups.empty() ? -1 : layout->groups.back();
    for (int64_t group : tail.groups)
        if (group > lastGroup)
            layout->groups.push_back(group);
    layout->groupsEnd = tail.groupsEnd;
    layout->patPackets.insert(layout->patPackets.end(), tail.patPackets.begin(), tail.patPackets.end());
    layout->pmtPackets.insert(layout->pmtPackets.end(), tail.pmtPackets.begin(), tail.pmtPackets.end());
    return "";
}

}  // namespace

std::string PlanCut(int first, int last, KeptRange *range, CutPlan *plan)
{
    const MpegInfo *info = currentInfo;
    *plan = CutPlan();
    if (!info || DecoderInput().fd < 0)
        return "no file loaded";
    std::string error = FindKeptRange(info->picIndex, info->picCount, first, last, range);
    if (!error.empty())
        return error;
    Source src{info, DecoderInput().fd, {}};
    struct stat st;
    if (fstat(src.fd, &st) != 0)
        return "cannot read the source";
    if (systemStream) {
        error = WindowLayout(src, *range, &src.layout);
        if (!error.empty())
            return error;
    } else {
        src.layout = ElementaryLayout(info->findings.firstOffset, (int64_t)st.st_size);
    }
    VideoEdits e;
    error = Edits(src, *range, &e);
    if (!error.empty())
        return error;
    e.addEnd = !EndsWithEndCode(src, e.kept.back().second);
    if (!systemStream) {
        PlanElementary(e, plan);
        return "";
    }
    return PlanProgram(src, *range, std::move(e), plan);
}

std::string CutMPEG(int first, int last, const char *target, KeptRange *range)
{
    CutPlan plan;
    std::string error = PlanCut(first, last, range, &plan);
    if (!error.empty())
        return error;
    return WriteCutPlan(plan, DecoderInput().fd, target);
}

std::string CutName(const char *source, const KeptRange &range)
{
    std::string path = source;
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
        ext = path.substr(dot);
        path.erase(dot);
    }
    char numbers[32];
    snprintf(numbers, sizeof numbers, "_%05d-%05d", range.firstFrame, range.lastFrame);
    return path + numbers + ext;
}

/*
 * Maps the video bytes scattered through a file to a list of spans, so that callers can step and
 * read through them as if they were contiguous. One builder per container kind walks the file and
 * fills the spans, along with the groups that a cut keeps whole. The position methods and
 * ReadVideo then work on that list alone, and rely on spans and groups being in ascending file
 * order, which the walks produce by appending as they go.
 */
#include "cut/video_layout.h"

#include <unistd.h>

#include <algorithm>

#include "container/packet_walker.h"
#include "container/raw_reader.h"
#include "container/transport.h"
#include "container/start_codes.h"

// Searches by span end, so a position just past one span's last byte belongs to the next span, and
// a position in a gap to the span after it.
size_t VideoLayout::SpanAt(int64_t pos) const
{
    auto it = std::upper_bound(spans.begin(), spans.end(), pos,
                               [](int64_t p, const VideoSpan &s) { return p < s.offset + s.size; });
    return (size_t)(it - spans.begin());
}

int64_t VideoLayout::Forward(int64_t pos, int64_t n) const
{
    for (size_t i = SpanAt(pos); i < spans.size(); i++) {
        int64_t at = std::max(pos, spans[i].offset);
        int64_t left = spans[i].offset + spans[i].size - at;
        // Strictly less, so a step that uses up a span lands on the next one's first byte: with
        // spans 100-109 and 200-209, 5 bytes on from 105 is 200, and 15 bytes on is End(), 210.
        if (n < left)
            return at + n;
        n -= left;
    }
    return n == 0 ? End() : -1;
}

int64_t VideoLayout::Back(int64_t pos, int64_t n) const
{
    size_t i = SpanAt(pos);
    // A position at a span's start, in a gap or past the end has no bytes before it in span i, so
    // counting starts from the end of the previous span. With spans 100-109 and 200-209, 5 bytes
    // back from 200 is 105.
    if (i == spans.size() || spans[i].offset >= pos) {
        if (i == 0)
            return n == 0 ? pos : -1;
        i--;
        pos = std::min(pos, spans[i].offset + spans[i].size);
    }
    for (;;) {
        int64_t have = pos - spans[i].offset;
        if (n <= have)
            return pos - n;
        n -= have;
        if (i == 0)
            return -1;
        i--;
        pos = spans[i].offset + spans[i].size;
    }
}

// A group ends where the next one starts, so bytes between the last packet of a pack and the next
// pack count as part of it.
int64_t VideoLayout::GroupEnd(int64_t group) const
{
    auto it = std::upper_bound(groups.begin(), groups.end(), group);
    return it == groups.end() ? groupsEnd : *it;
}

VideoLayout ElementaryLayout(int64_t from, int64_t size)
{
    VideoLayout layout;
    VideoSpan s;
    s.offset = from;
    s.size = size - from;
    s.group = from;
    layout.spans.push_back(s);
    layout.groups.push_back(from);
    layout.groupsEnd = size;
    return layout;
}

std::string ProgramLayout(int fd, int64_t from, int64_t until, VideoLayout *layout)
{
    *layout = VideoLayout();
    PacketWalker w(fd, from);
    if (!w.Ready())
        return "not enough memory to cut the file";
    w.Want(kVideoStream0);
    int64_t pack = -1;    // the last pack start met
    for (;;) {
        const WalkedUnit &u = w.Next();
        if (u.item == WalkItem::eof)
            break;
        if (u.item == WalkItem::end || u.item == WalkItem::pack) {
            // Tests the previous pack, not the one just met: the first pack starting after until
            // is still walked in full, and the one behind it stops the loop before it is recorded.
            if (pack > until)
                break;  // the pack after the one asked for ends the walk
            if (u.item == WalkItem::end) {
                layout->groupsEnd = u.offset;
                break;
            }
            pack = u.offset;
            layout->groups.push_back(u.offset);
            layout->groupsEnd = u.offset + (int64_t)u.size;
            continue;
        }
        if (u.item != WalkItem::packet || u.truncated)
            continue;  // damage is passed over; a packet the file's end cuts is left out
        if (pack < 0) {
            // A stream of packets without packs: each packet is kept whole.
            if (u.offset > until)
                break;
            layout->groups.push_back(u.offset);
        }
        if (u.streamId == kVideoStream0 && u.header == HeaderResult::ok && u.payloadSize > 0) {
            VideoSpan s;
            s.offset = u.payloadOffset;
            s.size = (int64_t)u.payloadSize;
            s.packet = u.offset;
            s.packetEnd = u.offset + (int64_t)u.size;
            s.group = pack >= 0 ? pack : u.offset;
            s.header = u.offset;
            s.headerSize = u.payloadOffset - u.offset;
            s.headerPacket = u.offset;
            layout->spans.push_back(s);
        }
        // Runs for packets of other streams too, so the last group also covers audio that follows
        // its last video packet.
        layout->groupsEnd = u.offset + (int64_t)u.size;
    }
    if (w.ReadFailed())
        return "cannot read the source";
    return "";
}

std::string TransportLayout(int fd, int packetSize, int pid, int64_t from, int64_t until, VideoLayout *layout)
{
    *layout = VideoLayout();
    layout->packetSize = packetSize;
    if (lseek(fd, from, SEEK_SET) < 0)
        return "cannot read the source";
    RawReader r;
    if (!RawOpen(&r, fd, 1u << 20))
        return "not enough memory to cut the file";
    // Closes the reader on each return path from here on.
    struct Closer {
        RawReader *r;
        ~Closer() { RawClose(r); }
    } closer{&r};
    TransportLayer t;
    TransportInit(&t, &r, packetSize, pid, false);
    // 0 for 188-byte packets and 4 for 192-byte ones. The walk reports the sync byte, so a sync
    // byte at 196 belongs to a unit starting at 192.
    const int64_t stamp = packetSize - kTsPacket;
    TsSectionReader pat;
    int pmtPid = -1;
    int64_t header = -1, headerSize = 0, headerPacket = -1;
    const uint8_t *packet;
    int64_t at;
    while (TransportNextPacket(&t, &packet, &at)) {
        int64_t unit = at - stamp;
        if (unit > until)
            break;
        // Recorded before parsing, so that packets of other PIDs and those that fail to parse
        // still count as groups.
        layout->groups.push_back(unit);
        layout->groupsEnd = unit + packetSize;
        TsPacket pk;
        if (!TsParsePacket(packet, &pk))
            continue;
        if (pk.pid == kTsPatPid) {
            if (pk.unitStart)
                layout->patPackets.push_back(unit);
            // The PMT's PID comes from the PAT, so PMT packets met before a PAT section has been
            // read are not listed.
            if (const std::vector<uint8_t> *section = TsSectionFeed(&pat, pk))
                pmtPid = TsParsePat(*section);
        } else if (pk.pid == pmtPid && pk.unitStart) {
            layout->pmtPackets.push_back(unit);
        }
        if (pk.pid != pid)
            continue;
        const uint8_t *data;
        size_t n = PesFeed(&t.pes, pk, &data);
        // The header's place is remembered for the later packets of the same PES, which carry none
        // themselves. This must come before the n == 0 test, as a first packet may hold no video
        // bytes; headerSize is then 0 for that PES. Spans before the first unit start keep header
        // -1.
        if (pk.unitStart) {
            header = at + (pk.payload - packet);
            headerSize = n > 0 ? data - pk.payload : 0;
            headerPacket = at;
        }
        if (n == 0)
            continue;
        VideoSpan v;
        v.offset = at + (data - packet);
        v.size = (int64_t)n;
        v.packet = at;
        v.packetEnd = at + kTsPacket;
        v.group = unit;
        v.header = header;
        v.headerSize = headerSize;
        v.headerPacket = headerPacket;
        layout->spans.push_back(v);
    }
    if (r.state < 0)
        return "cannot read the source";
    return "";
}

bool ReadVideo(const VideoLayout &layout, int fd, int64_t pos, size_t n, std::vector<uint8_t> *bytes)
{
    bytes->clear();
    for (size_t i = layout.SpanAt(pos); i < layout.spans.size() && bytes->size() < n; i++) {
        const VideoSpan &s = layout.spans[i];
        int64_t at = std::max(pos, s.offset);
        size_t want = (size_t)std::min<int64_t>(s.offset + s.size - at, (int64_t)(n - bytes->size()));
        size_t had = bytes->size();
        bytes->resize(had + want);
        ssize_t got = pread(fd, bytes->data() + had, want, at);
        // A short read keeps the bytes that did arrive and returns false. Running out of spans
        // returns true with fewer than n bytes, so callers must check the size as well.
        if (got != (ssize_t)want) {
            bytes->resize(had + (got > 0 ? (size_t)got : 0));
            return false;
        }
    }
    return true;
}

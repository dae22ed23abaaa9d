#include "cut/video_layout.h"

#include <unistd.h>

#include <algorithm>

#include "decoder/packet_header.h"
#include "decoder/raw_reader.h"
#include "decoder/start_codes.h"
#include "decoder/system_layer.h"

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
        if (n < left)
            return at + n;
        n -= left;
    }
    return n == 0 ? End() : -1;
}

int64_t VideoLayout::Back(int64_t pos, int64_t n) const
{
    size_t i = SpanAt(pos);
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
    if (lseek(fd, from, SEEK_SET) < 0)
        return "cannot read the source";
    RawReader r;
    if (!RawOpen(&r, fd, 1u << 20))
        return "not enough memory to cut the file";
    struct Closer {
        RawReader *r;
        ~Closer() { RawClose(r); }
    } closer{&r};
    int64_t pack = -1;    // the last pack start met
    bool inPack = false;  // packets since it belong to it
    for (;;) {
        if (!RawEnsure(&r, 4))
            break;
        const uint8_t *b = RawPtr(&r);
        int64_t at = RawOffset(&r);
        if (b[0] != 0 || b[1] != 0 || b[2] != 1) {
            if (!SkipToPrefix(&r))
                break;
            continue;
        }
        uint8_t code = b[3];
        if (code == kSystemEndCode || code == kPackStartCode) {
            if (pack > until)
                break;  // the pack after the one asked for ends the walk
            if (code == kSystemEndCode) {
                layout->groupsEnd = at;
                break;
            }
            if (!RawEnsure(&r, 14))
                break;
            b = RawPtr(&r);
            pack = at;
            inPack = true;
            layout->groups.push_back(at);
            layout->groupsEnd = at + ((b[4] & 0xC0) == 0x40 ? 14 + (b[13] & 7) : 12);
            RawSkip(&r, (uint64_t)(layout->groupsEnd - at));
            continue;
        }
        if (code < kFirstStreamCode) {
            RawSkip(&r, 3);
            continue;
        }
        if (!RawEnsure(&r, 6))
            break;
        size_t size = 6 + ((size_t)RawPtr(&r)[4] << 8 | RawPtr(&r)[5]);
        if (!RawEnsure(&r, size))
            break;  // a packet cut off by the end of the file is left out
        b = RawPtr(&r);
        if (!inPack) {
            // A stream of packets without packs: each packet is kept whole.
            if (at > until)
                break;
            layout->groups.push_back(at);
        }
        int payload = 0;
        if (code == kVideoStream0 && ParsePacketHeader(b, (int)size, &payload) == HeaderResult::ok && (size_t)payload < size) {
            VideoSpan s;
            s.offset = at + payload;
            s.size = (int64_t)size - payload;
            s.packet = at;
            s.packetEnd = at + (int64_t)size;
            s.group = inPack ? pack : at;
            layout->spans.push_back(s);
        }
        layout->groupsEnd = at + (int64_t)size;
        RawSkip(&r, size);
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
        if (got != (ssize_t)want) {
            bytes->resize(had + (got > 0 ? (size_t)got : 0));
            return false;
        }
    }
    return true;
}

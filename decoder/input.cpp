// The decoder's input: the analysed file's bytes (or, for a system stream,
// the payload of video stream 0xE0) in a FIFO, read a whole start-code
// unit at a time, with a 32-bit window at the current byte.

#include "decoder/input.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "container/bit_reader.h"
#include "container/packet_walker.h"
#include "container/prefix_search.h"
#include "container/raw_reader.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include <algorithm>

int systemStream = 0;

namespace {

constexpr size_t kRawBlock = 256 * 1024;
constexpr uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, kSequenceEndCode};

using Segment = DecoderInputQueue::Segment;

DecoderInputQueue &Queue() { return DecoderInput().queue; }

void Append(const uint8_t *p, size_t n, int64_t offset, bool afterLoss = false)
{
    DecoderInputQueue &q = Queue();
    if (afterLoss || q.segments.empty() || q.segments.back().offset < 0 || offset < 0 ||
        q.segments.back().offset + (int64_t)(q.fifo.size() - q.segments.back().at) != offset)
        q.segments.push_back({q.fifo.size(), offset, afterLoss});
    q.fifo.insert(q.fifo.end(), p, p + n);
    if (offset >= 0)
        for (size_t i = n > 3 ? n - 3 : 0; i < n; i++)
            q.lastInputBytes = q.lastInputBytes << 8 | p[i];
}

void Compact()
{
    DecoderInputQueue &q = Queue();
    if (q.rd < (1u << 20) || q.rd < q.fifo.size() / 2)
        return;
    q.fifo.erase(q.fifo.begin(), q.fifo.begin() + (ptrdiff_t)q.rd);
    size_t keep = 0;
    for (size_t i = 0; i < q.segments.size(); i++)
        if (i + 1 == q.segments.size() || q.segments[i + 1].at > q.rd)
            q.segments[keep++] = q.segments[i];
    q.segments.resize(keep);
    for (Segment &s : q.segments) {
        if (s.at < q.rd) {
            if (s.offset >= 0)
                s.offset += (int64_t)(q.rd - s.at);
            s.at = 0;
        } else {
            s.at -= q.rd;
        }
    }
    q.rd = 0;
}

// The next run of video payload of a system stream; damaged packs and
// packets are passed over to the next start code, as the scan does (lost
// set when a video packet was), and the picture decoder conceals what is
// missing. 0 at the end of the input.
size_t NextSystemPayload(PacketWalker *w, const uint8_t **p, int64_t *offset, bool *lost)
{
    for (;;) {
        const WalkedUnit &u = w->Next();
        if (u.item == WalkItem::end || u.item == WalkItem::eof)
            return 0;
        if (u.item != WalkItem::packet || u.streamId != kVideoStream0)
            continue;
        if (u.header == HeaderResult::cut && u.truncated)
            return 0;  // the file ends inside the header
        if (u.header != HeaderResult::ok) {
            *lost = true;
            continue;
        }
        if (u.payloadSize == 0)
            continue;
        *p = u.payload;
        *offset = u.payloadOffset;
        return u.payloadSize;
    }
}

// Appends the next piece of input; past the end, a sequence end code.
void FillMore()
{
    DecoderInputQueue &q = Queue();
    if (!q.ended && (q.rawOpen || q.walker)) {
        const uint8_t *p;
        int64_t off;
        size_t n = 0;
        bool lost = false;
        if (q.walker) {
            n = NextSystemPayload(q.walker.get(), &p, &off, &lost);
        } else if (DecoderInput().transportStream) {
            uint32_t losses = q.ts.pes.losses;
            n = TransportNextPayload(&q.ts, &p, &off);
            lost = q.ts.pes.losses != losses;
        } else if (RawEnsure(&q.raw, 1)) {
            n = RawAvail(&q.raw);
            p = RawPtr(&q.raw);
            off = RawOffset(&q.raw);
            Append(p, n, off);
            RawSkip(&q.raw, n);
            return;
        }
        if (n > 0) {
            Append(p, n, off, lost);
            return;
        }
        q.ended = true;
        // An input that ends in a bare start code prefix gets the end code's
        // last byte, so that the prefix and the end code do not form a
        // picture start code out of bytes the file does not hold.
        if ((q.lastInputBytes & 0xFFFFFF) == 0x000001) {
            Append(kSequenceEnd + 3, 1, -1);
            return;
        }
    }
    Append(kSequenceEnd, 4, -1);
}

void Ensure(size_t n)
{
    DecoderInputQueue &q = Queue();
    while (q.fifo.size() - q.rd < n)
        FillMore();
}

int64_t OffsetAt(size_t index)
{
    DecoderInputQueue &q = Queue();
    // A transport stream's payload comes in a segment per packet: many.
    auto after = std::upper_bound(q.segments.begin(), q.segments.end(), index,
                                  [](size_t i, const Segment &s) { return i < s.at; });
    if (after == q.segments.begin())
        return -1;
    const Segment &s = *(after - 1);
    return s.offset < 0 ? -1 : s.offset + (int64_t)(index - s.at);
}

// Index of the next 0x000001 prefix at or after from (filling as needed),
// or from + limit when none lies within limit bytes.
size_t FindPrefix(size_t from, size_t limit)
{
    DecoderInputQueue &q = Queue();
    size_t i = from;
    for (;;) {
        Ensure(i - q.rd + 3);
        const uint8_t *p = q.fifo.data();
        size_t n = q.fifo.size();
        size_t one = FindPrefixOne(p, i + 2, n);
        if (one < n)
            return one - 2;
        i = n - 2;  // the last two bytes may begin a prefix
        if (i - from >= limit)
            return from + limit;
    }
}

}  // namespace

void DecoderInitInput()
{
    DecoderInputQueue &q = Queue();
    int fd = DecoderInput().fd;
    // The reader's buffer is kept from restart to restart (every decode run
    // begins with one), and made only when the input's kind changes.
    if (systemStream && !DecoderInput().transportStream) {
        if (q.rawOpen)
            RawClose(&q.raw);
        q.rawOpen = false;
        int64_t from = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : 0;
        if (q.walker)
            q.walker->Restart(fd, from);
        else
            q.walker = std::make_unique<PacketWalker>(fd, from, kRawBlock);
        q.walker->Want(kVideoStream0);
    } else {
        q.walker.reset();
        q.rawOpen = q.rawOpen ? RawReopen(&q.raw, fd, kRawBlock) : RawOpen(&q.raw, fd, kRawBlock);
        // Decoding may start at a packet inside a PES packet.
        TransportInit(&q.ts, &q.raw, DecoderInput().transportFormat.packetSize, DecoderInput().transportFormat.videoPid, true);
    }
    q.fifo.clear();
    q.segments.clear();
    q.rd = 0;
    q.ended = false;
    q.lastInputBytes = 0xFFFFFFFF;
}

uint32_t DecoderPeekBits(int n)
{
    DecoderInputQueue &q = Queue();
    Ensure(4);
    BitReader window{q.fifo.data() + q.rd, q.fifo.size() - q.rd, 0};
    return PeekBits(&window, n);
}

void DecoderNextStartCode()
{
    DecoderInputQueue &q = Queue();
    for (;;) {
        size_t at = FindPrefix(q.rd, kMaxUnit);
        q.rd = at;
        Compact();
        if (q.fifo.size() - q.rd >= 3 && q.fifo[q.rd] == 0 && q.fifo[q.rd + 1] == 0 && q.fifo[q.rd + 2] == 1)
            return;
    }
}

int64_t DecoderInputOffset()
{
    DecoderInputQueue &q = Queue();
    Ensure(1);
    return OffsetAt(q.rd);
}

const uint8_t *InputUnit(size_t *length)
{
    return InputUnitAfter(0, length);
}

const uint8_t *InputUnitAfter(size_t skip, size_t *length)
{
    DecoderInputQueue &q = Queue();
    Ensure(skip + 4);
    size_t at = q.rd + skip;
    size_t next = FindPrefix(at + 4, kMaxUnit - 4);
    *length = next - at;
    return q.fifo.data() + at;
}

void InputConsume(size_t n)
{
    DecoderInputQueue &q = Queue();
    Ensure(n);
    q.rd += n;
    Compact();
}

bool InputUnitCutShort(size_t length)
{
    DecoderInputQueue &q = Queue();
    auto after = std::upper_bound(q.segments.begin(), q.segments.end(), q.rd,
                                  [](size_t i, const Segment &s) { return i < s.at; });
    for (; after != q.segments.end() && after->at <= q.rd + length; ++after)
        if (after->afterLoss)
            return true;
    return false;
}

int64_t InputUnitOffset()
{
    DecoderInputQueue &q = Queue();
    return OffsetAt(q.rd);
}

void DecoderReleaseInput()
{
    DecoderInputQueue &q = Queue();
    if (q.rawOpen)
        RawClose(&q.raw);
    q.rawOpen = false;
    q.walker.reset();
    std::vector<uint8_t>().swap(q.fifo);
    q.segments.clear();
    q.rd = 0;
    q.ended = true;
}

int64_t FindPackStartBefore(int64_t pos)
{
    return FindPackStartBefore(DecoderInput().fd, pos);
}

int64_t TransportPacketStart(int64_t offset)
{
    return TransportPacketStart(DecoderInput().fd, DecoderInput().transportFormat, offset);
}

// The decoder's input: the analysed file's bytes (or, for a system stream,
// the payload of video stream 0xE0) in a FIFO, read a whole start-code
// unit at a time, with a 32-bit window at the current byte.

#include "decoder/input.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "container/bit_reader.h"
#include "container/prefix_search.h"
#include "container/raw_reader.h"
#include "container/start_codes.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "decoder/system_layer.h"
#include <algorithm>

int systemStream = 0;

namespace {

constexpr size_t kRawBlock = 256 * 1024;
constexpr uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, kSequenceEndCode};

struct Segment {
    size_t at;       // FIFO index of the segment's first byte
    int64_t offset;  // its file offset; -1 past the end of the input
};

RawReader raw;
bool rawOpen = false;
SystemLayer sys;
TransportLayer ts;
std::vector<uint8_t> fifo;
size_t rd = 0;       // next unread byte
std::vector<Segment> segments;
bool ended = false;
uint32_t lastInputBytes = 0xFFFFFFFF;  // the input's last bytes, low byte last

void Append(const uint8_t *p, size_t n, int64_t offset)
{
    if (segments.empty() || segments.back().offset < 0 || offset < 0 ||
        segments.back().offset + (int64_t)(fifo.size() - segments.back().at) != offset)
        segments.push_back({fifo.size(), offset});
    fifo.insert(fifo.end(), p, p + n);
    if (offset >= 0)
        for (size_t i = n > 3 ? n - 3 : 0; i < n; i++)
            lastInputBytes = lastInputBytes << 8 | p[i];
}

void Compact()
{
    if (rd < (1u << 20) || rd < fifo.size() / 2)
        return;
    fifo.erase(fifo.begin(), fifo.begin() + (ptrdiff_t)rd);
    size_t keep = 0;
    for (size_t i = 0; i < segments.size(); i++)
        if (i + 1 == segments.size() || segments[i + 1].at > rd)
            segments[keep++] = segments[i];
    segments.resize(keep);
    for (Segment &s : segments) {
        if (s.at < rd) {
            if (s.offset >= 0)
                s.offset += (int64_t)(rd - s.at);
            s.at = 0;
        } else {
            s.at -= rd;
        }
    }
    rd = 0;
}

// Appends the next piece of input; past the end, a sequence end code.
void FillMore()
{
    if (!ended && rawOpen) {
        if (DecoderInput().transportStream) {
            const uint8_t *p;
            int64_t off;
            size_t n = TransportNextPayload(&ts, &p, &off);
            if (n > 0) {
                Append(p, n, off);
                return;
            }
        } else if (systemStream) {
            const uint8_t *p;
            int64_t off;
            size_t n = SystemNextPayload(&sys, &p, &off, kRawBlock);
            if (n > 0) {
                Append(p, n, off);
                return;
            }
        } else if (RawEnsure(&raw, 1)) {
            size_t n = RawAvail(&raw);
            Append(RawPtr(&raw), n, RawOffset(&raw));
            RawSkip(&raw, n);
            return;
        }
        ended = true;
        // An input that ends in a bare start code prefix gets the end code's
        // last byte, so that the prefix and the end code do not form a
        // picture start code out of bytes the file does not hold.
        if ((lastInputBytes & 0xFFFFFF) == 0x000001) {
            Append(kSequenceEnd + 3, 1, -1);
            return;
        }
    }
    Append(kSequenceEnd, 4, -1);
}

void Ensure(size_t n)
{
    while (fifo.size() - rd < n)
        FillMore();
}

int64_t OffsetAt(size_t index)
{
    // A transport stream's payload comes in a segment per packet: many.
    auto after = std::upper_bound(segments.begin(), segments.end(), index,
                                  [](size_t i, const Segment &s) { return i < s.at; });
    if (after == segments.begin())
        return -1;
    const Segment &s = *(after - 1);
    return s.offset < 0 ? -1 : s.offset + (int64_t)(index - s.at);
}

// Index of the next 0x000001 prefix at or after from (filling as needed),
// or from + limit when none lies within limit bytes.
size_t FindPrefix(size_t from, size_t limit)
{
    size_t i = from;
    for (;;) {
        Ensure(i - rd + 3);
        const uint8_t *p = fifo.data();
        size_t n = fifo.size();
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
    if (rawOpen)
        RawClose(&raw);
    rawOpen = RawOpen(&raw, DecoderInput().fd, kRawBlock);
    // Damaged packs and packets are passed over to the next start code, as the
    // scan does; libmpeg2 conceals what is missing.
    SystemInit(&sys, &raw, 0);
    // Decoding may start at a packet inside a PES packet.
    TransportInit(&ts, &raw, DecoderInput().transportFormat.packetSize, DecoderInput().transportFormat.videoPid, true);
    fifo.clear();
    segments.clear();
    rd = 0;
    ended = false;
    lastInputBytes = 0xFFFFFFFF;
}

uint32_t DecoderPeekBits(int n)
{
    Ensure(4);
    BitReader window{fifo.data() + rd, fifo.size() - rd, 0};
    return PeekBits(&window, n);
}

void DecoderNextStartCode()
{
    for (;;) {
        size_t at = FindPrefix(rd, kMaxUnit);
        rd = at;
        Compact();
        if (fifo.size() - rd >= 3 && fifo[rd] == 0 && fifo[rd + 1] == 0 && fifo[rd + 2] == 1)
            return;
    }
}

int64_t DecoderInputOffset()
{
    Ensure(1);
    return OffsetAt(rd);
}

const uint8_t *InputUnit(size_t *length)
{
    return InputUnitAfter(0, length);
}

const uint8_t *InputUnitAfter(size_t skip, size_t *length)
{
    Ensure(skip + 4);
    size_t at = rd + skip;
    size_t next = FindPrefix(at + 4, kMaxUnit - 4);
    *length = next - at;
    return fifo.data() + at;
}

void InputConsume(size_t n)
{
    Ensure(n);
    rd += n;
    Compact();
}

int64_t InputUnitOffset()
{
    return OffsetAt(rd);
}

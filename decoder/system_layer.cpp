#include "decoder/system_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "container/packet_header.h"
#include "container/prefix_search.h"
#include "container/start_codes.h"
#include "decoder/decoder.h"

void SystemInit(SystemLayer *s, RawReader *raw, int fatal)
{
    s->raw = raw;
    s->fatal = fatal;
    s->remaining = 0;
    s->sawAudio = 0;
    s->mpegAudio = 0;
    s->firstMpegAudio = -1;
    s->ended = SYSTEM_RUNNING;
}

bool IsAudioPacket(int code, int sub)
{
    if (code >= kAudioStream0 && code <= kLastAudioStream)
        return true;
    return code == kPrivateStream1 && ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xA0 && sub <= 0xA7));
}

int PrivateSubStream(const uint8_t *unit, size_t avail)
{
    if (avail < 7)
        return -1;
    size_t size = 6 + ((size_t)unit[4] << 8 | unit[5]);
    avail = std::min(avail, size);
    int payload = 0;
    if (ParsePacketHeader(unit, (int)avail, &payload) != HeaderResult::ok || (size_t)payload >= avail)
        return -1;
    return unit[payload];
}

bool SkipToPrefix(RawReader *r)
{
    for (;;) {
        if (!RawEnsure(r, 3))
            return false;
        const uint8_t *p = RawPtr(r);
        size_t n = RawAvail(r);
        size_t one = FindPrefixOne(p, 2, n);
        if (one < n) {
            RawSkip(r, one - 2);
            return true;
        }
        RawSkip(r, n - 2);  // the last two bytes may begin a prefix
        if (!RawEnsure(r, 3))
            return false;
    }
}

static void Malformed(SystemLayer *s, const char *text)
{
    if (s->fatal)
        DecoderError(text);
    RawSkip(s->raw, 3);  // resynchronise at the next start code
}

size_t SystemNextPayload(SystemLayer *s, const uint8_t **data, int64_t *offset, size_t limit)
{
    RawReader *r = s->raw;
    while (s->ended == SYSTEM_RUNNING) {
        if (s->remaining > 0) {
            if (!RawEnsure(r, 1)) {
                s->ended = SYSTEM_EOF;
                break;
            }
            size_t n = (size_t)std::min<uint64_t>(std::min(RawAvail(r), limit), s->remaining);
            *data = RawPtr(r);
            *offset = RawOffset(r);
            RawSkip(r, n);
            s->remaining -= n;
            return n;
        }
        if (!RawEnsure(r, 4)) {
            s->ended = SYSTEM_EOF;
            break;
        }
        const uint8_t *b = RawPtr(r);
        if (b[0] != 0 || b[1] != 0 || b[2] != 1) {
            // Padding between packs (zero bytes) or garbage: find the next start code.
            if (!SkipToPrefix(r))
                s->ended = SYSTEM_EOF;
            continue;
        }
        uint8_t code = b[3];
        if (code == kPackStartCode) {
            if (!RawEnsure(r, 14)) {
                s->ended = SYSTEM_EOF;
                break;
            }
            b = RawPtr(r);
            if ((b[4] & 0xC0) == 0x40)  // MPEG-2 pack header with its stuffing
                RawSkip(r, 14 + (b[13] & 7));
            else
                RawSkip(r, 12);
            continue;
        }
        if (code == kSystemEndCode) {
            s->ended = SYSTEM_END_CODE;
            break;
        }
        if (code < kFirstStreamCode) {
            if (s->fatal) {
                char text[64];
                snprintf(text, sizeof text, "Unexpected startcode %08x in system layer\n", StartCodeValue(code));
                DecoderError(text);
            }
            RawSkip(r, 3);
            continue;
        }
        if (!RawEnsure(r, 6)) {
            s->ended = SYSTEM_EOF;
            break;
        }
        b = RawPtr(r);
        unsigned length = (unsigned)b[4] << 8 | b[5];
        if (IsMpegAudioStream(code)) {
            s->mpegAudio |= 1u << (code - kAudioStream0);
            if (s->firstMpegAudio < 0)
                s->firstMpegAudio = code;
        }
        if (!s->sawAudio) {
            int sub = -1;
            if (code == kPrivateStream1) {
                RawEnsure(r, std::min<size_t>(6 + length, 6 + 300));
                sub = PrivateSubStream(RawPtr(r), RawAvail(r));
            }
            if (IsAudioPacket(code, sub))
                s->sawAudio = 1;
        }
        if (code != kVideoStream0) {
            RawSkip(r, 6 + (uint64_t)length);
            continue;
        }
        // 300 bytes hold the longest header a well-formed packet has (an MPEG-2
        // PES header is at most 3 + 255 bytes, an MPEG-1 one 16 stuffing bytes
        // + 2 + 10), so the window never grows for a packet's length; a longer
        // header that is not already buffered is reported as malformed.
        size_t want = std::min<size_t>(6 + length, 6 + 300);
        RawEnsure(r, want);
        b = RawPtr(r);
        int inUnit = (int)std::min<size_t>(RawAvail(r), 6 + length);
        int payload = 0;
        if (ParsePacketHeader(b, inUnit, &payload) != HeaderResult::ok) {
            if (RawAvail(r) < want && r->state != 0) {  // cut off by the end of the file
                s->ended = SYSTEM_EOF;
                break;
            }
            Malformed(s, "Error in packet header\n");
            continue;
        }
        RawSkip(r, (uint64_t)payload);
        s->remaining = 6 + length - (unsigned)payload;
    }
    return 0;
}

int64_t FindPackStartBefore(int64_t pos)
{
    if (pos <= 4 || DecoderInput().fd < 0)
        return 0;
    // Packs lie a few kilobytes apart; a stream of bare packets has none,
    // and searching it back to its start for each frame costs a second in a
    // few hundred megabytes. Past this distance the last video packet start
    // before pos is taken instead.
    constexpr int64_t kPackReach = 1 << 20;
    int64_t videoPacket = -1;
    uint8_t block[2048 + 3];
    // Windows of 2048 bytes going back; each also holds the 3 bytes after
    // it, so that a code straddling two windows is tested once.
    int64_t hi = pos - 4;  // highest position tested
    while (hi >= 0) {
        if (videoPacket >= 0 && pos - hi > kPackReach)
            return videoPacket;
        int64_t lo = hi >= 2047 ? hi - 2047 : 0;
        size_t len = (size_t)(hi - lo) + 4;
        ssize_t got = pread(DecoderInput().fd, block, len, lo);
        if (got < 4)
            break;
        for (int64_t s = std::min<int64_t>(hi, lo + got - 4); s >= lo; s--) {
            const uint8_t *p = block + (s - lo);
            if (p[0] != 0 || p[1] != 0 || p[2] != 1)
                continue;
            if (p[3] == kPackStartCode)
                return s;
            if (p[3] == kVideoStream0 && videoPacket < 0)
                videoPacket = s;
        }
        hi = lo - 1;
    }
    return videoPacket >= 0 ? videoPacket : 0;
}

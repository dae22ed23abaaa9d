// The one walk over an MPEG-1 system stream or an MPEG-2 program stream:
// every pack, packet and stray byte run in file order, with the payload of
// the packets the caller asks for. The walker only reports damage; the
// caller picks the policy: pass over it (the next call resynchronises at the
// next start code, as the scan and the decoder input do) or stop with its
// own text (as the MPEG-1 split does). It reads a file descriptor and knows
// nothing of the decoder or the record.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "container/packet_header.h"
#include "container/raw_reader.h"

enum class WalkItem {
    pack,       // a pack header (MPEG-1 12 bytes, MPEG-2 14 + stuffing)
    packet,     // a unit of stream id 0xBB or above (the system header is one)
    strayCode,  // a start code below 0xBB between packets (streamId: its code byte)
    stray,      // bytes that begin no start code, up to the next 00 00 01 or the end
    end,        // the end code 0x000001B9; the walk stays here
    eof,        // the file ended, or a read failed (PacketWalker::ReadFailed)
};

struct WalkedUnit {
    WalkItem item = WalkItem::eof;
    int64_t offset = 0;       // file offset of the unit's first byte
    uint64_t size = 0;        // its bytes as its header says (packet: 6 + length); stray: the run
    int streamId = -1;        // packet: the stream id; strayCode: the code byte; else -1
    int subStreamId = -1;     // private stream 1 (0xBD): the payload's first byte, or -1
    // A packet whose payload was asked for: ok, or what is wrong with its
    // header (cut also for a header longer than any well-formed one, 300
    // bytes). cut for any unit whose fixed header the file's end cuts.
    HeaderResult header = HeaderResult::ok;
    bool truncated = false;   // the file ends before the unit does
    bool mpeg2Pack = false;   // pack: the MPEG-2 form
    bool allZero = false;     // stray: every byte zero (the padding mplex puts between sectors)
    // The unit's bytes from its first one, as far as they are read (a pack's
    // header, a packet's first bytes; the whole packet when its payload was
    // asked for); valid until the next call.
    const uint8_t *bytes = nullptr;
    size_t bytesRead = 0;
    // Asked-for packet with header ok: its payload (fewer bytes than the
    // length says when truncated), valid until the next call.
    const uint8_t *payload = nullptr;
    size_t payloadSize = 0;
    int64_t payloadOffset = 0;
};

class PacketWalker {
public:
    // Reads fd from file offset from in blocks of blockSize bytes (at least
    // kMinBlock, so that a whole packet always fits).
    PacketWalker(int fd, int64_t from, size_t blockSize = 1u << 20);
    ~PacketWalker();
    PacketWalker(const PacketWalker &) = delete;
    PacketWalker &operator=(const PacketWalker &) = delete;

    // Walks again from file offset from of fd, as a new walker would, with
    // the block buffer it has (the payloads wanted and the rules stay).
    void Restart(int fd, int64_t from);

    // fn(cookie) is called before the block's bytes move or are read over:
    // until then the bytes and payloads handed out stay where they are.
    void OnBlockMove(void (*fn)(void *), void *cookie)
    {
        raw_.moving = fn;
        raw_.movingCookie = cookie;
    }
    // False when the block buffer could not be allocated (Next gives eof).
    bool Ready() const { return ready_; }
    // The payloads the caller wants, by stream id (0xBB to 0xFF); none at first.
    void Want(int streamId) { wanted_.set((size_t)streamId & 0xFF); }
    // Units as the MPEG-1 split reads them: every pack header is taken as
    // 12 bytes, and four bytes that begin no start code but read as a
    // number from 0x000001BB up to 0x7FFFFFFF are a packet of no stream
    // (streamId -1), passed over by its length.
    void UseMpeg1SplitRules() { mpeg1Split_ = true; }
    // The next unit. After a unit whose header is damaged or a stray code,
    // the walk goes on 3 bytes after its start; after end or eof it stays.
    const WalkedUnit &Next();
    bool ReadFailed() const { return raw_.state < 0; }
    // File offset of the next byte the walk looks at (for progress).
    int64_t Offset() const { return RawOffset(&raw_); }

    static constexpr size_t kMinBlock = 128u << 10;

private:
    void Pack();
    void Packet(int code);
    void Stray();

    size_t blockSize_;
    RawReader raw_{};
    int64_t fileSize_ = 0;  // tells a unit the file's end cuts
    bool ready_ = false;
    bool stopped_ = false;
    bool mpeg1Split_ = false;
    std::bitset<256> wanted_;
    WalkedUnit unit_;
    uint64_t skip_ = 0;  // bytes of the last unit still to pass over
};

// Whether a packet of stream id code carries audio: MPEG audio streams
// 0xC0-0xDF, and in private stream 1 (0xBD) the AC-3 (0x80-0x87), DTS
// (0x88-0x8F) and LPCM (0xA0-0xA7) sub-streams (sub: the sub-stream id,
// -1 when the packet has no payload).
bool IsAudioPacket(int code, int sub);

// The last pack start code in the file at fd that begins before pos
// (searching back 2048 bytes at a time), or 0 when there is none. A stream
// without pack headers within 1 MiB before pos gets the last video packet
// start (0xE0) before pos.
int64_t FindPackStartBefore(int fd, int64_t pos);

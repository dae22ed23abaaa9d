#include "container/packet_walker.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "container/big_endian.h"
#include "container/prefix_search.h"
#include "container/start_codes.h"

namespace {

// The most bytes a well-formed packet header takes (an MPEG-2 PES header is
// at most 9 + 255 bytes, an MPEG-1 one 6 + 16 stuffing + 2 + 10), with room
// to spare: a longer one is damage, and a private stream's sub-stream id
// is found without reading the whole packet.
constexpr size_t kHeaderReach = 6 + 300;

bool IsPrefix(const uint8_t *b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }

bool AllZero(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (p[i])
            return false;
    return true;
}

}  // namespace

PacketWalker::PacketWalker(int fd, int64_t from, size_t blockSize)
    // A copy of the constant: std::max would bind a reference to the member itself.
    : blockSize_(std::max(blockSize, size_t{kMinBlock}))
{
    Restart(fd, from);
}

void PacketWalker::Restart(int fd, int64_t from)
{
    struct stat st;
    fileSize_ = fd >= 0 && fstat(fd, &st) == 0 ? (int64_t)st.st_size : INT64_MAX;
    stopped_ = false;
    unit_ = WalkedUnit{};
    skip_ = 0;
    if (fd < 0 || lseek(fd, from, SEEK_SET) < 0) {
        ready_ = false;
        raw_.state = -1;
        return;
    }
    ready_ = RawReopen(&raw_, fd, blockSize_);
}

PacketWalker::~PacketWalker() { RawClose(&raw_); }

const WalkedUnit &PacketWalker::Next()
{
    if (stopped_)
        return unit_;
    if (skip_) {
        RawSkip(&raw_, skip_);
        skip_ = 0;
    }
    unit_ = WalkedUnit{};
    unit_.offset = RawOffset(&raw_);
    if (!ready_ || raw_.state < 0 || (!RawEnsure(&raw_, 4) && RawAvail(&raw_) == 0) || raw_.state < 0) {
        unit_.item = WalkItem::eof;
        stopped_ = true;
        return unit_;
    }
    const uint8_t *b = RawPtr(&raw_);
    size_t avail = RawAvail(&raw_);
    // The MPEG-1 split's rules: four bytes from 0x01000000 to 0x7FFFFFFF
    // count as a unit of some other stream.
    if (mpeg1Split_ && b[0] >= 0x01 && b[0] <= 0x7F) {
        Packet(-1);
    } else if (avail < 3 || !IsPrefix(b)) {
        Stray();
    } else if (avail == 3) {
        // A start code prefix that the file's end cuts before its code byte.
        unit_.item = WalkItem::packet;
        unit_.header = HeaderResult::cut;
        unit_.truncated = true;
        unit_.bytes = b;
        unit_.bytesRead = avail;
        unit_.size = avail;
        skip_ = avail;
    } else if (b[3] == kSystemEndCode) {
        unit_.item = WalkItem::end;
        unit_.size = 4;
        unit_.bytes = b;
        unit_.bytesRead = 4;
        stopped_ = true;
    } else if (b[3] == kPackStartCode) {
        Pack();
    } else if (b[3] < kFirstStreamCode) {
        unit_.item = WalkItem::strayCode;
        unit_.streamId = b[3];
        unit_.size = 4;
        unit_.bytes = b;
        unit_.bytesRead = 4;
        skip_ = 3;
    } else {
        Packet(b[3]);
    }
    return unit_;
}

void PacketWalker::Stray()
{
    unit_.item = WalkItem::stray;
    unit_.allZero = true;
    for (;;) {
        if (!RawEnsure(&raw_, 3)) {
            // The last bytes of the file belong to the run.
            size_t n = RawAvail(&raw_);
            unit_.allZero = unit_.allZero && AllZero(RawPtr(&raw_), n);
            unit_.size += n;
            unit_.truncated = true;
            RawSkip(&raw_, n);
            return;
        }
        const uint8_t *p = RawPtr(&raw_);
        size_t n = RawAvail(&raw_);
        size_t one = FindPrefixOne(p, 2, n);
        size_t run = one < n ? one - 2 : n - 2;  // the last two bytes may begin a prefix
        unit_.allZero = unit_.allZero && AllZero(p, run);
        unit_.size += run;
        RawSkip(&raw_, run);
        if (one < n)
            return;
    }
}

void PacketWalker::Pack()
{
    unit_.item = WalkItem::pack;
    unit_.streamId = -1;
    RawEnsure(&raw_, 14);
    const uint8_t *b = RawPtr(&raw_);
    size_t avail = RawAvail(&raw_);
    unit_.mpeg2Pack = !mpeg1Split_ && avail >= 5 && (b[4] & 0xC0) == 0x40;
    size_t fixed = unit_.mpeg2Pack ? 14 : 12;
    if (avail < fixed) {
        unit_.header = HeaderResult::cut;
        unit_.truncated = true;
        unit_.size = fixed;
        unit_.bytes = b;
        unit_.bytesRead = avail;
        skip_ = avail;
        return;
    }
    unit_.size = unit_.mpeg2Pack ? 14 + (b[13] & 7u) : 12;
    unit_.truncated = unit_.offset + (int64_t)unit_.size > fileSize_;
    unit_.bytes = b;
    unit_.bytesRead = std::min<size_t>(avail, unit_.size);
    skip_ = unit_.size;
}

void PacketWalker::Packet(int code)
{
    unit_.item = WalkItem::packet;
    unit_.streamId = code;
    if (!RawEnsure(&raw_, 6)) {
        unit_.header = HeaderResult::cut;
        unit_.truncated = true;
        unit_.bytes = RawPtr(&raw_);
        unit_.bytesRead = RawAvail(&raw_);
        unit_.size = unit_.bytesRead;
        skip_ = unit_.bytesRead;
        return;
    }
    const uint8_t *b = RawPtr(&raw_);
    size_t size = 6 + (size_t)ReadBigEndian(b + 4, 2);
    unit_.size = size;
    bool wanted = code >= 0 && wanted_[(size_t)code];
    // A wanted packet is read whole (it always fits the block); of a private
    // stream packet that is not, enough for its sub-stream id.
    if (wanted)
        RawEnsure(&raw_, size);
    else if (code == kPrivateStream1)
        RawEnsure(&raw_, std::min(size, kHeaderReach));
    b = RawPtr(&raw_);
    size_t avail = std::min(size, RawAvail(&raw_));
    unit_.bytes = b;
    unit_.bytesRead = avail;
    unit_.truncated = unit_.offset + (int64_t)size > fileSize_ || (wanted && avail < size);
    skip_ = size;
    int payload = 0;
    HeaderResult header = code == kPrivateStream1 || wanted
                              ? ParsePacketHeader(b, (int)std::min(avail, kHeaderReach), &payload)
                              : HeaderResult::ok;
    if (code == kPrivateStream1 && header == HeaderResult::ok && (size_t)payload < avail)
        unit_.subStreamId = b[payload];
    if (!wanted)
        return;
    unit_.header = header;
    if (header != HeaderResult::ok) {
        skip_ = 3;  // a caller that goes on resynchronises at the next start code
        return;
    }
    unit_.payload = b + payload;
    unit_.payloadSize = avail - (size_t)payload;
    unit_.payloadOffset = unit_.offset + payload;
}

bool IsAudioPacket(int code, int sub)
{
    if (code >= kAudioStream0 && code <= kLastAudioStream)
        return true;
    return code == kPrivateStream1 && ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xA0 && sub <= 0xA7));
}

int64_t FindPackStartBefore(int fd, int64_t pos)
{
    if (pos <= 4 || fd < 0)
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
        ssize_t got = pread(fd, block, len, lo);
        if (got < 4)
            break;
        for (int64_t s = std::min<int64_t>(hi, lo + got - 4); s >= lo; s--) {
            const uint8_t *p = block + (s - lo);
            if (!IsPrefix(p))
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

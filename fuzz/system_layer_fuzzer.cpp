// The system-stream packet walker alone: the units and payloads it hands
// out lie inside the file, in increasing order, hold the file's bytes, and
// the walk always comes to an end.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "container/packet_header.h"
#include "container/packet_walker.h"
#include "fuzz/fuzz_support.h"

namespace {

// Holds the results of FindPackStartBefore against the file's own bytes. A result of 0 passes
// without a look at the bytes; a larger one must leave its four bytes before both pos and the end
// of the file.
void CheckPackSearch(int fd, const uint8_t *data, size_t size)
{
    // The end, the middle, a place past the end, and a fixed one that lies past the end of a short
    // file.
    for (int64_t pos : {(int64_t)size, (int64_t)size / 2, (int64_t)size + 7, (int64_t)5000}) {
        int64_t s = FindPackStartBefore(fd, pos);
        if (s < 0 || (s > 0 && (s + 4 > pos || s + 4 > (int64_t)size)))
            Finding("a pack start outside the searched range");
        if (s <= 0)
            continue;
        // A pack start, or a video packet start when no pack start lies
        // between it and pos.
        bool prefix = data[s] == 0 && data[s + 1] == 0 && data[s + 2] == 1;
        if (!prefix || (data[s + 3] != 0xBA && data[s + 3] != 0xE0))
            Finding("a pack start where the file holds none");
        // A video packet start counts only if no pack start follows it that ends by pos: with pos
        // 100 in a longer file, the last place tried is 96.
        if (data[s + 3] == 0xE0)
            for (int64_t t = s + 1; t + 4 <= pos && t + 4 <= (int64_t)size; t++)
                if (data[t] == 0 && data[t + 1] == 0 && data[t + 2] == 1 && data[t + 3] == 0xBA)
                    Finding("a video packet start taken before a later pack start");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    if (size < 1)
        return 0;
    // The first byte picks the block size and which streams are wanted; the
    // rest is the file.
    const uint8_t mode = data[0];
    // From here data and size describe the file alone, so the walker's offsets index data
    // directly. An input of one byte gives an empty file.
    data++;
    size--;
    const std::string &path = WriteInput(data, size);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Finding("cannot open the input");

    // The low two bits pick the block size, the next two the extra streams: mode 6 takes the third
    // size and adds 0xBD but not the 0xC0 to 0xDF range.
    static const size_t kBlocks[4] = {PacketWalker::kMinBlock, PacketWalker::kMinBlock + 4093, 1u << 18, 1u << 20};
    PacketWalker walker(fd, 0, kBlocks[mode & 3]);
    if (!walker.Ready())
        Finding("no walker buffer");
    walker.Want(0xE0);
    if (mode & 4)
        walker.Want(0xBD);
    if (mode & 8)
        for (int id = 0xC0; id <= 0xDF; id++)
            walker.Want(id);

    // The lowest offsets that the next unit and the next payload may have. Units need only start
    // later than the one before; payloads may not overlap.
    int64_t next = 0, payloadNext = 0;
    uint64_t units = 0;
    for (;;) {
        const WalkedUnit &u = walker.Next();
        if (u.item == WalkItem::end || u.item == WalkItem::eof)
            break;
        if (u.offset < next || u.offset >= (int64_t)size)
            Finding("a unit outside the file or out of order");
        next = u.offset + 1;
        // The bounds test stands before memcmp, so that a wrong length is reported and not read
        // past data.
        if (u.bytesRead > 0 && (u.offset + (int64_t)u.bytesRead > (int64_t)size || memcmp(u.bytes, data + u.offset, u.bytesRead)))
            Finding("unit bytes that differ from the file's");
        if (u.payloadSize > 0) {
            if (u.payloadOffset < payloadNext || u.payloadOffset + (int64_t)u.payloadSize > (int64_t)size ||
                u.payloadOffset + (int64_t)u.payloadSize > u.offset + (int64_t)u.size)
                Finding("a payload outside its packet or out of order");
            if (memcmp(u.payload, data + u.payloadOffset, u.payloadSize))
                Finding("payload bytes that differ from the file's");
            payloadNext = u.payloadOffset + (int64_t)u.payloadSize;
        }
        if (u.item == WalkItem::stray && u.size == 0)
            Finding("an empty stray run");
        // Every unit starts at a later byte than the last, so a file of size bytes can bring at
        // most size units.
        if (++units > size + 1)
            Finding("more units than the file has bytes");
    }
    // Asking again after the end must give an end again, not restart the walk.
    WalkItem after = walker.Next().item;
    if (after != WalkItem::end && after != WalkItem::eof)
        Finding("the walk went on after its end");

    // Tries the parser at each of the first 64 bytes, most of which need not begin a packet. As
    // payload starts at -1, an ok result that leaves it unset is a finding too.
    for (size_t i = 0; i < size && i < 64; i++) {
        int avail = (int)std::min<size_t>(size - i, 65541);
        int payload = -1;
        if (ParsePacketHeader(data + i, avail, &payload) == HeaderResult::ok && (payload < 6 || payload > avail))
            Finding("a packet payload outside the bytes it was given");
    }
    CheckPackSearch(fd, data, size);
    close(fd);
    return 0;
}

// The system-stream packet layer alone: the payload runs it passes on lie
// inside the file, in increasing order, and it always comes to an end;
// malformed headers either resynchronise or take the fatal path.

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "container/packet_header.h"
#include "container/raw_reader.h"
#include "decoder/decoder.h"
#include "decoder/system_layer.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckPackSearch(int fd, const uint8_t *data, size_t size)
{
    // The search reads through the decoder's descriptor.
    int saved = DecoderInput().fd;
    DecoderInput().fd = fd;
    for (int64_t pos : {(int64_t)size, (int64_t)size / 2, (int64_t)size + 7, (int64_t)5000}) {
        int64_t s = FindPackStartBefore(pos);
        if (s < 0 || (s > 0 && (s + 4 > pos || s + 4 > (int64_t)size)))
            Finding("a pack start outside the searched range");
        if (s <= 0)
            continue;
        // A pack start, or a video packet start when no pack start lies
        // between it and pos.
        bool prefix = data[s] == 0 && data[s + 1] == 0 && data[s + 2] == 1;
        if (!prefix || (data[s + 3] != 0xBA && data[s + 3] != 0xE0))
            Finding("a pack start where the file holds none");
        if (data[s + 3] == 0xE0)
            for (int64_t t = s + 1; t + 4 <= pos && t + 4 <= (int64_t)size; t++)
                if (data[t] == 0 && data[t + 1] == 0 && data[t + 2] == 1 && data[t + 3] == 0xBA)
                    Finding("a video packet start taken before a later pack start");
    }
    DecoderInput().fd = saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    if (size < 1)
        return 0;
    // The first byte picks the layer's mode and the reader's buffer size;
    // the rest is the file.
    const uint8_t mode = data[0];
    data++;
    size--;
    const std::string &path = WriteInput(data, size);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Finding("cannot open the input");

    static const size_t kCaps[4] = {512, 2048, 65536, 1u << 20};
    static const size_t kLimits[4] = {1, 7, 4096, 1u << 20};
    RawReader raw;
    if (!RawOpen(&raw, fd, kCaps[mode & 3]))
        Finding("no reader buffer");
    SystemLayer sys;
    SystemInit(&sys, &raw, (mode >> 2) & 1);
    size_t limit = kLimits[(mode >> 3) & 3];

    int64_t next = 0;
    uint64_t total = 0, calls = 0;
    try {
        for (;;) {
            const uint8_t *p;
            int64_t offset;
            size_t n = SystemNextPayload(&sys, &p, &offset, limit);
            if (n == 0)
                break;
            if (n > limit)
                Finding("a payload run longer than asked for");
            if (offset < next || offset + (int64_t)n > (int64_t)size)
                Finding("a payload run outside the file or out of order");
            for (size_t i = 0; i < n; i += 97)
                if (p[i] != data[offset + (int64_t)i])
                    Finding("payload bytes that differ from the file's");
            if (p[n - 1] != data[offset + (int64_t)n - 1])
                Finding("payload bytes that differ from the file's");
            next = offset + (int64_t)n;
            total += n;
            if (++calls > size + 1)
                Finding("more payload runs than the file has bytes");
        }
        if (sys.ended == SYSTEM_RUNNING)
            Finding("no payload, yet the layer has not ended");
    } catch (const FatalExit &) {
        if (!sys.fatal)
            Finding("the resynchronising layer took the fatal path");
    }
    if (total > size)
        Finding("more payload than file");
    RawClose(&raw);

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

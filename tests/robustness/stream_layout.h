// Where things lie in a committed stream: start codes, and for system
// streams the units (packs, packets) and the video payload they carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace robustness {

using Bytes = std::vector<uint8_t>;

struct StartCodeAt {
    size_t at;     // file offset of the 0x00 0x00 0x01 prefix
    uint8_t code;  // the byte after it
};

struct Packet {
    size_t at;        // file offset of the start code
    uint8_t code;     // 0xBA for a pack header
    size_t size;      // bytes of the whole unit
    size_t payload;   // file offset of the payload (video and audio packets)
};

struct Layout {
    bool system = false;
    std::vector<StartCodeAt> codes;  // in the file's bytes (elementary) or the video payload (system)
    std::vector<Packet> units;       // system streams only
    // System streams: the file offset of every video payload byte, so that
    // a position in the video stream can be damaged in the file.
    std::vector<size_t> videoOffsets;
    Bytes video;                     // the video elementary stream
};

Layout Analyse(const Bytes &file, bool system);

// Positions (in the video stream) of start codes with this code, in order.
std::vector<size_t> CodesOf(const Layout &l, uint8_t code);
// Video stream positions that lie inside slice data, at least margin bytes
// after the slice's start code and before the next prefix.
std::vector<size_t> SliceData(const Layout &l, size_t margin);
// File offset of a video stream position.
size_t FileOffset(const Layout &l, size_t videoPos);
// True when video stream positions [pos, pos + n) are n consecutive file bytes.
bool Contiguous(const Layout &l, size_t pos, size_t n);

}  // namespace robustness

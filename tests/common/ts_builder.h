// Hand-made transport streams for tests: packets, PAT/PMT sections, PES
// packets cut into the packets of a PID.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/stream_builder.h"

namespace zunt_test {

struct TsFlags {
    bool error = false;
    bool discontinuity = false;
};

// One 188-byte packet carrying payload (at most 184 bytes); a shorter
// payload is preceded by an adaptation field of stuffing. An empty payload
// makes an adaptation-only packet.
inline Bytes TsPacketBytes(int pid, bool unitStart, int cc, const Bytes &payload, TsFlags flags = {})
{
    Bytes p = {0x47, (uint8_t)((flags.error ? 0x80 : 0) | (unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F)),
               (uint8_t)(pid & 0xFF), 0};
    size_t room = 184;
    bool adaptation = payload.size() < room || flags.discontinuity;
    p[3] = (uint8_t)((adaptation ? 0x20 : 0) | (payload.empty() ? 0 : 0x10) | (cc & 15));
    if (adaptation) {
        size_t length = room - payload.size() - 1;  // the length byte itself is outside
        p.push_back((uint8_t)length);
        if (length > 0) {
            p.push_back(flags.discontinuity ? 0x80 : 0x00);
            p.insert(p.end(), length - 1, 0xFF);
        }
    }
    Append(p, payload);
    return p;
}

// A PSI section with its header and a (not checked) CRC, in one packet.
inline Bytes PsiPacket(int pid, int cc, uint8_t tableId, const Bytes &body)
{
    Bytes s = {tableId, 0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00};
    Append(s, body);
    size_t length = s.size() - 3 + 4;
    s[1] = (uint8_t)(0xB0 | (length >> 8));
    s[2] = (uint8_t)length;
    Append(s, {0xDE, 0xAD, 0xBE, 0xEF});
    Bytes payload = {0x00};  // pointer field
    Append(payload, s);
    payload.resize(184, 0xFF);
    return TsPacketBytes(pid, true, cc, payload);
}

inline Bytes PatPacket(int pmtPid, int cc = 0)
{
    return PsiPacket(0, cc, 0x00, {0x00, 0x01, (uint8_t)(0xE0 | (pmtPid >> 8)), (uint8_t)pmtPid});
}

struct PmtEntry {
    int type;
    int pid;
    Bytes descriptors;
};

inline Bytes PmtPacket(int pmtPid, const std::vector<PmtEntry> &streams, int cc = 0, const Bytes &programDescriptors = {})
{
    // PCR PID 0x100, then the program's descriptors.
    Bytes body = {0xE1, 0x00, (uint8_t)(0xF0 | (programDescriptors.size() >> 8)), (uint8_t)programDescriptors.size()};
    Append(body, programDescriptors);
    for (const PmtEntry &e : streams) {
        Append(body, {(uint8_t)e.type, (uint8_t)(0xE0 | (e.pid >> 8)), (uint8_t)e.pid,
                      (uint8_t)(0xF0 | (e.descriptors.size() >> 8)), (uint8_t)e.descriptors.size()});
        Append(body, e.descriptors);
    }
    return PsiPacket(pmtPid, cc, 0x02, body);
}

// A PES packet; length 0 (unbounded) unless bounded.
inline Bytes PesBytes(uint8_t streamId, const Bytes &payload, bool bounded = false, int stuffing = 0)
{
    Bytes p = {0x00, 0x00, 0x01, streamId, 0, 0, 0x80, 0x00, (uint8_t)stuffing};
    p.insert(p.end(), (size_t)stuffing, 0xFF);
    Append(p, payload);
    if (bounded) {
        size_t length = p.size() - 6;
        p[4] = (uint8_t)(length >> 8);
        p[5] = (uint8_t)length;
    }
    return p;
}

// Packets in file order, with each PID's continuity counter.
class TsWriter {
public:
    void Raw(const Bytes &packet) { Append(out_, packet); }
    // bytes cut into packets of at most chunk payload bytes; the first starts a unit.
    void Pes(int pid, const Bytes &bytes, size_t chunk = 184)
    {
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            size_t n = std::min(chunk, bytes.size() - at);
            Append(out_, TsPacketBytes(pid, at == 0, cc_[pid]++ & 15,
                                       Bytes(bytes.begin() + (ptrdiff_t)at, bytes.begin() + (ptrdiff_t)(at + n))));
        }
    }
    int NextCounter(int pid) { return cc_[pid]++ & 15; }
    const Bytes &Out() const { return out_; }

private:
    Bytes out_;
    std::map<int, int> cc_;
};

// PAT and PMT (video 0x02 on PID 0x100, MP2 audio on 0x101) and the video
// elementary stream as one PES packet per piece.
inline Bytes SimpleTs(const std::vector<Bytes> &videoPieces, size_t chunk = 184)
{
    TsWriter w;
    w.Raw(PatPacket(0x1000));
    w.Raw(PmtPacket(0x1000, {{0x02, 0x100, {}}, {0x03, 0x101, {}}}));
    for (const Bytes &piece : videoPieces)
        w.Pes(0x100, PesBytes(0xE0, piece), chunk);
    return w.Out();
}

}  // namespace zunt_test

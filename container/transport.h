// The transport-stream layer: packet recognition, the program tables (PAT,
// PMT) and the reassembly of one PID's PES packets into their payload.
// The scan, the decoder input and the demultiplexer build on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "container/big_endian.h"
#include "container/raw_reader.h"

constexpr int kTsPacket = 188;
constexpr int kTsPacketStamped = 192;  // a 4-byte time stamp before each packet
constexpr int kTsPatPid = 0;

enum TsStreamKind { TS_OTHER, TS_VIDEO, TS_MPEG_AUDIO, TS_AC3, TS_DTS, TS_AAC, TS_EAC3, TS_TRUEHD, TS_BD_LPCM };

struct TsElementary {
    int pid;
    int streamType;
    TsStreamKind kind;
};

struct TransportFormat {
    int packetSize;       // 188 or 192
    int64_t firstPacket;  // file offset of the first packet (its time stamp for 192)
    int videoPid;         // -1 when the chosen program has no MPEG video
    int videoType;        // 0x01 or 0x02
};

// Packet size (188 or 192) when the sync byte repeats at packet distance
// from the start of d (n bytes, the file's first bytes), else 0. A file of
// fewer than two packets is no transport stream.
int TransportDetect(const uint8_t *d, size_t n);
// The first packet start in d (n bytes from the file's start, cut at any
// byte) from which the sync byte repeats as TransportDetect asks, with a
// sync byte at that first packet: its packet size, and its offset in
// *first; 0 when there is none.
int TransportFind(const uint8_t *d, size_t n, int64_t *first);

// One packet's header fields.
struct TsPacket {
    int pid;
    bool unitStart;      // payload_unit_start_indicator
    bool error;          // transport_error_indicator
    bool discontinuity;  // discontinuity_indicator of the adaptation field
    int counter;         // continuity_counter
    const uint8_t *payload;
    size_t payloadSize;  // 0 when the packet carries none
};

// The PID of the packet whose sync byte is at p.
inline int TsPid(const uint8_t *p) { return (int)(ReadBigEndian(p + 1, 2) & 0x1FFF); }

// p: 188 bytes from the sync byte. False when the sync byte is missing or the
// adaptation field does not fit the packet.
bool TsParsePacket(const uint8_t *p, TsPacket *out);

// ---- program tables -------------------------------------------------------

// Sections of one PID gathered from their packets.
struct TsSectionReader {
    std::vector<uint8_t> data;
    bool collecting = false;
    int counter = -1;
};

// Feeds one packet of a PSI PID; returns the complete section (table_id
// onward, CRC included) or null while none is complete.
const std::vector<uint8_t> *TsSectionFeed(TsSectionReader *r, const TsPacket &pk);

// The PMT PID of the first program in a PAT section, or -1.
int TsParsePat(const std::vector<uint8_t> &section);
// The name of a video codec other than MPEG-1/2 that a PMT stream type
// names (H.264, HEVC, ...), or null.
const char *TsOtherVideoCodec(int streamType);
// The PMT PIDs of every program in a PAT section, in its order.
std::vector<int> TsParsePatPrograms(const std::vector<uint8_t> &section);
// The elementary streams of a PMT section, in its order; false when it is
// not a well-formed PMT.
bool TsParsePmt(const std::vector<uint8_t> &section, std::vector<TsElementary> *streams);

// ---- PES reassembly -------------------------------------------------------

// PesAssembler::counter after a packet of its PID that lost bytes: the next
// packet is taken as if one had been lost.
constexpr int kCounterBytesLost = -2;

// The payload of one PID's PES packets. A lost packet (a continuity counter
// out of step) or a damaged one drops everything up to the next packet that
// starts a PES packet.
struct PesAssembler {
    int pid;
    int counter;        // last continuity counter, -1 before the first packet, kCounterBytesLost
    bool synced;        // inside a PES packet whose bytes are all here
    size_t headerHave;  // PES header bytes gathered so far
    size_t headerNeed;  // bytes of the whole header, once known (else 0)
    uint64_t remaining; // payload bytes the PES length still allows; UINT64_MAX: unbounded
    uint8_t header[9 + 255];
    // The payload of the last packet taken, to tell a duplicate (the same
    // payload again under the same counter) from a stream whose counters
    // do not count; lastSize 0: not kept (the packet went by the plain path).
    size_t lastSize;
    uint8_t last[184];
    // Counts the times bytes were lost or dropped inside a PES packet, so
    // that a reader can tell that the payload it gets next does not follow
    // the payload before.
    uint32_t losses;
};

// The usual packet of a PES packet's middle (payload only, no error, no
// unit start, the counter in step, an unbounded PES packet): takes it and
// returns true, its payload being the 184 bytes after the header. Anything
// else is left to PesFeed.
inline bool PesTakesPlainPacket(PesAssembler *a, const uint8_t *packet)
{
    uint8_t control = packet[3];
    if ((packet[1] & 0xC0) || (control & 0x30) != 0x10 || !a->synced || a->counter < 0 ||
        (control & 15) != ((a->counter + 1) & 15) || a->headerNeed || a->headerHave || a->remaining != UINT64_MAX)
        return false;
    a->counter = control & 15;
    a->lastSize = 0;
    return true;
}

// synced: whether a packet without unit start continues a PES packet (true
// where decoding starts at a packet inside one).
void PesBegin(PesAssembler *a, int pid, bool synced);
// The part of the packet's payload that is PES payload (possibly empty).
size_t PesFeed(PesAssembler *a, const TsPacket &pk, const uint8_t **data);

// ---- reading one PID from a file -----------------------------------------

struct TransportLayer {
    RawReader *raw;
    int packetSize;
    PesAssembler pes;
    bool ended;
    // Asked with the file offset at each block of bytes that the search for
    // the next packet passes over, which may be most of a file: true stops
    // the walk (ended and stopped set). None after TransportInit.
    bool (*passing)(void *cookie, int64_t offset);
    void *cookie;
    bool stopped;
    // A packet given although no packet followed it (bytes lost inside it
    // or added after it): where it began and its PID, until the next
    // packet is found; suspectAt -1: none.
    int64_t suspectAt;
    int suspectPid;
};

// The reader must stand at a packet start (a lost step is found again).
void TransportInit(TransportLayer *t, RawReader *raw, int packetSize, int pid, bool synced);
// The next run of the PID's PES payload, with the file offset of its first
// byte; valid until the next call. 0 at the end of the file.
size_t TransportNextPayload(TransportLayer *t, const uint8_t **data, int64_t *offset);
// The next whole packet (from its sync byte) and its file offset; false at
// the end. Packets whose sync byte is not where it should be are skipped to
// the next place where the sync byte repeats. A packet that the next one
// does not follow is given, and the next one is searched inside it: found
// there, the packet lost bytes, and so does the PES packet of its PID when
// that is the layer's own.
bool TransportNextPacket(TransportLayer *t, const uint8_t **packet, int64_t *offset);

// Start of the packet that holds the byte at offset, in the file at fd
// laid out as format.
int64_t TransportPacketStart(int fd, const TransportFormat &format, int64_t offset);

// Reads the program tables from the start of the file at fd into streams:
// the elementary streams of the first program of the PAT that carries
// MPEG-1/2 video, or of its first program when none does. False when no
// PMT is found.
bool TransportReadPrograms(int fd, int packetSize, int64_t firstPacket, std::vector<TsElementary> *streams);

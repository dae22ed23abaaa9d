// The audio of a cut transport stream: of each audio PID the frames that
// play over the video's time. PES packets before and after them become
// null packets; the one holding the first frame is made anew from that
// frame on (its time stamp moved to it) in the last of its TS packets, the
// one holding the last frame up to its end in the first of its TS packets,
// adaptation-field stuffing filling the rest, so that each PID's
// continuity counters run on. The audio of the last frames, which the
// multiplexer put behind the range's packets, comes from the packets
// after them; only the audio PIDs' packets of those are kept.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cut/audio_timeline.h"
#include "cut/cut_plan.h"

// For the packets kept, [from, to) of the file at fd (from: a packet's
// first byte, its time stamp for 192-byte packets); *after gets the
// packets after them to keep as [begin, end). Empty on success, else the
// message.
std::string TrimTransportAudio(int fd, int packetSize, int64_t from, int64_t to, const VideoTime &time,
                               CutPlan *plan, std::vector<std::pair<int64_t, int64_t>> *after);

// The TS packet at p (188 bytes from its sync byte) with payload bytes
// payload (at most what fits after its adaptation field), the rest of the
// packet adaptation-field stuffing. Its PID, counter and adaptation field
// stay; unitStart sets payload_unit_start_indicator.
std::vector<uint8_t> RefillTsPacket(const uint8_t *p, const uint8_t *payload, size_t n, bool unitStart);

// The room for payload in the TS packet at p.
size_t TsPayloadRoom(const uint8_t *p);

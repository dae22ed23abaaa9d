// The audio packets at the edges of a cut system or program stream: the
// first packet of each audio stream starts with a whole frame and the last
// ends with one, the bytes of frames cut in two made stuffing or padding
// packets of the same length. Packs keep their size; a player syncs the
// audio by its time stamps, which stay with the frames they belong to.
#pragma once

#include <cstdint>
#include <string>

#include "cut/cut_plan.h"

// For the packs kept, [from, to) of the file at fd. Empty on success, else
// the message.
std::string TrimAudioEdges(int fd, int64_t from, int64_t to, CutPlan *plan);

// A cut transport stream's audio: the packets of each audio PID before its
// first PES start in [from, to) (from: a sync byte) and those of a last PES
// packet the range cuts short become null packets.
std::string TrimTransportAudio(int fd, int packetSize, int64_t from, int64_t to, CutPlan *plan);

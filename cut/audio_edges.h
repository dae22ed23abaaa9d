// The audio of a cut system or program stream: of each audio stream the
// frames that play over the video's time, from the one playing at its
// start to the one playing at its end. Frames before are cut (their bytes
// made header stuffing or padding packets of the same length, the time
// stamp moved to the first frame kept); the audio of the last frames,
// which the multiplexer put behind the range's packs, comes from the packs
// after them, their other packets made padding. Packs keep their size.
#pragma once

#include <cstdint>
#include <string>

#include <utility>
#include <vector>

#include "cut/audio_timeline.h"
#include "cut/cut_plan.h"

// For the packs kept, [from, to) of the file at fd; *after gets the packs
// after them to keep as [begin, end). An unknown time keeps every whole
// frame of the range. Empty on success, else the message.
std::string TrimAudioEdges(int fd, int64_t from, int64_t to, const VideoTime &time, CutPlan *plan,
                           std::vector<std::pair<int64_t, int64_t>> *after);

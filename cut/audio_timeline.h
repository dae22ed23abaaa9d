// One audio stream's bytes as a cut reads them around one end of its range:
// the packets' payloads joined, cut into frames and timed by the packets'
// time stamps, so that the frames playing over the video's time are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cut/audio_frames.h"

// The time the cut's video plays: the time stamps (90 kHz) of its first
// shown frame and of the end of its last one, each from the pictures at
// that end, so that a jump in the time stamps between (files joined) does
// not move the other; unknown when its pictures carry none.
struct VideoTime {
    bool known = false;
    int64_t start = 0, end = 0;
};

struct AudioStretch {
    AudioCoding coding = AudioCoding::other;
    double lpcmBytesPerTick = 0;  // LPCM: its rate, from the first packet
    std::vector<uint8_t> bytes;
    // Per packet, in file order: where its bytes begin in bytes and its
    // time stamp (-1: none).
    std::vector<size_t> starts;
    std::vector<int64_t> pts;

    void Add(const uint8_t *data, size_t n, int64_t timeStamp);
};

struct AudioUnit {
    size_t begin = 0, end = 0;  // bytes of the stretch
    double time = 0;            // 90 kHz ticks after the origin
    bool opens = true;          // a cut may start with it
};

// The frames of the stretch (for LPCM, which has none a cut can find, its
// packets), timed relative to origin (33-bit time stamps, wrapped). Frames
// before the first whole one and after the last are not units. *timed is
// false when no packet's time stamp names a unit.
std::vector<AudioUnit> AudioUnits(const AudioStretch &s, int64_t origin, bool *timed);

// A stretch's units and the bytes [from, to) to keep of it for the video
// of time: from the unit playing at the video's start (the first when all
// start later; the last before it that opens, for LPCM) to the last one
// starting before its end. head: the stretch holds the range's start;
// tail: its end (both for a short range). Of an end the stretch does not
// hold, every byte is kept; when the stretch or the video carries no time
// stamps, every whole unit.
struct KeptAudio {
    std::vector<AudioUnit> units;
    bool timed = false;
    int64_t origin = 0;
    size_t from = 0, to = 0;

    // The time stamp of unit u: its time, or own when not timed.
    int64_t Stamp(const AudioUnit &u, int64_t own) const;
};
KeptAudio KeepForVideo(const AudioStretch &s, const VideoTime &time, bool head, bool tail);

// pts - origin in ticks, the short way round the 33-bit clock.
double TimeAfter(int64_t pts, int64_t origin);

// pts + ticks as a 33-bit time stamp.
int64_t AddTicks(int64_t pts, double ticks);

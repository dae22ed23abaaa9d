// The frames the decode runs handed out last, kept as decoded planes so
// that a frame asked for again costs one conversion. Bounded: at most a
// sixteenth of the physical memory and at most 512 MiB; the oldest frame
// goes first. Released at the next load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "access/decode_run.h"

class FrameCache {
public:
    FrameCache();
    // Copies frame's planes (a frame of that number already kept is left).
    void Put(const HandedFrame &frame);
    // Frame n as it was kept, when the record's picture size is still the
    // one it was handed out in; null otherwise. Valid until the next Put.
    const HandedFrame *Find(int n, int width, int height) const;
    void Clear();
    size_t Bytes() const { return bytes_; }
    size_t Bound() const { return bound_; }
    // A bound of the caller's own (0: the default); one below a frame's
    // size keeps no frame (zunt-cli, which shows each frame once).
    void SetBound(size_t bytes);

private:
    // Bytes left as they come: every byte is written by Put, so a fresh
    // frame's memory is not zero-filled first (a 1920x1080 frame is 3 MB,
    // new memory on every step until the cache is full).
    struct Planes {
        std::unique_ptr<unsigned char[]> data;
        size_t size = 0;
    };
    struct Entry {
        HandedFrame frame;
        Planes planes;
    };
    std::deque<Entry> entries_;
    Planes spare_;  // the planes of the frame last evicted, for reuse
    size_t bytes_ = 0;
    size_t bound_;
};

// The default bound: min(physical memory / 16, 512 MiB).
size_t FrameCacheBound();

/*
 * Keeps copies of decoded frames in memory up to a byte bound, so that a frame asked for again
 * needs no decoding. Put appends a copy and drops frames from the front, oldest first, to make
 * room; Find looks a frame up by number. Both rely on bytes_ being the sum of the entries' buffer
 * sizes.
 */
#include "access/frame_cache.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// Room past each plane for the conversion's whole-vector loads.
constexpr size_t kSlack = 64;

size_t PlaneBytes(const DecoderFrame &f, int plane)
{
    return plane == 0 ? (size_t)f.codedWidth * (size_t)f.codedHeight : (size_t)f.chromaWidth * (size_t)f.chromaHeight;
}

}  // namespace

size_t FrameCacheBound()
{
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    constexpr size_t kMost = (size_t)512 << 20;
    // With the memory size unknown the bound is 64 MiB; otherwise a sixteenth of memory, so 4 GiB
    // gives 256 MiB.
    if (pages <= 0 || pageSize <= 0)
        return kMost / 8;
    return std::min(kMost, (size_t)pages / 16 * (size_t)pageSize);
}

FrameCache::FrameCache() : bound_(FrameCacheBound()) {}

void FrameCache::SetBound(size_t bytes)
{
    // Zero brings back the default bound.
    bound_ = bytes ? bytes : FrameCacheBound();
    while (bytes_ > bound_ && !entries_.empty()) {
        bytes_ -= entries_.front().planes.size;
        entries_.pop_front();
    }
}

void FrameCache::Clear()
{
    entries_.clear();
    spare_ = Planes();
    bytes_ = 0;
}

const HandedFrame *FrameCache::Find(int n, int width, int height) const
{
    // A number held at another picture size counts as a miss.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->frame.number == n)
            return it->frame.width == width && it->frame.height == height ? &it->frame : nullptr;
    return nullptr;
}

void FrameCache::Put(const HandedFrame &frame)
{
    const DecoderFrame &f = frame.frame;
    if (!f.planes[0] || !f.planes[1] || !f.planes[2] || f.codedWidth <= 0 || f.codedHeight <= 0)
        return;
    for (const Entry &e : entries_)
        if (e.frame.number == frame.number)
            return;
    size_t sizes[3] = {PlaneBytes(f, 0), PlaneBytes(f, 1), PlaneBytes(f, 2)};
    size_t total = sizes[0] + sizes[1] + sizes[2] + 3 * kSlack;
    // This also keeps the loop below from reaching an empty list: with no entries bytes_ is 0 and
    // total fits.
    if (total > bound_)
        return;
    while (bytes_ + total > bound_) {
        // The oldest frame goes; its memory serves the next of its size.
        bytes_ -= entries_.front().planes.size;
        spare_ = std::move(entries_.front().planes);
        entries_.pop_front();
    }
    Entry e;
    if (spare_.size == total) {
        e.planes = std::move(spare_);
        spare_ = Planes();
    } else {
        e.planes.data = std::make_unique_for_overwrite<unsigned char[]>(total);
        e.planes.size = total;
    }
    e.frame = frame;
    unsigned char *at = e.planes.data.get();
    for (int p = 0; p < 3; p++) {
        memcpy(at, f.planes[p], sizes[p]);
        memset(at + sizes[p], 0, kSlack);
        // The copy must point at its own buffer, as the decoder reuses its planes; moving the
        // entry leaves that buffer in place.
        e.frame.frame.planes[p] = at;
        at += sizes[p] + kSlack;
    }
    bytes_ += total;
    entries_.push_back(std::move(e));
}

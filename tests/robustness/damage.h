// Damaged copies of a committed stream.
#pragma once

#include <cstdint>
#include <vector>

#include "robustness/stream_layout.h"

namespace robustness {

Bytes Cut(const Bytes &b, size_t n);
Bytes Insert(const Bytes &b, size_t at, const Bytes &more);
Bytes Append(const Bytes &b, const Bytes &more);
// Writes bytes at the file offsets of video stream positions pos, pos + 1, ...
Bytes OverwriteVideo(const Bytes &b, const Layout &l, size_t pos, const Bytes &bytes);
// Flips count bytes of slice data, chosen with this seed, such that no start
// code prefix appears or goes away.
Bytes FlipSliceBytes(const Bytes &b, const Layout &l, unsigned seed, int count);
// Sets the size fields of every sequence header (12 bits each) and, when
// extension is 0..3, both size extensions of every sequence extension.
Bytes AnnounceSize(const Bytes &b, const Layout &l, unsigned width12, unsigned height12, int extension = -1);

}  // namespace robustness

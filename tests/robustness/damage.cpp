/*
 * Makes damaged copies of a stream in memory and leaves the input as it was. Cut, Insert and
 * Append count in file offsets; the other functions count in video stream positions and turn each
 * into a file offset through the Layout, because packet headers can lie between neighbouring video
 * bytes.
 */
#include "robustness/damage.h"

#include <random>

namespace robustness {

Bytes Cut(const Bytes &b, size_t n)
{
    return Bytes(b.begin(), b.begin() + (ptrdiff_t)std::min(n, b.size()));
}

Bytes Insert(const Bytes &b, size_t at, const Bytes &more)
{
    // at may equal b.size(), which is how Append uses it, but must not exceed it.
    Bytes out(b.begin(), b.begin() + (ptrdiff_t)at);
    out.insert(out.end(), more.begin(), more.end());
    out.insert(out.end(), b.begin() + (ptrdiff_t)at, b.end());
    return out;
}

Bytes Append(const Bytes &b, const Bytes &more)
{
    return Insert(b, b.size(), more);
}

Bytes OverwriteVideo(const Bytes &b, const Layout &l, size_t pos, const Bytes &bytes)
{
    Bytes out = b;
    for (size_t i = 0; i < bytes.size(); i++)
        out[FileOffset(l, pos + i)] = bytes[i];
    return out;
}

namespace {

// A 0x00 0x00 0x01 prefix covering position p, in the video stream.
bool PrefixNear(const Bytes &v, size_t p)
{
    for (size_t s = p >= 2 ? p - 2 : 0; s <= p && s + 2 < v.size(); s++)
        if (v[s] == 0 && v[s + 1] == 0 && v[s + 2] == 1)
            return true;
    return false;
}

}  // namespace

Bytes FlipSliceBytes(const Bytes &b, const Layout &l, unsigned seed, int count)
{
    std::vector<size_t> candidates = SliceData(l, 8);
    Bytes out = b;
    if (candidates.empty())
        return out;
    Bytes video = l.video;
    // mt19937 gives the same sequence on every platform, so a seed names one fixed damage.
    std::mt19937 random(seed);
    for (int flipped = 0, tries = 0; flipped < count && tries < 100 * count; tries++) {
        size_t p = candidates[random() % candidates.size()];
        uint8_t old = video[p];
        // The mask is 1 to 255, never 0, so each draw changes the byte it picks.
        video[p] = (uint8_t)(old ^ (1 + random() % 255));
        // The start codes, and so the index, stay as they were.
        bool changes = false;
        // Looks at the changed bytes: a prefix beginning at p - 4 to p + 2 rejects the draw, which
        // still uses up a try.
        for (size_t q = p >= 2 ? p - 2 : 0; q <= p + 2 && q < video.size(); q++)
            changes = changes || PrefixNear(video, q);
        if (changes) {
            video[p] = old;
            continue;
        }
        out[FileOffset(l, p)] = video[p];
        flipped++;
    }
    return out;
}

Bytes AnnounceSize(const Bytes &b, const Layout &l, unsigned width12, unsigned height12, int extension)
{
    Bytes out = b;
    for (size_t pos : CodesOf(l, 0xB3)) {
        if (!Contiguous(l, pos, 7))
            continue;
        // 720 x 576 is 0x2D0 and 0x240, stored as 2D 02 40.
        out[FileOffset(l, pos + 4)] = (uint8_t)(width12 >> 4);
        out[FileOffset(l, pos + 5)] = (uint8_t)((width12 & 0xF) << 4 | height12 >> 8);
        out[FileOffset(l, pos + 6)] = (uint8_t)(height12 & 0xFF);
    }
    if (extension < 0)
        return out;
    for (size_t pos : CodesOf(l, 0xB5)) {
        if (!Contiguous(l, pos, 7) || (l.video[pos + 4] >> 4) != 1)
            continue;
        // horizontal_size_extension: bit 15 and 16 after the start code,
        // vertical_size_extension: bits 17 and 18.
        size_t b5 = FileOffset(l, pos + 5), b6 = FileOffset(l, pos + 6);
        // Extension 3 sets the low bit of b5 and the top three bits of b6; above a 12-bit 4095
        // that makes 3 * 4096 + 4095 = 16383.
        out[b5] = (uint8_t)((out[b5] & 0xFE) | (extension >> 1));
        out[b6] = (uint8_t)((out[b6] & 0x1F) | (extension & 1) << 7 | extension << 5);
    }
    return out;
}

}  // namespace robustness

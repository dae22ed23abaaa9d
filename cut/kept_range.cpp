/*
 * Widens a requested span of displayed frames to picture types it can start and end on, then finds
 * the stored pictures that takes. Display order and index order differ, so the ends are settled in
 * frames first and only then mapped to index entries.
 */
#include "cut/kept_range.h"

#include "present/display_order.h"

std::string FindKeptRange(const PicEntry *index, int count, int first, int last, KeptRange *range)
{
    if (first < 0 || last < 0)
        return "frame numbers start at 0";
    if (first > last)
        return "first frame " + std::to_string(first) + " is after last frame " + std::to_string(last);
    if (count <= 0 || !index)
        return "the file has no frames";
    if (last >= count)
        return "frame " + std::to_string(last) + " is past the last frame (" + std::to_string(count - 1) + ")";
    std::vector<int> picture = DisplayedPictures(index, count);  // the entry each frame shows
    std::vector<int> shown(count, -1);  // the frame each entry is shown as
    for (int f = 0; f < count; f++)
        if (picture[f] >= 0 && picture[f] < count)
            shown[picture[f]] = f;
    int from = first;
    while (from >= 0 && (picture[from] < 0 || index[picture[from]].type != 'I'))
        from--;
    if (from < 0)
        return "no I-frame at or before frame " + std::to_string(first);
    int to = last;
    while (to < count - 1 && index[picture[to]].type != 'I' && index[picture[to]].type != 'P')
        to++;
    range->firstFrame = from;
    range->lastFrame = to;
    range->firstPicture = picture[from];
    range->lastPicture = range->firstPicture;
    // The frame shown last needn't be stored last. With I2 B0 B1 P5 B3 B4 stored (numbers are
    // frames) and 3-4 asked for, frames 2-5 are kept and lastPicture is entry 5, the B4.
    for (int i = range->firstPicture; i < count; i++)
        if (shown[i] >= from && shown[i] <= to)
            range->lastPicture = i;
    range->dropped.clear();
    // In that example entries 1 and 2, shown before the I, are dropped. So is an entry no frame
    // shows, its -1 being below from.
    for (int i = range->firstPicture; i <= range->lastPicture; i++)
        if (shown[i] < from || shown[i] > to)
            range->dropped.push_back(i);
    return "";
}

namespace {

// "(1118 frames)", "(1 frame)"
std::string FramesText(const KeptRange &range)
{
    return " (" + std::to_string(range.Frames()) + (range.Frames() == 1 ? " frame)" : " frames)");
}

}  // namespace

std::string KeptRangeText(const KeptRange &range)
{
    return "kept frames " + std::to_string(range.firstFrame) + "-" + std::to_string(range.lastFrame) + FramesText(range);
}

std::string RangeStatusText(int first, int last, const KeptRange &range)
{
    std::string marked = "Range " + std::to_string(first) + "-" + std::to_string(last);
    std::string frames = FramesText(range);
    if (first == range.firstFrame && last == range.lastFrame)
        return marked + frames;
    return marked + ", saves " + std::to_string(range.firstFrame) + "-" + std::to_string(range.lastFrame) + frames;
}

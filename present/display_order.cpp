#include "present/display_order.h"

namespace {

// Everything but a B-picture is a reference, as the decoder treats it.
bool IsReference(char type) { return type != 'B'; }

// The entry frame `frame` shows, given the last reference at or before it
// (-1 for none).
int ShownEntry(const PicEntry *index, int count, int frame, int lastReference)
{
    int next = frame + 1;
    if (next < count && !IsReference(index[next].type))
        return next;
    return lastReference >= 0 ? lastReference : frame;
}

char Shown(const PicEntry *index, int count, int frame, int lastReference)
{
    return index[ShownEntry(index, count, frame, lastReference)].type;
}

}  // namespace

char DisplayedType(const PicEntry *index, int count, int frame)
{
    if (!index || frame < 0 || frame >= count)
        return ' ';
    // Runs of B-pictures are short in real streams; a file of nothing but
    // B-pictures costs one walk to its start per line drawn.
    int last = frame;
    while (last >= 0 && !IsReference(index[last].type))
        last--;
    return Shown(index, count, frame, last);
}

std::string DisplayedTypes(const PicEntry *index, int count)
{
    std::string types;
    if (!index || count <= 0)
        return types;
    types.reserve(count);
    int last = -1;
    for (int frame = 0; frame < count; frame++) {
        if (IsReference(index[frame].type))
            last = frame;
        types += Shown(index, count, frame, last);
    }
    return types;
}

std::vector<int> DisplayedPictures(const PicEntry *index, int count)
{
    std::vector<int> entries;
    if (!index || count <= 0)
        return entries;
    entries.reserve(count);
    int last = -1;
    for (int frame = 0; frame < count; frame++) {
        if (IsReference(index[frame].type))
            last = frame;
        entries.push_back(ShownEntry(index, count, frame, last));
    }
    return entries;
}

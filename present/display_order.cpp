#include "present/display_order.h"

namespace {

// Everything but a B-picture is a reference, as the decoder treats it.
bool IsReference(char type) { return type != 'B'; }

// Frame `frame`'s letter, given the last reference at or before it (-1
// for none).
char Shown(const PicEntry *index, int count, int frame, int lastReference)
{
    int next = frame + 1;
    if (next < count && !IsReference(index[next].type))
        return index[next].type;
    return lastReference >= 0 ? index[lastReference].type : index[frame].type;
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

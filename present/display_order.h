// Which picture of the index each frame number shows. A decode run numbers
// frames in display order, while the index is in coding order: a B-picture
// is displayed as soon as it is decoded, an I- or P-picture only when the
// next reference picture (or the end of the stream) arrives.
#pragma once

#include <string>
#include <vector>

#include "analysis/mpeg_info.h"

// The type letter of the picture shown as frame `frame` (0 <= frame <
// count), as the decoder hands frames out: the picture after it in coding
// order hands it out, a B-picture itself, a reference picture the
// reference before it; the last frame is the last reference. A frame that
// no reference precedes (a stream starting with B-pictures) keeps the
// letter of its own entry. ' ' for a frame outside the index.
char DisplayedType(const PicEntry *index, int count, int frame);

// The letters of all frames in one pass, for listing a whole file.
std::string DisplayedTypes(const PicEntry *index, int count);

// The entry of the index (coding order) that each frame shows, by the same
// rule, for all frames in one pass: frame 1 of "I P B" is entry 2.
std::vector<int> DisplayedPictures(const PicEntry *index, int count);

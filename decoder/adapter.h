// What header parsing tells the picture decoder adapter.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives one unit's bytes to the picture decoder (ignored outside decode runs).
void AdapterFeed(const uint8_t *unit, size_t length);
// A picture header has been parsed; called before the header is fed.
void AdapterPictureHeader();
// True while units that begin before the restart picture are passed over.
bool AdapterPassOver(int64_t unitOffset);
// True when the picture whose header was just parsed (starting at
// unitOffset) is to be passed over whole: a B-picture the run does not list.
bool AdapterPassOverPicture(int64_t unitOffset);
// The MPEG-2 picture header just fed has no picture coding extension
// (damage took its start code): the picture is not decoded but concealed
// whole, the same whichever pictures the run decoded before.
void AdapterPictureWithoutExtension();

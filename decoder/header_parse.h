#pragma once

#include <cstddef>
#include <cstdint>

// Parses one sequence header, extension or picture header unit into the
// record and the stream state; other units are left alone.
void ParseHeaderUnit(const uint8_t *unit, size_t length);

// What a sequence header with its extension fixes for a sequence run: the
// record's size, and the stream state that the frame stores and the
// hand-out follow.
struct SequenceShape {
    int width, height, chromaFormat, mpeg2, progressiveSequence;
    bool operator==(const SequenceShape &) const = default;
};
SequenceShape CurrentSequenceShape();
// Told by DecoderBeginSequence (true) and DecoderEndSequence (false).
// While a run is open, DecoderReadHeaders returns 0 at a sequence header
// of another shape and leaves it for the next call.
void SequenceRunOpened(bool open);

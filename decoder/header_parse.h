#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/decoder_core.h"

// Parses one sequence header, extension or picture header unit into the
// record and the stream state; other units are left alone.
void ParseHeaderUnit(const uint8_t *unit, size_t length);

SequenceShape CurrentSequenceShape();
// Told by DecoderBeginSequence (true) and DecoderEndSequence (false).
// While a run is open, DecoderReadHeaders returns 0 at a sequence header
// of another shape and leaves it for the next call.
void SequenceRunOpened(bool open);

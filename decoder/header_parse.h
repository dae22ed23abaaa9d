#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/decoder_core.h"

// Parses one sequence header, extension or picture header unit into the
// record and the stream state; other units are left alone.
void ParseHeaderUnit(const uint8_t *unit, size_t length);

// Whether the unit at the input position is a sequence header that
// announces no picture (SequenceAnnouncesAPicture, with the sequence
// extension after it), also one cut short before its sizes. Reads on in
// the input: pointers from InputUnit taken before are gone.
bool DamagedSequenceHeader();
// A decode run passes over such a header and the extensions and user data
// that follow it, as if they were not in the stream: true when the unit at
// the input position (of start code code) is one of them; every unit read
// goes through here.
bool PassOverDamagedSequence(uint8_t code);

SequenceShape CurrentSequenceShape();
// Told by DecoderBeginSequence (true) and DecoderEndSequence (false).
// While a run is open, DecoderReadHeaders returns 0 at a sequence header
// of another shape and leaves it for the next call.
void SequenceRunOpened(bool open);

// Start-code units of the elementary video stream, for header parsing and
// for feeding the picture decoder. A unit is a start code and the bytes up to
// the next 0x000001 prefix.
#pragma once

#include <cstddef>
#include <cstdint>

// The unit at the current (byte-aligned, start code) position. Its bytes
// stay valid until the next input call; at most kMaxUnit bytes long.
const uint8_t *InputUnit(size_t *length);
// The unit that begins skip bytes after the current one (skip: the current
// unit's length), without moving; it need not begin with a start code when
// the current unit was cut at kMaxUnit. Invalidates earlier unit pointers.
const uint8_t *InputUnitAfter(size_t skip, size_t *length);
void InputConsume(size_t n);
// File offset of the current unit's first byte; -1 for the sequence end
// codes that follow the end of the input.
int64_t InputUnitOffset();
// True when bytes of the stream were lost after the current unit's first
// byte and at or before its end (length: its length): it may be cut short,
// or hold bytes that do not belong to it.
bool InputUnitCutShort(size_t length);

constexpr size_t kMaxUnit = 8u << 20;

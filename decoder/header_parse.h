#pragma once

#include <cstddef>
#include <cstdint>

// Parses one sequence header, extension or picture header unit into the
// record and the stream state; other units are left alone.
void ParseHeaderUnit(const uint8_t *unit, size_t length);

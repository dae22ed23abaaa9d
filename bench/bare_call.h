// The floor that one call per pixel sets: a callback that only stores the
// three bytes, called through a function pointer for every pixel.
#pragma once

#include <cstddef>

// Calls it `pixels` times, storing into a buffer of its own.
void CallBare(size_t pixels);

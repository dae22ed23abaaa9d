// Uncompressed 24-bit TGA images, origin at the top left.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kTgaHeaderSize = 18;

// The 18 header bytes for a width x height image; both are stored in their
// low 16 bits.
void MakeTgaHeader(unsigned char header[kTgaHeaderSize], int width, int height);

// Writes the header and width x height x 3 bytes of packed BGR rows to a
// temporary file beside path and renames it to path. sourceFd is the file
// being viewed (-1: none), which is never overwritten. Returns null on
// success, otherwise the failure's text; path is then as it was before.
const char *WriteTga(const char *path, const unsigned char *pixels, int width, int height, int sourceFd);

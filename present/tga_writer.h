// Uncompressed 24-bit TGA images, origin at the top left.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kTgaHeaderSize = 18;

// The 18 header bytes for a width x height image; both are stored in their
// low 16 bits.
void MakeTgaHeader(unsigned char header[kTgaHeaderSize], int width, int height);

// Writes the header and width x height x 3 bytes of packed BGR rows.
// Returns 0 on success, otherwise errno of the failing step (the file may
// then hold part of the image).
int WriteTga(const char *path, const unsigned char *pixels, int width, int height);

/*
 * Writes a TGA image as an 18-byte header followed by the caller's rows unchanged, through a
 * SafeOutput that is committed only when both writes succeed.
 */
#include "present/tga_writer.h"

#include <cstring>

#include "output/safe_output.h"

void MakeTgaHeader(unsigned char header[kTgaHeaderSize], int width, int height)
{
    memset(header, 0, kTgaHeaderSize);
    header[2] = 2;  // uncompressed true-colour
    // Sizes are stored low byte first: a width of 720 (0x2D0) becomes 0xD0, 0x02.
    header[12] = (unsigned char)(width & 0xFF);
    header[13] = (unsigned char)((width >> 8) & 0xFF);
    header[14] = (unsigned char)(height & 0xFF);
    header[15] = (unsigned char)((height >> 8) & 0xFF);
    header[16] = 24;
    header[17] = 0x20;  // rows top to bottom
}

const char *WriteTga(const char *path, const unsigned char *pixels, int width, int height, int sourceFd)
{
    SafeOutput out;
    if (OutputOpen(&out, path, sourceFd) != OutputStatus::ok)
        return OutputErrorText(out);
    unsigned char header[kTgaHeaderSize];
    MakeTgaHeader(header, width, height);
    // Widened before multiplying, so the product is not computed in int; a zero or negative side
    // gives no pixel bytes.
    size_t bytes = width > 0 && height > 0 ? (size_t)width * (size_t)height * 3 : 0;
    if (!OutputWrite(&out, header, sizeof header) || !OutputWrite(&out, pixels, bytes)) {
        OutputDiscard(&out);
        return OutputErrorText(out);
    }
    if (OutputCommit(&out) != OutputStatus::ok)
        return OutputErrorText(out);
    return nullptr;
}

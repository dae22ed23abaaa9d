#include "present/tga_writer.h"

#include <cerrno>
#include <cstring>

void MakeTgaHeader(unsigned char header[kTgaHeaderSize], int width, int height)
{
    memset(header, 0, kTgaHeaderSize);
    header[2] = 2;  // uncompressed true-colour
    header[12] = (unsigned char)(width & 0xFF);
    header[13] = (unsigned char)((width >> 8) & 0xFF);
    header[14] = (unsigned char)(height & 0xFF);
    header[15] = (unsigned char)((height >> 8) & 0xFF);
    header[16] = 24;
    header[17] = 0x20;  // rows top to bottom
}

int WriteTga(const char *path, const unsigned char *pixels, int width, int height)
{
    errno = 0;
    FILE *f = fopen(path, "wb");
    if (!f)
        return errno ? errno : EIO;
    unsigned char header[kTgaHeaderSize];
    MakeTgaHeader(header, width, height);
    size_t bytes = width > 0 && height > 0 ? (size_t)width * (size_t)height * 3 : 0;
    int error = 0;
    if (fwrite(header, 1, sizeof header, f) != sizeof header ||
        (bytes && fwrite(pixels, 1, bytes, f) != bytes))
        error = errno ? errno : EIO;
    // A full disk often shows only when the buffered bytes are flushed.
    if (fclose(f) != 0 && !error)
        error = errno ? errno : EIO;
    return error;
}

// The TGA the frame peers write: as zunt-cli writes one, synced to the disk
// before the program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

inline bool WriteTga(const char *path, const uint8_t *rgb, int width, int height, int stride)
{
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = (uint8_t)width;
    header[13] = (uint8_t)(width >> 8);
    header[14] = (uint8_t)height;
    header[15] = (uint8_t)(height >> 8);
    header[16] = 24;
    header[17] = 0x20;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write(fd, header, sizeof header) == (ssize_t)sizeof header;
    for (int y = 0; ok && y < height; y++)
        ok = write(fd, rgb + (size_t)y * (size_t)stride, (size_t)width * 3) == (ssize_t)width * 3;
    ok = ok && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

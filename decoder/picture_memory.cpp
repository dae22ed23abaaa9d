/*
 * Weighs the bytes one picture size would take against a fixed share of the machine's memory, and
 * answers with a text when they exceed it.
 */
#include "decoder/picture_memory.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

uint64_t MemoryAtHand()
{
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // An unknown memory size becomes the largest value, leaving only an address-space limit, if
    // one is set, to lower it.
    uint64_t bytes = pages > 0 && size > 0 ? (uint64_t)pages * (uint64_t)size : UINT64_MAX;
    struct rlimit r;
    if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY && (uint64_t)r.rlim_cur < bytes)
        bytes = (uint64_t)r.rlim_cur;
    return bytes;
}

uint64_t PictureMemoryNeed(int codedWidth, int codedHeight, int chromaWidth, int chromaHeight, int width,
                           int height)
{
    uint64_t store = (uint64_t)codedWidth * (uint64_t)codedHeight +
                     2 * (uint64_t)chromaWidth * (uint64_t)chromaHeight;
    uint64_t frame = 3 * (uint64_t)(width > 0 ? width : 0) * (uint64_t)(height > 0 ? height : 0);
    // For 1920 x 1088 coded with 960 x 544 chroma, shown at 1920 x 1080: 4 * 3133440 + 6220800 =
    // 18754560 bytes.
    return 4 * store + frame;
}

std::string DeclinePicture(uint64_t need, int width, int height)
{
    uint64_t limit = MemoryAtHand() / kPictureMemoryShare;
    if (need <= limit)
        return {};
    char text[200];
    snprintf(text, sizeof text,
             "A picture of %d x %d needs %llu MB to decode and show, more than the %llu MB "
             "(an eighth of the memory) one picture may take\n",
             width, height, (unsigned long long)(need >> 20), (unsigned long long)(limit >> 20));
    return text;
}

/*
 * Folds bytes into a number, first byte highest: 01 02 gives 258.
 */
#include "demux/demux.h"

uint32_t ReadBigEndian(const unsigned char *bytes, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; i++)
        value = value << 8 | bytes[i];
    return value;
}

/*
 * Checks ReadBigEndian's byte order at lengths 4, 2 and 1, with high bits set.
 */
#include <gtest/gtest.h>

#include "container/big_endian.h"

TEST(ReadBigEndian, FirstByteMostSignificantAndUnsigned)
{
    const uint8_t b[4] = {0xFF, 0x00, 0x01, 0xBA};
    EXPECT_EQ(ReadBigEndian(b, 4), 0xFF0001BAu);
    EXPECT_EQ(ReadBigEndian(b + 2, 2), 0x01BAu);
    EXPECT_EQ(ReadBigEndian(b, 1), 0xFFu);
}

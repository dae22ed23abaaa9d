// The block reader with a reading thread must hand out exactly what the
// plain one does, through every mix of waits for bytes and skips: within a
// block, across block boundaries, and past the blocks read ahead.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "common/temp_file.h"
#include "decoder/raw_reader.h"

namespace {

struct Reader {
    RawReader r;
    int fd;
    Reader(const std::string &path, bool ahead, size_t cap, off_t from)
    {
        fd = open(path.c_str(), O_RDONLY);
        lseek(fd, from, SEEK_SET);
        EXPECT_TRUE(ahead ? RawOpenAhead(&r, fd, cap) : RawOpen(&r, fd, cap));
    }
    ~Reader()
    {
        RawClose(&r);
        close(fd);
    }
};

TEST(RawReader, ReadingAheadHandsOutWhatPlainReadingDoes)
{
    std::mt19937 random(5);
    std::vector<uint8_t> bytes(3 * 1024 * 1024 + 77);
    for (uint8_t &b : bytes)
        b = (uint8_t)random();
    zunt_test::TempDir dir;
    std::string path = dir.Write("data", bytes);

    for (size_t cap : {4096u, 16384u}) {
        for (off_t from : {0, 12345}) {
            SCOPED_TRACE("cap " + std::to_string(cap) + " from " + std::to_string(from));
            Reader plain(path, false, cap, from), ahead(path, true, cap, from);
            std::mt19937 ops(cap + (unsigned)from);
            for (int step = 0; step < 20000 && plain.r.state == 0; step++) {
                unsigned kind = ops() % 8;
                uint64_t skip;
                if (kind < 5) {
                    size_t n = 1 + ops() % (kind == 0 ? cap : 400);
                    bool a = RawEnsure(&plain.r, n), b = RawEnsure(&ahead.r, n);
                    ASSERT_EQ(a, b) << "step " << step;
                    ASSERT_EQ(RawOffset(&plain.r), RawOffset(&ahead.r)) << "step " << step;
                    ASSERT_EQ(RawAvail(&plain.r) >= n, RawAvail(&ahead.r) >= n);
                    size_t common = std::min(RawAvail(&plain.r), RawAvail(&ahead.r));
                    ASSERT_EQ(0, memcmp(RawPtr(&plain.r), RawPtr(&ahead.r), common)) << "step " << step;
                    skip = ops() % (n + 1);  // some of what was asked for is used
                } else {
                    // Inside what is held, into the next blocks, far ahead.
                    skip = kind == 5 ? ops() % 300 : kind == 6 ? ops() % (2 * cap) : ops() % (40 * cap);
                }
                RawSkip(&plain.r, skip);
                RawSkip(&ahead.r, skip);
                ASSERT_EQ(RawOffset(&plain.r), RawOffset(&ahead.r));
            }
            EXPECT_EQ(plain.r.state, ahead.r.state);
        }
    }
}

TEST(RawReader, AReadErrorIsReportedWithReadingAhead)
{
    zunt_test::TempDir dir;
    int fd = open(dir.path().c_str(), O_RDONLY);  // reading a folder fails
    RawReader r;
    ASSERT_TRUE(RawOpenAhead(&r, fd, 4096));
    EXPECT_FALSE(RawEnsure(&r, 1));
    EXPECT_EQ(r.state, -1);
    RawClose(&r);
    close(fd);
}

}  // namespace

/*
 * Finds the benchmark streams, reads or copies whole files, and supplies the clock and percentile
 * for the measurements. The reading and copying functions report a failure only through what they
 * return: a short or zero count, or fewer bytes. Each of the two block loops keeps one static
 * buffer, so neither function may run in two threads at once.
 */
#include "bench/streams.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

std::string streamDir;

std::string StreamPath(const char *name)
{
    return streamDir + "/" + name;
}

uint64_t ReadWholeFile(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Page-aligned: the kernel copies into a misaligned buffer several
    // times slower, and the limit is the fastest plain reading.
    constexpr size_t kBlock = 1u << 20;
    // Allocated on the first call and kept, so later calls do not pay for the allocation.
    static uint8_t *block = static_cast<uint8_t *>(aligned_alloc(4096, kBlock));
    uint64_t total = 0;
    for (;;) {
        ssize_t n = read(fd, block, kBlock);
        if (n <= 0)
            break;
        total += (uint64_t)n;
    }
    close(fd);
    return total;
}

std::vector<uint8_t> LoadFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    off_t size = lseek(fd, 0, SEEK_END);
    if (size > 0) {
        bytes.resize((size_t)size);
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, (off_t)got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        // Reading can end before the size found above, on an error or when the file shrank; only
        // the bytes really read are kept.
        bytes.resize(got);
    }
    close(fd);
    return bytes;
}

uint64_t CopyWholeFile(const std::string &path, const std::string &to, bool flush)
{
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    constexpr size_t kBlock = 1u << 20;
    static uint8_t *block = static_cast<uint8_t *>(aligned_alloc(4096, kBlock));
    uint64_t total = 0;
    ssize_t n;
    // A failed or short write ends the loop without counting its block, so a total below the
    // file's size shows that the copy is incomplete.
    while (in >= 0 && out >= 0 && (n = read(in, block, kBlock)) > 0 && write(out, block, (size_t)n) == n)
        total += (uint64_t)n;
    if (in >= 0)
        close(in);
    if (out >= 0) {
        if (flush)
            fsync(out);
        close(out);
    }
    return total;
}

double Seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

double Percentile(std::vector<double> &values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank: for 12 values and p = 0.5, 5.5 + 0.5 gives index 6, the upper of
    // the two middle values.
    size_t i = (size_t)(p * (double)(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

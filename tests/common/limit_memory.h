// Makes the next large allocations of this (child) process fail.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace zunt_test {

// The address space ends bytesMore above what the process uses now
// (from /proc/self/statm, in pages).
inline void LimitMemory(size_t bytesMore)
{
    long pages = 0;
    if (FILE *f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + bytesMore;
    struct rlimit r = {limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

}  // namespace zunt_test

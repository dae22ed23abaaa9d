// The streams that scripts/make_bench_streams.sh made, and the plain-reading
// limit that loading and splitting are measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Set from --streams=DIR or ZUNT_BENCH_STREAMS.
extern std::string streamDir;
std::string StreamPath(const char *name);

// Reads the whole file with read() in 1 MiB blocks; 0 when it cannot.
uint64_t ReadWholeFile(const std::string &path);
// Plain copying: read() of path and write() of the same blocks to a new file.
// With flush, the copy is on the disk before it is closed (fsync, as dd
// conv=fsync does).
uint64_t CopyWholeFile(const std::string &path, const std::string &to, bool flush = false);
std::vector<uint8_t> LoadFile(const std::string &path);

// Monotonic clock in seconds.
double Seconds();

// Percentile p (0..1) of the values, which it sorts.
double Percentile(std::vector<double> &values, double p);

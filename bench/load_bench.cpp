// Loading: AnalyzeMPEG from the page cache against plain read() of the same
// file in 1 MiB blocks (what cat does), both timed in every iteration so
// that they share the conditions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "present/frame_sink.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

// maxRatio: the slowest loading allowed, as loading time over reading time.
void BM_AnalyzeMPEG(benchmark::State &state, const char *name, double maxRatio)
{
    std::string path = StreamPath(name);
    uint64_t bytes = ReadWholeFile(path);  // into the page cache
    if (bytes == 0) {
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    double analyze = 0, plain = 0;
    int pictures = 0;
    for (auto _ : state) {
        double t0 = Seconds();
        ReadWholeFile(path);
        double t1 = Seconds();
        MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
        double t2 = Seconds();
        pictures = info->picCount;
        bool failed = info->message[0] && info->message[0] != ' ';
        ReleaseMPEG(info);
        if (failed) {
            state.SkipWithError(info->message);
            return;
        }
        state.SetIterationTime(t2 - t1);
        analyze += t2 - t1;
        plain += t1 - t0;
    }
    double mb = (double)bytes * (double)state.iterations() / 1e6;
    double ratio = analyze / plain;
    state.counters["MB/s"] = mb / analyze;
    state.counters["read_MB/s"] = mb / plain;
    state.counters["ratio"] = ratio;
    state.counters["pictures"] = pictures;
    AddResult({std::string("AnalyzeMPEG, ") + name + Format(" (%.0f MB", (double)bytes / 1e6) +
                   Format(", %.0f pictures)", pictures),
               Format("%.0f MB/s", mb / analyze), Format("read(): %.0f MB/s", mb / plain),
               Format("%.2f", ratio), Format("<= %.2f", maxRatio),
               ratio <= maxRatio ? Verdict::holds : Verdict::fails});
}

// What keeping each picture's size costs: loading with the sizes against
// loading without them, in turn in every iteration. The load runs on one
// thread: its processor time (the kernel's copies included) is compared,
// the fastest of each kind, which other work on the machine disturbs less
// than the wall clock.
double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

void BM_PictureSizes(benchmark::State &state, const char *name)
{
    constexpr double kMaxRatio = 1.05;
    std::string path = StreamPath(name);
    uint64_t bytes = ReadWholeFile(path);
    if (bytes == 0) {
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    auto load = [&](bool keep) {
        double t0 = ThreadSeconds();
        MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback(), 0, keep);
        double t1 = ThreadSeconds();
        ReleaseMPEG(info);
        return t1 - t0;
    };
    double with = 1e30, without = 1e30;
    int round = 0;
    for (auto _ : state) {
        // Each kind first every other time: the first load after a
        // release pays for faults the second does not.
        bool first = round++ % 2 == 0;
        double t = first ? load(true) : 0;
        without = std::min(without, load(false));
        if (!first)
            t = load(true);
        with = std::min(with, t);
        state.SetIterationTime(t);
    }
    double ratio = with / without;
    state.counters["ratio"] = ratio;
    AddResult({std::string("AnalyzeMPEG keeping picture sizes, ") + name + " (fastest processor time)",
               Format("%.0f MB/s", (double)bytes / 1e6 / with), Format("without: %.0f MB/s", (double)bytes / 1e6 / without),
               Format("%.3f", ratio), Format("<= %.2f", kMaxRatio), ratio <= kMaxRatio ? Verdict::holds : Verdict::fails});
}

}  // namespace

#define LOADING(id, file, limit) \
    BENCHMARK_CAPTURE(BM_AnalyzeMPEG, id, file, limit)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond)

LOADING(vcd_100mb, "vcd_100mb.mpg", 1.25);
LOADING(dvd_1gb, "dvd_1gb.mpg", 1.25);
LOADING(dvd_4gb, "dvd_4gb.mpg", 1.25);
// A transport stream: within 1.5 times the time of reading it.
LOADING(dvd_1gb_ts, "dvd_1gb.ts", 1.5);
// Bytes that are no packets are searched over, not stepped over one by one.
LOADING(dvd_zeros_ts, "dvd_zeros.ts", 1.5);
// Keeping the sizes costs at most 5 % of a load.
#define SIZES(id, file) \
    BENCHMARK_CAPTURE(BM_PictureSizes, id, file)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond)
SIZES(vcd_100mb, "vcd_100mb.mpg");
SIZES(dvd_1gb_ts, "dvd_1gb.ts");

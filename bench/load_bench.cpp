// Loading: AnalyzeMPEG from the page cache against plain read() of the same
// file, both timed in every iteration so that they share the conditions.

#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "present/frame_sink.h"

namespace {

// minRatio: the slowest loading allowed, as reading time over loading time.
void BM_AnalyzeMPEG(benchmark::State &state, const char *name, double minRatio)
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
        MpegInfo *info = AnalyzeMPEG(path.c_str(), FrameSinkCallback);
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
    double ratio = plain / analyze;
    state.counters["MB/s"] = mb / analyze;
    state.counters["read_MB/s"] = mb / plain;
    state.counters["ratio"] = ratio;
    state.counters["pictures"] = pictures;
    AddResult({std::string("AnalyzeMPEG, ") + name + Format(" (%.0f MB", (double)bytes / 1e6) +
                   Format(", %.0f pictures)", pictures),
               Format("%.0f MB/s", mb / analyze), Format("read(): %.0f MB/s", mb / plain),
               Format("%.2f", ratio), Format(">= %.2f", minRatio),
               ratio >= minRatio ? Verdict::holds : Verdict::fails});
}

}  // namespace

BENCHMARK_CAPTURE(BM_AnalyzeMPEG, dvd_1gb, "dvd_1gb.mpg", 0.8)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
// A transport stream: within 1.5 times the time of reading it.
BENCHMARK_CAPTURE(BM_AnalyzeMPEG, dvd_1gb_ts, "dvd_1gb.ts", 1 / 1.5)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeMPEG, vcd_big, "vcd_big.mpg", 0.8)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

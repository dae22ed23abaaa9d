// Loading: AnalyzeMPEG from the page cache against plain read() of the same
// file in 1 MiB blocks (what cat does), both timed in every iteration so
// that they share the conditions.

#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "present/frame_sink.h"

namespace {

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
// loading without them, both in every iteration, in turn.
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
        KeepPictureSizes(keep);
        double t0 = Seconds();
        MpegInfo *info = AnalyzeMPEG(path.c_str(), FrameSinkCallback);
        double t1 = Seconds();
        ReleaseMPEG(info);
        return t1 - t0;
    };
    double with = 0, without = 0;
    for (auto _ : state) {
        without += load(false);
        double t = load(true);
        with += t;
        state.SetIterationTime(t);
    }
    KeepPictureSizes(true);
    double ratio = with / without;
    state.counters["ratio"] = ratio;
    AddResult({std::string("AnalyzeMPEG keeping picture sizes, ") + name,
               Format("%.0f MB/s", (double)bytes * (double)state.iterations() / 1e6 / with),
               Format("without: %.0f MB/s", (double)bytes * (double)state.iterations() / 1e6 / without),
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
// Keeping the sizes costs at most 5 % of a load.
#define SIZES(id, file) \
    BENCHMARK_CAPTURE(BM_PictureSizes, id, file)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond)
SIZES(vcd_100mb, "vcd_100mb.mpg");
SIZES(dvd_1gb_ts, "dvd_1gb.ts");

// Saving a range: zunt-cli cut's plan and write (every frame of a 1 GB
// program stream, and of a 1 GB transport stream) against copying the same
// bytes in 1 MiB blocks with fsync, as dd bs=1M conv=fsync does, both timed
// in every iteration. The copies go to the temporary folder and are removed
// afterwards.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "cut/cut.h"
#include "present/frame_sink.h"

namespace {

void BM_Cut(benchmark::State &state, const char *name)
{
    std::string path = StreamPath(name);
    uint64_t bytes = ReadWholeFile(path);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), FrameSinkCallback);
    if (bytes == 0 || (info->message[0] && info->message[0] != ' ') || info->picCount < 2) {
        ReleaseMPEG(info);
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    const char *tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::string cut = folder + "/zunt_bench_cut.mpg", copy = folder + "/zunt_bench_copy.mpg";
    double cutting = 0, copying = 0;
    int64_t written = 0;
    for (auto _ : state) {
        remove(cut.c_str());
        remove(copy.c_str());
        double t0 = Seconds();
        KeptRange range;
        std::string error = CutMPEG(0, info->picCount - 1, cut.c_str(), &range);
        double t1 = Seconds();
        remove(cut.c_str());
        double t2 = Seconds();
        CopyWholeFile(path, copy, true);
        double t3 = Seconds();
        remove(copy.c_str());
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        CutPlan plan;
        PlanCut(0, info->picCount - 1, &range, &plan);
        written = plan.Size();
        state.SetIterationTime(t1 - t0);
        cutting += t1 - t0;
        copying += t3 - t2;
    }
    ReleaseMPEG(info);
    if (cutting == 0)
        return;
    double mb = (double)bytes * (double)state.iterations() / 1e6;
    double ratio = cutting / copying;
    state.counters["MB/s"] = (double)written * (double)state.iterations() / 1e6 / cutting;
    state.counters["copy_MB/s"] = mb / copying;
    state.counters["ratio"] = ratio;
    std::string what = std::string("Cut, every frame of ") + name + Format(" (%.0f MB)", (double)written / 1e6);
    AddResult({what, Format("%.0f MB/s", (double)written * (double)state.iterations() / 1e6 / cutting),
               Format("copying with fsync (dd bs=1M conv=fsync): %.0f MB/s", mb / copying), Format("%.2f", ratio),
               "<= 1.2", ratio <= 1.2 ? Verdict::holds : Verdict::fails});
}

}  // namespace

BENCHMARK_CAPTURE(BM_Cut, dvd_1gb, "dvd_1gb.mpg")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cut, dvd_1gb_ts, "dvd_1gb.ts")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

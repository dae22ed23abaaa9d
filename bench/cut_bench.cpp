// Saving a range: zunt-cli cut's plan and write (every frame of a 1 GB
// program stream, and of a 1 GB transport stream) against copying the same
// bytes in 1 MiB blocks with fsync, as dd bs=1M conv=fsync does, both timed
// in every iteration, taking turns at going first. The copies go to the temporary folder and are removed
// afterwards.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "cut/cut.h"
#include "present/frame_sink.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

void BM_Cut(benchmark::State &state, const char *name)
{
    std::string path = StreamPath(name);
    uint64_t bytes = ReadWholeFile(path);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
    if (bytes == 0 || (info->message[0] && info->message[0] != ' ') || info->picCount < 2) {
        ReleaseMPEG(info);
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    const char *tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::string cut = folder + "/zunt_bench_cut.mpg", copy = folder + "/zunt_bench_copy.mpg";
    std::vector<double> cutting, copying;
    int64_t written = 0;
    int round = 0;
    for (auto _ : state) {
        remove(cut.c_str());
        remove(copy.c_str());
        // Each goes first in every other round: the one that follows the
        // removal of a just-written gigabyte pays for other pages than the
        // one that starts.
        double took[2] = {0, 0};
        std::string error;
        for (int k = 0; k < 2; k++) {
            double t0 = Seconds();
            if ((k + round) % 2 == 0) {
                KeptRange range;
                error = CutMPEG(0, info->picCount - 1, cut.c_str(), &range);
                took[0] = Seconds() - t0;
                remove(cut.c_str());
            } else {
                CopyWholeFile(path, copy, true);
                took[1] = Seconds() - t0;
                remove(copy.c_str());
            }
        }
        round++;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        KeptRange range;
        CutPlan plan;
        PlanCut(0, info->picCount - 1, &range, &plan);
        written = plan.Size();
        state.SetIterationTime(took[0]);
        cutting.push_back(took[0]);
        copying.push_back(took[1]);
    }
    ReleaseMPEG(info);
    if (cutting.size() != (size_t)state.iterations())
        return;
    // Medians: this machine's page cost swings a copy of the same gigabyte
    // two to five times from one run to the next.
    double cut1 = Percentile(cutting, 0.5), copy1 = Percentile(copying, 0.5);
    double mb = (double)bytes / 1e6;
    double ratio = cut1 / copy1;
    state.counters["MB/s"] = (double)written / 1e6 / cut1;
    state.counters["copy_MB/s"] = mb / copy1;
    state.counters["ratio"] = ratio;
    std::string what = std::string("Cut, every frame of ") + name +
                       Format(" (%.0f MB), medians of ", (double)written / 1e6) + std::to_string(cutting.size());
    AddResult({what, Format("%.0f MB/s", (double)written / 1e6 / cut1),
               Format("copying with fsync (dd bs=1M conv=fsync): %.0f MB/s", mb / copy1), Format("%.2f", ratio),
               "<= 1.2", ratio <= 1.2 ? Verdict::holds : Verdict::fails});
}

}  // namespace

BENCHMARK_CAPTURE(BM_Cut, dvd_1gb, "dvd_1gb.mpg")->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cut, dvd_1gb_ts, "dvd_1gb.ts")->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

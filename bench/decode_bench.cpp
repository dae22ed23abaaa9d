// Frame access: DecodeMPEG for random frames, the whole run through the
// pixel callback into the frame buffer, against libmpeg2 alone decoding
// the same pictures (restart picture K to N + 2).

#include <benchmark/benchmark.h>
#include <random>

#include "access/access.h"
#include "analysis/analysis.h"
#include "bench/bare_call.h"
#include "bench/libmpeg2_alone.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "present/frame_sink.h"

namespace {

constexpr int kFrames = 40;
int shownFrame;

void Shown(int frame) { shownFrame = frame; }

void BM_DecodeMPEG(benchmark::State &state, const char *system, const char *elementary)
{
    std::vector<uint8_t> stream = LoadFile(StreamPath(elementary));
    ElementaryIndex index = IndexElementary(stream);
    std::string path = StreamPath(system);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), FrameSinkCallback);
    if (stream.empty() || (info->message[0] && info->message[0] != ' ') ||
        (size_t)info->picCount != index.pictures.size()) {
        ReleaseMPEG(info);
        state.SkipWithError("streams missing or not alike: run scripts/make_bench_streams.sh");
        return;
    }
    int count = info->picCount;
    std::mt19937 random(8);
    std::vector<int> frames(kFrames);
    for (int &n : frames)
        n = (int)(random() % (unsigned)count);
    FrameShownHook = Shown;

    std::vector<double> ours, alone;
    double bare = 0;
    size_t framePixels = (size_t)info->width * (size_t)info->height;
    double decodedPictures = 0, deliveredFrames = 0;
    for (auto _ : state) {
        double run = 0;
        for (int n : frames) {
            FrameSinkCallback(-2, CallbackArg(n), nullptr);
            info->firstFrame = info->lastFrame = n;
            shownFrame = -1;
            double t0 = Seconds();
            DecodeMPEG(info);
            double t1 = Seconds();
            int k = info->firstFrame;
            int last = std::min(n + 2, count - 1);
            double t2 = Seconds();
            int pictures = DecodeAlone(stream, index, k, last);
            double t3 = Seconds();
            CallBare(framePixels * (size_t)(n - k + 1));
            bare += Seconds() - t3;
            if (shownFrame != n || pictures != last - k + 1) {
                state.SkipWithError("a run did not show its frame, or the pictures differ");
                break;
            }
            decodedPictures += pictures;
            deliveredFrames += n - k + 1;
            ours.push_back(t1 - t0);
            alone.push_back(t3 - t2);
            run += t1 - t0;
        }
        state.SetIterationTime(run);
    }
    FrameShownHook = nullptr;
    FrameSinkCallback(-4, nullptr, nullptr);
    ReleaseMPEG(info);
    CloseAlone();
    if (ours.empty())
        return;

    double total = 0, totalAlone = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        total += ours[i];
        totalAlone += alone[i];
    }
    double runs = (double)ours.size();
    double ratio = total / totalAlone;
    double median = Percentile(ours, 0.5) * 1e3, worst = Percentile(ours, 1.0) * 1e3;
    double medianAlone = Percentile(alone, 0.5) * 1e3, worstAlone = Percentile(alone, 1.0) * 1e3;
    state.counters["ms/run"] = total / runs * 1e3;
    state.counters["alone_ms/run"] = totalAlone / runs * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
    state.counters["pictures/run"] = decodedPictures / runs;
    state.counters["frames/run"] = deliveredFrames / runs;
    // Any run that keeps one call per delivered pixel costs at least this.
    double floor = totalAlone + bare;
    state.counters["floor_ratio"] = floor / totalAlone;
    std::string what = std::string("DecodeMPEG, ") + system + Format(", %.0f random frames", kFrames) +
                       Format(" (%.1f pictures decoded", decodedPictures / runs) +
                       Format(", %.1f frames delivered per run)", deliveredFrames / runs);
    AddResult({what, Format("%.2f ms/run", total / runs * 1e3), Format("libmpeg2 alone: %.2f ms/run", totalAlone / runs * 1e3),
               Format("%.2f", ratio), "<= 2", ratio <= 2 ? Verdict::holds : Verdict::fails});
    AddResult({std::string("DecodeMPEG, ") + system + ", median / worst frame",
               Format("%.2f", median) + Format(" / %.2f ms", worst),
               Format("libmpeg2 alone: %.2f", medianAlone) + Format(" / %.2f ms", worstAlone),
               Format("%.2f", median / medianAlone) + Format(" / %.2f", worst / worstAlone), "—", Verdict::none});
    AddResult({std::string("DecodeMPEG, ") + system + ", the floor of one call per pixel",
               Format("libmpeg2 alone + a bare call per delivered pixel: %.2f ms/run", floor / runs * 1e3),
               Format("libmpeg2 alone: %.2f ms/run", totalAlone / runs * 1e3), Format("%.2f", floor / totalAlone), "—",
               Verdict::none});
}

}  // namespace

BENCHMARK_CAPTURE(BM_DecodeMPEG, dvd, "dvd.mpg", "dvd.m2v")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMPEG, vcd, "vcd.mpg", "vcd.m1v")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

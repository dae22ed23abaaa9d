// Splitting: DemuxMPEG on a large MPEG-1 system stream against copying the
// same bytes in 1 MiB blocks (read() and write(), as dd bs=1M does), both
// timed in every iteration. The outputs go beside the
// stream, into the benchmark's folder, and are removed afterwards.

#include <benchmark/benchmark.h>
#include <cstdio>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "demux/demux.h"
#include "present/frame_sink.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

void BM_DemuxMPEG(benchmark::State &state, const char *name)
{
    std::string path = StreamPath(name);
    uint64_t bytes = ReadWholeFile(path);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
    if (bytes == 0 || (info->message[0] && info->message[0] != ' ') || !info->hasAudio) {
        ReleaseMPEG(info);
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    char video[kOutputPathSize], audio[kOutputPathSize];
    MakeOutputPath(video, info->path, "m1v");
    MakeOutputPath(audio, info->path, "mp3");
    std::string copy = path + ".copy";
    // As on a first split, no output exists yet when a run starts.
    auto removeOutputs = [&] {
        remove(video);
        remove(audio);
        remove(copy.c_str());
    };
    double split = 0, plain = 0, copying = 0, flushed = 0;
    for (auto _ : state) {
        removeOutputs();
        double t0 = Seconds();
        ReadWholeFile(path);
        double t1 = Seconds();
        DemuxResult result = DemuxMPEG();
        double t2 = Seconds();
        removeOutputs();
        double t3 = Seconds();
        CopyWholeFile(path, copy);
        double t4 = Seconds();
        remove(copy.c_str());
        double t5 = Seconds();
        CopyWholeFile(path, copy, true);
        flushed += Seconds() - t5;
        if (result.Text()) {
            state.SkipWithError(result.Text());
            break;
        }
        state.SetIterationTime(t2 - t1);
        split += t2 - t1;
        plain += t1 - t0;
        copying += t4 - t3;
    }
    removeOutputs();
    ReleaseMPEG(info);
    if (split == 0)
        return;
    double mb = (double)bytes * (double)state.iterations() / 1e6;
    double ratio = split / copying;
    state.counters["MB/s"] = mb / split;
    state.counters["read_MB/s"] = mb / plain;
    state.counters["copy_MB/s"] = mb / copying;
    state.counters["ratio"] = ratio;
    std::string what = std::string("DemuxMPEG, ") + name + Format(" (%.0f MB)", (double)bytes / 1e6);
    // Splitting writes what it reads: plain copying is the floor of that.
    AddResult({what, Format("%.0f MB/s", mb / split), Format("copying (dd bs=1M): %.0f MB/s", mb / copying),
               Format("%.2f", ratio), "<= 1.2", ratio <= 1.2 ? Verdict::holds : Verdict::fails});
    // The split's outputs reach the disk before they get their names (no
    // file is lost or half written in a crash): copying that waits for the
    // disk too.
    AddResult({what + ", against copying to the disk", Format("%.0f MB/s", mb / split),
               Format("copying with fsync (dd bs=1M conv=fsync): %.0f MB/s", mb / flushed),
               Format("%.2f", split / flushed), "<= 1.2", split / flushed <= 1.2 ? Verdict::holds : Verdict::fails});
    AddResult({what + ", against reading", Format("%.0f MB/s", mb / split), Format("read(): %.0f MB/s", mb / plain),
               Format("%.2f", split / plain), "—", Verdict::none});
}

}  // namespace

BENCHMARK_CAPTURE(BM_DemuxMPEG, vcd_big, "vcd_big.mpg")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Process-level benchmarks, timed as a script sees them, each program and its
// limits in turn in every iteration:
// - the split, `zunt-cli demux FILE`, against dd bs=1M of the same bytes
//   with and without conv=fsync and against `ffmpeg -c copy` of the same
//   streams (every output synced to the disk, as ZUNT's are, for dd
//   conv=fsync; ffmpeg and plain dd leave that to the kernel);
// - `zunt-cli frame FILE N OUT.tga` against a process of libmpeg2 alone
//   decoding the same pictures (restart picture K to N + 2) and writing a
//   TGA, and against a process of ffms2 (index built once, untimed) writing
//   frame N as a TGA. The TGAs go to memory (/dev/shm) where there is one.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <sys/stat.h>

#include "access/access.h"
#include "analysis/analysis.h"
#include "bench/libmpeg2_alone.h"
#include "bench/process.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "present/frame_sink.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

std::string Cli() { return BenchProgramDir() + "/../cli/zunt-cli"; }
std::string Alone() { return BenchProgramDir() + "/zunt_bench_libmpeg2"; }
std::string Ffms2() { return BenchProgramDir() + "/zunt_bench_ffms2"; }

uint64_t FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

// The split's output names, as `zunt-cli demux --list` gives them.
std::vector<std::string> SplitOutputs(const std::string &path)
{
    std::vector<std::string> outputs;
    for (const std::string &line : ProcessLines({Cli(), "demux", "--list", path})) {
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b != std::string::npos)
            outputs.push_back(line.substr(b + 1));
    }
    return outputs;
}

void Remove(const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        remove(p.c_str());
}

// videoFormat: FFmpeg's raw muxer for the video (mpeg1video, mpeg2video).
void BM_SplitProcess(benchmark::State &state, const char *name, const char *videoFormat)
{
    std::string path = StreamPath(name);
    uint64_t bytes = ReadWholeFile(path);
    std::vector<std::string> outputs = SplitOutputs(path);
    if (bytes == 0 || outputs.size() < 2) {
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    std::string copy = path + ".copy", ffVideo = path + ".ff.video", ffAudio = path + ".ff.mp2";
    std::vector<std::string> all = outputs;
    all.insert(all.end(), {copy, ffVideo, ffAudio});
    const std::vector<std::string> dd = {"/usr/bin/dd", "if=" + path, "of=" + copy, "bs=1M"};
    std::vector<std::string> ddSync = dd;
    ddSync.push_back("conv=fsync");
    const std::vector<std::string> ffmpeg = {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path,
                                             "-map", "0:v:0", "-c", "copy", "-f", videoFormat, ffVideo,
                                             "-map", "0:a:0", "-c", "copy", "-f", "mp2", ffAudio};
    const std::vector<std::string> demux = {Cli(), "demux", path};
    const std::vector<std::string> *programs[4] = {&demux, &dd, &ddSync, &ffmpeg};
    std::vector<double> split, plain, flushed, ff;
    bool failed = false;
    int round = 0;
    for (auto _ : state) {
        // Each in turn, starting with another one in every round, so that
        // none always runs right after the same one (the page cache of the
        // outputs just removed, the disk's writes still going on).
        double t[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; k++) {
            int i = (k + round) % 4;
            Remove(all);  // as on a first split, no output exists yet
            t[i] = RunProcess(*programs[i]);
        }
        round++;
        Remove(all);
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[3] < 0) {
            failed = true;
            state.SkipWithError("a program failed");
            break;
        }
        state.SetIterationTime(t[0]);
        split.push_back(t[0]);
        plain.push_back(t[1]);
        flushed.push_back(t[2]);
        ff.push_back(t[3]);
    }
    Remove(all);
    if (failed || split.empty())
        return;
    // Medians: this machine's page cost swings dd of the same gigabyte two
    // to five times from one run to the next.
    double mb = (double)bytes / 1e6;
    double ours = Percentile(split, 0.5), dd1 = Percentile(plain, 0.5);
    double sync1 = Percentile(flushed, 0.5), ff1 = Percentile(ff, 0.5);
    state.counters["MB/s"] = mb / ours;
    state.counters["dd_ratio"] = ours / dd1;
    state.counters["fsync_ratio"] = ours / sync1;
    state.counters["ffmpeg_ratio"] = ours / ff1;
    std::string what = std::string("zunt-cli demux, ") + name + Format(" (%.0f MB), medians of ", (double)bytes / 1e6) +
                       std::to_string(split.size());
    std::string figure = Format("%.0f MB/s", mb / ours);
    AddResult({what + ", against copying to the disk", figure,
               Format("dd bs=1M conv=fsync: %.0f MB/s", mb / sync1), Format("%.2f", ours / sync1), "<= 1.2",
               ours / sync1 <= 1.2 ? Verdict::holds : Verdict::fails});
    AddResult({what + ", against ffmpeg -c copy", figure, Format("ffmpeg -c copy: %.0f MB/s", mb / ff1),
               Format("%.2f", ours / ff1), "<= 0.5", ours / ff1 <= 0.5 ? Verdict::holds : Verdict::fails});
    AddResult({what + ", against copying", figure, Format("dd bs=1M: %.0f MB/s", mb / dd1),
               Format("%.2f", ours / dd1), "—", Verdict::none});
}

constexpr int kFrames = 8;

// es: the video elementary stream the peers read; file: what zunt-cli reads
// (the same stream, or a program stream that holds it from its start).
// maxRatio: the slowest allowed against libmpeg2 alone (0: no target).
void BM_FrameProcess(benchmark::State &state, const char *label, const char *es, const char *file, double maxRatio)
{
    std::string esPath = StreamPath(es), path = StreamPath(file);
    std::vector<uint8_t> stream = LoadFile(esPath);
    ElementaryIndex index = IndexElementary(stream);
    ReadWholeFile(path);
    SetLogEnabled(false);
    MpegInfo *info = AnalyzeMPEG(esPath.c_str(), sink.Callback());
    if (stream.empty() || FileSize(path) == 0 || (info->message[0] && info->message[0] != ' ') ||
        (size_t)info->picCount != index.pictures.size()) {
        ReleaseMPEG(info);
        state.SkipWithError("streams missing or not alike: run scripts/make_bench_streams.sh");
        return;
    }
    // Frames of the stream's first three quarters, frame 1234 among them.
    int count = info->picCount;
    std::mt19937 random(25);
    std::vector<int> frames = {std::min(1234, count - 3)};
    while ((int)frames.size() < kFrames)
        frames.push_back((int)(random() % (unsigned)(count * 3 / 4)));
    struct Range {
        long from, to;
    };
    std::vector<Range> ranges;
    for (int n : frames) {
        size_t k = (size_t)RestartPicture(info, n), last = (size_t)std::min(n + 2, count - 1);
        size_t at = index.pictures[k];
        auto seq = std::upper_bound(index.sequences.begin(), index.sequences.end(), at);
        size_t from = seq == index.sequences.begin() ? 0 : *(seq - 1);
        size_t to = last + 1 < index.pictures.size() ? index.pictures[last + 1] + 4 : stream.size();
        ranges.push_back({(long)from, (long)to});
    }
    ReleaseMPEG(info);
    std::vector<uint8_t>().swap(stream);
    // The frames go to memory where it can (/dev/shm), so that the disk's
    // sync, which every program here waits for, does not hide the rest.
    std::string indexFile = esPath + ".ffindex", out = (FileSize("/dev/shm") ? "/dev/shm" : streamDir) + "/zunt-bench.tga";
    if (RunProcess({Ffms2(), "index", esPath, indexFile}) < 0) {
        state.SkipWithError("ffms2 cannot index the stream");
        return;
    }
    double ours = 0, alone = 0, ffms = 0;
    std::vector<double> oursEach;
    bool failed = false;
    for (auto _ : state) {
        double run = 0;
        for (size_t i = 0; i < frames.size() && !failed; i++) {
            std::string n = std::to_string(frames[i]);
            double a = RunProcess({Cli(), "frame", path, n, out});
            double b = RunProcess({Alone(), esPath, std::to_string(ranges[i].from),
                                   std::to_string(ranges[i].to), out});
            double c = RunProcess({Ffms2(), "frame", esPath, indexFile, n, out});
            failed = a < 0 || b < 0 || c < 0;
            run += a;
            ours += a;
            alone += b;
            ffms += c;
            oursEach.push_back(a);
        }
        if (failed) {
            state.SkipWithError("a program failed");
            break;
        }
        state.SetIterationTime(run);
    }
    remove(out.c_str());
    remove(indexFile.c_str());
    if (failed || ours == 0)
        return;
    double runs = (double)oursEach.size();
    state.counters["ms/frame"] = ours / runs * 1e3;
    state.counters["alone_ratio"] = ours / alone;
    state.counters["ffms2_ratio"] = ours / ffms;
    std::string what = std::string("zunt-cli frame as a process, ") + label + Format(", %.0f frames", kFrames);
    std::string figure = Format("%.1f ms/frame", ours / runs * 1e3) +
                         Format(" (median %.1f)", Percentile(oursEach, 0.5) * 1e3);
    AddResult({what, figure, Format("libmpeg2 alone as a process: %.1f ms/frame", alone / runs * 1e3),
               Format("%.2f", ours / alone), maxRatio > 0 ? Format("<= %.1f", maxRatio) : "—",
               maxRatio <= 0 ? Verdict::none : ours / alone <= maxRatio ? Verdict::holds : Verdict::fails});
    AddResult({what + ", against ffms2", figure, Format("ffms2 as a process: %.1f ms/frame", ffms / runs * 1e3),
               Format("%.2f", ours / ffms), "< 1", ours / ffms < 1 ? Verdict::holds : Verdict::fails});
}

}  // namespace

#define SPLIT(id, file, format) \
    BENCHMARK_CAPTURE(BM_SplitProcess, id, file, format)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond)

SPLIT(vcd_1gb, "vcd_1gb.mpg", "mpeg1video");
SPLIT(dvd_1gb, "dvd_1gb.mpg", "mpeg2video");
SPLIT(dvd_1gb_ts, "dvd_1gb.ts", "mpeg2video");

#define FRAME_PROCESS(id, label, es, file, limit)                                                    \
    BENCHMARK_CAPTURE(BM_FrameProcess, id, label, es, file, limit)->UseManualTime()->Iterations(3) \
        ->Unit(benchmark::kMillisecond)

FRAME_PROCESS(cif, "352x288 MPEG-1 elementary stream", "vcd.m1v", "vcd.m1v", 0);
FRAME_PROCESS(sd, "720x576 interlaced elementary stream", "dvd.m2v", "dvd.m2v", 0);
FRAME_PROCESS(sd_4gb, "720x576 interlaced, the 4 GB program stream", "dvd.m2v", "dvd_4gb.mpg", 0);
FRAME_PROCESS(hd, "1920x1080 progressive elementary stream", "hd_prog.m2v", "hd_prog.m2v", 1.3);
FRAME_PROCESS(hd_intl, "1920x1080 interlaced elementary stream", "hd_intl.m2v", "hd_intl.m2v", 1.3);

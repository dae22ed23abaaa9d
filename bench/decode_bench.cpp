// Frame access: DecodeMPEG for random frames, each a first click (the run,
// the frame cache, the frame stores and rows of the click before are
// dropped untimed), the whole run into the frame sink's buffer, against
// libmpeg2 alone decoding the same pictures (from the restart picture K as
// many as the run decoded) plus the conversion of the frame shown, timed on
// its own, and against ffms2 handing out the same frame as RGB24, all three
// timed in turn for every frame.

#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>

#include "access/access.h"
#include "access/frame_cache.h"
#include "analysis/analysis.h"
#include "bench/ffms2_source.h"
#include "bench/libmpeg2_alone.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "base/hooks.h"
#include "present/frame_sink.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

constexpr int kFrames = 40;
int shownFrame;

int picturesDecoded;

void Shown(void *, int frame) { shownFrame = frame; }
void CountPicture(void *, int n, int k)
{
    picturesDecoded++;
    DecoderDecodePicture(n, k);
}

double Sum(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

void BM_FrameAccess(benchmark::State &state, const char *label, const char *name)
{
    std::string path = StreamPath(name);
    std::vector<uint8_t> stream = LoadFile(path);
    ElementaryIndex index = IndexElementary(stream);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
    if (stream.empty() || (info->message[0] && info->message[0] != ' ') ||
        (size_t)info->picCount != index.pictures.size()) {
        ReleaseMPEG(info);
        state.SkipWithError("streams missing or not alike: run scripts/make_bench_streams.sh");
        return;
    }
    std::string error;
    FfmsSource *peer = FfmsOpen(path, info->width, info->height, &error);
    if (!peer || FfmsFrameCount(peer) != info->picCount) {
        ReleaseMPEG(info);
        FfmsClose(peer);
        state.SkipWithError(peer ? "ffms2 counts other frames" : error.c_str());
        return;
    }
    int count = info->picCount;
    std::mt19937 random(8);
    std::vector<int> frames(kFrames);
    for (int &n : frames)
        n = (int)(random() % (unsigned)count);
    Hooks().frameShown = {Shown};
    Hooks().decodePicture = {CountPicture};

    std::vector<double> ours, alone, conversion, ffms;
    double decodedPictures = 0;
    PixelOutput pixels;
    for (auto _ : state) {
        double run = 0;
        for (int n : frames) {
            // A first click: no run to go on with, nothing in the cache, the
            // frame stores and rows made anew (the most a click costs).
            ReleaseFrameAccess();
            sink.Receive(kHostShowFrame, CallbackArg(n), nullptr);
            shownFrame = -1;
            picturesDecoded = 0;
            double t0 = Seconds();
            DecodeMPEG(info, n, n);
            double t1 = Seconds();
            int k = RestartPicture(info, n), last = k + picturesDecoded - 1;
            // The conversion of the frame shown, on its own, from the cache.
            const HandedFrame *kept = FrameAccessCache().Find(n, info->width, info->height);
            double c0 = Seconds();
            if (kept) {
                sink.Receive(kHostRunStart, CallbackArg(n), nullptr);
                pixels.SendFrame(*kept);
            }
            double c1 = Seconds();
            int pictures = DecodeAlone(stream, index, k, last);
            double t2 = Seconds();
            bool peerOk = FfmsGetFrame(peer, n);
            double t3 = Seconds();
            if (shownFrame != n || pictures != last - k + 1 || !peerOk || !kept) {
                state.SkipWithError("a run did not show its frame, or the pictures differ");
                break;
            }
            decodedPictures += pictures;
            ours.push_back(t1 - t0);
            alone.push_back(t2 - t1);
            conversion.push_back(c1 - c0);
            ffms.push_back(t3 - t2);
            run += t1 - t0;
        }
        state.SetIterationTime(run);
    }
    Hooks() = DefaultHooks();
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    ReleaseMPEG(info);
    CloseAlone();
    FfmsClose(peer);
    if (ours.empty())
        return;

    double runs = (double)ours.size();
    double total = Sum(ours), totalAlone = Sum(alone), totalFfms = Sum(ffms);
    double totalConversion = Sum(conversion);
    double limit = totalAlone + totalConversion;
    double median = Percentile(ours, 0.5) * 1e3, medianAlone = Percentile(alone, 0.5) * 1e3;
    double medianFfms = Percentile(ffms, 0.5) * 1e3, worst = Percentile(ours, 1.0) * 1e3;
    state.counters["ms/run"] = total / runs * 1e3;
    state.counters["alone_ms/run"] = totalAlone / runs * 1e3;
    state.counters["ffms2_ms/run"] = totalFfms / runs * 1e3;
    state.counters["ratio"] = total / limit;
    state.counters["ffms2_ratio"] = total / totalFfms;
    state.counters["median_ms"] = median;
    state.counters["pictures/run"] = decodedPictures / runs;
    std::string what = std::string("Frame access, ") + label + Format(", %.0f random frames", kFrames) +
                       Format(" (%.1f pictures decoded per run)", decodedPictures / runs);
    double ratio = total / limit, peerRatio = total / totalFfms;
    AddResult({what, Format("%.2f ms/run", total / runs * 1e3) + Format(" (median %.2f)", median),
               Format("libmpeg2 alone: %.2f ms/run", totalAlone / runs * 1e3) + Format(" (median %.2f)", medianAlone) +
                   Format(" + one conversion %.2f ms", totalConversion / runs * 1e3),
               Format("%.2f", ratio), "<= 1.1", ratio <= 1.1 ? Verdict::holds : Verdict::fails});
    AddResult({what + ", against ffms2", Format("%.2f ms/run", total / runs * 1e3),
               Format("FFMS_GetFrame to RGB24: %.2f ms/run", totalFfms / runs * 1e3) + Format(" (median %.2f)", medianFfms),
               Format("%.2f", peerRatio), "< 1", peerRatio < 1 ? Verdict::holds : Verdict::fails});
    if (info->width >= 1920)
        AddResult({std::string("Frame access, ") + label + ", one click", Format("median %.1f ms", median) +
                       Format(", worst %.1f ms", worst), "", "", "< 40 ms", median < 40 ? Verdict::holds : Verdict::fails});
}

}  // namespace

#define FRAME_ACCESS(id, label, file) \
    BENCHMARK_CAPTURE(BM_FrameAccess, id, label, file)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)

FRAME_ACCESS(cif, "352x288 MPEG-1, GOP 12", "vcd.m1v");
FRAME_ACCESS(sd_prog, "720x576 progressive, GOP 12", "sd_prog.m2v");
FRAME_ACCESS(sd_intl, "720x576 interlaced, GOP 12", "dvd.m2v");
FRAME_ACCESS(sd_gop300, "720x576 interlaced, GOP 300", "sd_gop300.m2v");
FRAME_ACCESS(hd_prog, "1920x1080 progressive, GOP 12", "hd_prog.m2v");
FRAME_ACCESS(hd_intl, "1920x1080 interlaced, GOP 12", "hd_intl.m2v");

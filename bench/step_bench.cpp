// Stepping: Right after a click (the run goes on), Left back over the frames
// stepped (the frame cache), each step timed against its limit in the same
// run: libmpeg2 alone going on over the same pictures plus one conversion of
// the frame shown (the pixel output of that frame into the frame sink,
// timed on its own), and a step back against that conversion alone. Play:
// 250 frames at the stream's rate, the frames skipped on screen counted.

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "access/access.h"
#include "access/frame_cache.h"
#include "analysis/analysis.h"
#include "bench/libmpeg2_alone.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "base/hooks.h"
#include "present/frame_sink.h"
#include "ui/app/frame_player.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

constexpr int kStarts = 8;  // clicks, each followed by the steps
constexpr int kSteps = 12;  // a GOP's worth

int shownFrame;
int picturesDecoded;

void Shown(void *, int frame) { shownFrame = frame; }
void CountPicture(void *, int n, int k)
{
    picturesDecoded++;
    DecoderDecodePicture(n, k);
}

// Shows frame n as the window does; false when it did not come.
bool Show(MpegInfo *info, int n)
{
    sink.Receive(kHostShowFrame, CallbackArg(n), nullptr);
    shownFrame = -1;
    DecodeMPEG(info, n, n);
    return shownFrame == n;
}

// The conversion of frame n alone, from its decoded planes in the cache.
double ConversionSeconds(MpegInfo *info, int n, PixelOutput &pixels)
{
    const HandedFrame *f = FrameAccessCache().Find(n, info->width, info->height);
    if (!f)
        return -1;
    sink.Receive(kHostRunStart, CallbackArg(n), nullptr);
    double t0 = Seconds();
    pixels.SendFrame(*f);
    return Seconds() - t0;
}

double Sum(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

struct Loaded {
    std::vector<uint8_t> stream;
    ElementaryIndex index;
    MpegInfo *info = nullptr;
};

bool Open(benchmark::State &state, const char *name, Loaded *l)
{
    std::string path = StreamPath(name);
    l->stream = LoadFile(path);
    l->index = IndexElementary(l->stream);
    l->info = AnalyzeMPEG(path.c_str(), sink.Callback());
    if (l->stream.empty() || (l->info->message[0] && l->info->message[0] != ' ') ||
        (size_t)l->info->picCount != l->index.pictures.size()) {
        ReleaseMPEG(l->info);
        state.SkipWithError("streams missing or not alike: run scripts/make_bench_streams.sh");
        return false;
    }
    return true;
}

void BM_Step(benchmark::State &state, const char *label, const char *name)
{
    Loaded l;
    if (!Open(state, name, &l))
        return;
    MpegInfo *info = l.info;
    int count = info->picCount;
    std::mt19937 random(24);
    std::vector<int> starts(kStarts);
    for (int &n : starts)
        n = (int)(random() % (unsigned)(count - kSteps - 1));
    Hooks().frameShown = {Shown};
    Hooks().decodePicture = {CountPicture};

    std::vector<double> forward, forwardLimit, back, backLimit, alonePart;
    double stepPictures = 0;
    PixelOutput pixels;
    for (auto _ : state) {
        double run = 0;
        for (int n0 : starts) {
            ReleaseFrameAccess();
            // The click: untimed; libmpeg2 alone decodes what the run did.
            picturesDecoded = 0;
            int k = RestartPicture(info, n0);
            if (!Show(info, n0)) {
                state.SkipWithError("a click did not show its frame");
                break;
            }
            AloneStart(l.stream, l.index, k);
            int decodedTo = k + picturesDecoded - 1;
            AloneDecodeTo(decodedTo);
            for (int n = n0 + 1; n <= n0 + kSteps; n++) {
                picturesDecoded = 0;
                double t0 = Seconds();
                bool ok = Show(info, n);
                double t1 = Seconds();
                int pictures = picturesDecoded;
                AloneDecodeTo(decodedTo + pictures);
                double t2 = Seconds();
                decodedTo += pictures;
                double conversion = ConversionSeconds(info, n, pixels);
                if (!ok || conversion < 0) {
                    state.SkipWithError("a step did not show its frame");
                    break;
                }
                stepPictures += pictures;
                forward.push_back(t1 - t0);
                alonePart.push_back(t2 - t1);
                forwardLimit.push_back(t2 - t1 + conversion);
                run += t1 - t0;
            }
            for (int n = n0 + kSteps - 1; n >= n0; n--) {
                double t0 = Seconds();
                bool ok = Show(info, n);
                double t1 = Seconds();
                double conversion = ConversionSeconds(info, n, pixels);
                if (!ok || conversion < 0) {
                    state.SkipWithError("a step back did not show its frame");
                    break;
                }
                back.push_back(t1 - t0);
                backLimit.push_back(conversion);
            }
        }
        state.SetIterationTime(run);
    }
    Hooks() = DefaultHooks();
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    ReleaseMPEG(info);
    CloseAlone();
    if (forward.empty() || back.empty())
        return;
    double steps = (double)forward.size();
    double f = Sum(forward), fl = Sum(forwardLimit), b = Sum(back), bl = Sum(backLimit);
    state.counters["step_ms"] = f / steps * 1e3;
    state.counters["ratio"] = f / fl;
    state.counters["back_ms"] = b / (double)back.size() * 1e3;
    state.counters["back_ratio"] = b / bl;
    AddResult({std::string("Step forward, ") + label +
                   Format(", %.0f steps after clicks", steps) + Format(" (%.2f pictures decoded per step)", stepPictures / steps),
               Format("%.2f ms/step", f / steps * 1e3) + Format(" (median %.2f)", Percentile(forward, 0.5) * 1e3),
               Format("libmpeg2 alone %.2f ms", Sum(alonePart) / steps * 1e3) +
                   Format(" + one conversion %.2f ms", (fl - Sum(alonePart)) / steps * 1e3),
               Format("%.2f", f / fl), "<= 1.3", f / fl <= 1.3 ? Verdict::holds : Verdict::fails});
    AddResult({std::string("Step back within the cache, ") + label,
               Format("%.2f ms/step", b / (double)back.size() * 1e3),
               Format("one conversion: %.2f ms", bl / (double)back.size() * 1e3), Format("%.2f", b / bl), "<= 1.3",
               b / bl <= 1.3 ? Verdict::holds : Verdict::fails});
}

// Plays 250 frames from frame 0 as the window's play does: at each look at
// the clock (every half frame period) the frame due is shown, and the frames
// the screen could not keep up with are counted.
void BM_Play(benchmark::State &state, const char *label, const char *name)
{
    Loaded l;
    if (!Open(state, name, &l))
        return;
    MpegInfo *info = l.info;
    constexpr int kPlayed = 250;
    Hooks().frameShown = {Shown};
    int skipped = 0, shown = 0;
    for (auto _ : state) {
        ReleaseFrameAccess();
        Show(info, 0);
        CFramePlayer player;
        player.Start(0, info->frameRate);
        auto tick = std::chrono::microseconds(player.TickMilliseconds() * 1000);
        double t0 = Seconds();
        int at = 0;
        while (at < kPlayed - 1) {
            int due = std::min(player.Due(), kPlayed - 1);
            if (due > at) {
                if (!Show(info, due)) {
                    state.SkipWithError("play did not show its frame");
                    break;
                }
                player.Shown(due);
                at = due;
                shown++;
            } else {
                std::this_thread::sleep_for(tick);
            }
        }
        skipped += player.Skipped();
        state.SetIterationTime(Seconds() - t0);
    }
    Hooks() = DefaultHooks();
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    ReleaseMPEG(info);
    state.counters["skipped"] = skipped;
    AddResult({std::string("Play, ") + label + Format(", %.0f frames at the stream's rate", kPlayed),
               Format("%.0f frames skipped on screen", skipped), "", "", "0 skipped",
               skipped == 0 ? Verdict::holds : Verdict::fails});
}

}  // namespace

#define STEP(id, label, file) \
    BENCHMARK_CAPTURE(BM_Step, id, label, file)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond)

STEP(cif, "352x288 MPEG-1, GOP 12", "vcd.m1v");
STEP(sd_intl, "720x576 interlaced, GOP 12", "dvd.m2v");
STEP(hd_prog, "1920x1080 progressive, GOP 12", "hd_prog.m2v");
STEP(hd_intl, "1920x1080 interlaced, GOP 12", "hd_intl.m2v");

BENCHMARK_CAPTURE(BM_Play, hd_intl, "1920x1080 interlaced at 25 frames/s", "hd_intl.m2v")
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

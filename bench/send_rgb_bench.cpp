// Colour conversion: SendRGB for one frame (upsampling, matrix, one callback
// per pixel into the frame buffer), against the callback alone, which is
// the floor that one call per pixel sets.

#include <benchmark/benchmark.h>
#include <random>

#include "access/access.h"
#include "analysis/analysis.h"
#include "bench/bare_call.h"
#include "bench/results_table.h"
#include "bench/streams.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "present/frame_sink.h"

namespace {

// Converts one frame through SendRGB. The height is that of currentInfo, not the coded height of
// planes, so coded rows below the picture are left out.
void SendFrame(const DecoderFrame &planes, bool interlaced)
{
    int cw = planes.codedWidth, height = currentInfo->height;
    // CallbackOnly starts with the same call, so its cost is in both timings and does not tilt the
    // ratio.
    FrameSinkCallback(-1, CallbackArg(0), nullptr);
    if (interlaced) {
        // Two fields of one frame, as the decoder hands them out.
        SendRGB(planes, 0, 2 * cw, (height + 1) / 2, 0);
        // The second field starts one row down (offset cw) and steps two rows at a time. With an
        // odd height the first field has the extra row: 5 rows split into 3 and 2.
        SendRGB(planes, cw, 2 * cw, height / 2, 0);
    } else {
        SendRGB(planes, 0, cw, height, 0);
    }
}

void CallbackOnly(int pixels)
{
    // Fetched once before the loop, so the loop measures the calls and not the lookup through
    // currentInfo.
    HostCallback callback = currentInfo->callback;
    FrameSinkCallback(-1, CallbackArg(0), nullptr);
    // The three arguments are the low bytes of i, so they vary without any real conversion work: i
    // = 70000 (0x11170) passes 112, 17 and 1.
    for (int i = 0; i < pixels; i++)
        callback(i & 255, CallbackArg((i >> 8) & 255), reinterpret_cast<const char *>(CallbackArg((i >> 16) & 255)));
}

// Each iteration times three things back to back: SendRGB for a frame, the host callback alone for
// as many pixels, and the bare call. Taking them in turn lets a change in machine speed fall on
// all three, which keeps the ratios meaningful.
void BM_SendRGB(benchmark::State &state, const char *name)
{
    std::string path = StreamPath(name);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), FrameSinkCallback);
    // An empty message or one that starts with a space does not stop the benchmark; any other text
    // does, and info still has to be released.
    if (info->message[0] && info->message[0] != ' ') {
        ReleaseMPEG(info);
        state.SkipWithError("stream missing: run scripts/make_bench_streams.sh");
        return;
    }
    // One run sets the frame store geometry and the stream's parameters.
    info->firstFrame = info->lastFrame = 0;
    DecodeMPEG(info);
    bool interlaced = !decoderCore.stream.progressiveSequence;
    int cw = decoderCore.allocated.codedWidth, ch = decoderCore.allocated.codedHeight;
    // The planes have the allocated coded size, not the shown one, because SendFrame steps through
    // them by codedWidth.
    std::vector<unsigned char> luma((size_t)cw * ch), cb((size_t)decoderCore.allocated.chromaWidth * decoderCore.allocated.chromaHeight),
        cr(cb.size());
    // The fixed seed gives the same samples in every run, so that figures from different runs can
    // be compared.
    std::mt19937 random(8);
    for (auto *plane : {&luma, &cb, &cr})
        for (unsigned char &v : *plane)
            v = (unsigned char)(random() % 220 + 16);
    // planes only points into the three vectors, which must stay alive and keep their size while
    // it is used.
    DecoderFrame planes{{luma.data(), cb.data(), cr.data()},
                        cw, ch, decoderCore.allocated.chromaWidth, decoderCore.allocated.chromaHeight,
                        decoderCore.stream.chromaFormat, decoderCore.stream.mpeg2, interlaced ? 0 : 1,
                        3, decoderCore.stream.matrixCoefficients};
    int pixels = info->width * info->height;

    double send = 0, floor = 0, bare = 0;
    for (auto _ : state) {
        double t0 = Seconds();
        SendFrame(planes, interlaced);
        double t1 = Seconds();
        CallbackOnly(pixels);
        double t2 = Seconds();
        CallBare((size_t)pixels);
        double t3 = Seconds();
        bare += t3 - t2;
        // Only the SendRGB time is reported as the iteration's time; the two reference loops go
        // into their own sums.
        state.SetIterationTime(t1 - t0);
        send += t1 - t0;
        floor += t2 - t1;
    }
    // Pixels over all iterations: 200 frames of 720x576 make 82,944,000, so 0.4 s of sending would
    // be 4.82 ns/pixel and 2 ms/frame.
    double n = (double)state.iterations() * pixels;
    double ns = send / n * 1e9, floorNs = floor / n * 1e9, bareNs = bare / n * 1e9;
    state.counters["ns/pixel"] = ns;
    state.counters["callback_ns/pixel"] = floorNs;
    state.counters["bare_call_ns/pixel"] = bareNs;
    state.counters["ms/frame"] = send / (double)state.iterations() * 1e3;
    std::string what = std::string("SendRGB, one ") + Format("%.0f", info->width) + Format("x%.0f ", info->height) +
                       (interlaced ? "interlaced frame (two fields)" : "progressive frame") + ", " + name;
    AddResult({what, Format("%.2f ns/pixel", ns) + Format(" (%.2f ms/frame)", send / (double)state.iterations() * 1e3),
               Format("callback alone: %.2f ns/pixel", floorNs), Format("%.2f", ns / floorNs), "—", Verdict::none});
    AddResult({what + ", against a bare call", Format("%.2f ns/pixel", ns),
               Format("a call that stores 3 bytes: %.2f ns/pixel", bareNs), Format("%.2f", ns / bareNs), "—",
               Verdict::none});
    FrameSinkCallback(-4, nullptr, nullptr);
    ReleaseMPEG(info);
}

}  // namespace

// The iteration counts are fixed because the library would otherwise repeat until the manual time
// alone was long enough, with the untimed loops coming on top.
BENCHMARK_CAPTURE(BM_SendRGB, dvd, "dvd.mpg")->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SendRGB, vcd, "vcd.mpg")->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

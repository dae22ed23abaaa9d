// zunt_bench_rss SMALL LARGE: peak resident size while loading each file and
// while decoding one frame of the large one and over a long stepping run
// through it, printed as rows of the results table. Each phase starts from a reset peak (/proc/self/clear_refs).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "access/access.h"
#include "access/frame_cache.h"
#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "present/frame_sink.h"

namespace {

// The benchmark's end of the host callback.
FrameSink sink;

// A field of /proc/self/status in KiB.
long StatusKiB(const char *key)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, key, n) && line[n] == ':')
            value = atol(line + n + 1);
    fclose(f);
    return value;
}

bool ResetPeak()
{
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    bool done = fd >= 0 && write(fd, "5", 1) == 1;
    if (fd >= 0)
        close(fd);
    return done;
}

std::string MiB(double kib) { return Format("%.1f MiB", kib / 1024); }

const char *Name(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

struct Load {
    long before, peak;
    double index;  // KiB the indexes hold at their capacity
    int pictures;
};

Load Measure(const char *path)
{
    Load l;
    l.before = StatusKiB("VmRSS");
    ResetPeak();
    MpegInfo *info = AnalyzeMPEG(path, sink.Callback());
    l.peak = StatusKiB("VmHWM");
    // Each picture's entry and its size, and each GOP's offset; while the
    // last growth copied them, the old arrays (two thirds of the new) were
    // there too.
    auto peak = [](double capacity, double initial) { return capacity > initial ? capacity * 5 / 3 : capacity; };
    l.index = (peak(info->picCapacity, 171) * (double)(sizeof(PicEntry) + sizeof(uint32_t)) +
               peak(info->gopCapacity, 11) * (double)sizeof(int64_t)) / 1024;
    l.pictures = info->picCount;
    return l;
}

ResultRow LoadRow(const Load &load, const char *path, double beyond)
{
    return {std::string("Peak RSS while loading ") + Name(path) + Format(" (%.0f pictures)", load.pictures),
            MiB((double)load.peak) + ", " + MiB((double)(load.peak - load.before)) + " above the process before",
            "index " + MiB(load.index) + " + buffers " + MiB(beyond), "—", "—", Verdict::none};
}

void PrintRow(const ResultRow &row)
{
    printf("| %s | %s | %s | %s | %s | %s |\n", row.what.c_str(), row.figure.c_str(), row.limit.c_str(),
           row.ratio.c_str(), row.target.c_str(),
           row.verdict == Verdict::holds ? "yes" : row.verdict == Verdict::fails ? "**no**" : "—");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: zunt_bench_rss SMALL.mpg LARGE.mpg\n");
        return 2;
    }
    SetLogEnabled(false);
    Load small = Measure(argv[1]);
    ReleaseMPEG(currentInfo);
    Load large = Measure(argv[2]);
    MpegInfo *info = currentInfo;
    if (small.peak < 0 || (info->message[0] && info->message[0] != ' ')) {
        fprintf(stderr, "zunt_bench_rss: %s\n", info->message[0] ? info->message : "no /proc/self/status");
        return 1;
    }
    double beyondSmall = (double)(small.peak - small.before) - small.index;
    double beyondLarge = (double)(large.peak - large.before) - large.index;
    PrintRow(LoadRow(small, argv[1], beyondSmall));
    ResultRow row = LoadRow(large, argv[2], beyondLarge);
    // Nothing but the index may grow with the file.
    row.ratio = Format("buffers %.2f", beyondLarge / beyondSmall) + " × the small file's";
    row.target = "buffers do not grow with the file (<= 1 MiB more)";
    row.verdict = beyondLarge - beyondSmall <= 1024 ? Verdict::holds : Verdict::fails;
    PrintRow(row);

    // The first run after a load allocates the frame stores, the scratch
    // planes and the frame buffer: what a click on a line costs at most.
    int n = info->picCount / 2;
    long before = StatusKiB("VmRSS");
    ResetPeak();
    sink.Receive(kHostShowFrame, CallbackArg(n), nullptr);
    DecodeMPEG(info, n, n);
    long peak = StatusKiB("VmHWM");
    double cw = decoderCore.allocated.codedWidth, ch = decoderCore.allocated.codedHeight;
    double stores = 3 * (cw * ch + 2.0 * decoderCore.allocated.chromaWidth * decoderCore.allocated.chromaHeight);
    double scratch = decoderCore.stream.chromaFormat == 1 ? 2 * (cw / 2 * ch) + 2 * cw * ch : decoderCore.stream.chromaFormat == 2 ? 2 * cw * ch : 0;
    double frame = 3.0 * info->width * info->height;
    double needed = (stores + scratch + frame) / 1024;
    double limit = (double)before + needed;
    printf("| Peak RSS while decoding frame %d of %s | %s, %s above the loaded process | "
           "loaded process + frame stores, scratch planes, frame buffer: %s + %s | %.2f | — | — |\n",
           n, Name(argv[2]), MiB((double)peak).c_str(), MiB((double)(peak - before)).c_str(),
           MiB((double)before).c_str(), MiB(needed).c_str(), (double)peak / limit);

    // A long stepping run: every frame stepped over goes into the frame
    // cache, which fills to its bound and stays there.
    constexpr int kSteps = 1500;
    int from = info->picCount > kSteps + 1 ? (info->picCount - kSteps - 1) / 2 : 0;
    before = StatusKiB("VmRSS");
    ResetPeak();
    size_t mostCached = 0;
    int steps = 0;
    for (int f = from; f <= from + kSteps && f < info->picCount; f++, steps++) {
        sink.Receive(kHostShowFrame, CallbackArg(f), nullptr);
        DecodeMPEG(info, f, f);
        mostCached = std::max(mostCached, FrameAccessCache().Bytes());
    }
    peak = StatusKiB("VmHWM");
    double bound = (double)FrameAccessCache().Bound() / 1024;
    double grown = (double)(peak - before);
    ResultRow step{Format("Peak RSS over %.0f steps", steps) + Format(" from frame %.0f of ", from) + Name(argv[2]),
                   MiB((double)peak) + ", " + MiB(grown) + " above the process before" + ", cache at most " +
                       MiB((double)mostCached / 1024),
                   "cache bound " + MiB(bound) + " + frame stores, rows, frame buffer " + MiB(needed),
                   Format("%.2f", grown / (bound + needed)), "<= 1 (the cache never above its bound)",
                   mostCached <= FrameAccessCache().Bound() && grown <= bound + needed ? Verdict::holds : Verdict::fails};
    PrintRow(step);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    ReleaseMPEG(info);
    return 0;
}

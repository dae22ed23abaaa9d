// The split's progress reports and a split stopped through the hook.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "analysis/analysis.h"
#include "base/progress.h"
#include "common/paths.h"
#include "common/quiet.h"
#include "demux/program_split.h"
#include "demux_run.h"

using namespace zunt_test;

namespace {

// Checks how loads and splits report progress, and what a split stopped through the hook leaves
// behind. The hook is shared state: each test installs the recorder with a pointer to a local
// object, runs the work, then puts the previous hook back before its next assertion, since an
// early return would leave the hook pointing at a dead object. Where a test calls the split
// directly, it passes no argument: the split works on what the load before it set up, so the
// release comes last.
struct Reports {
    std::vector<int64_t> done;
    std::vector<int64_t> total;
    size_t stopAt = 0;  // the report that stops the run, 0 never
    static int Callback(void *cookie, int64_t done, int64_t total)
    {
        auto *self = static_cast<Reports *>(cookie);
        self->done.push_back(done);
        self->total.push_back(total);
        // Counted after the push, so the size is at least 1 and a stopAt of 0 never matches. Later
        // calls get 0 again, so a run that ignored the stop would show as extra entries.
        return self->done.size() == self->stopAt;
    }
};

TEST(DemuxProgress, ReportsTheBytesReadAndAStoppedSplitLeavesNoOutput)
{
    // About 3 MB of alternating video and audio packets.
    Bytes stream = Pack();
    // Each round adds 4007 + 3007 bytes, about 2.8 million in all: enough for reports at 0 and
    // just past 1 and 2 MiB, but not for one at 3 MiB.
    for (int i = 0; i < 400; i++) {
        Append(stream, Unit(0xE0, {0x0F}, Filled(4000, (uint8_t)i)));
        Append(stream, Unit(0xC0, {0x0F}, Filled(3000, (uint8_t)(i + 1))));
    }
    Append(stream, SystemEnd());
    for (size_t stopAt : {0u, 2u}) {
        Reports r;
        r.stopAt = stopAt;
        ProgressHook previous = SetProgressHook(ProgressHook{Reports::Callback, &r});
        DemuxRun run;
        DemuxOutcome o = run.Run(stream);
        SetProgressHook(previous);
        ASSERT_GE(r.done.size(), stopAt ? 2u : 3u);
        // A report at the start, then one a megabyte after the one before,
        // at the first unit that starts there.
        const int64_t unit = 6 + 4001;
        EXPECT_EQ(r.done[0], 0);
        for (size_t i = 0; i < r.done.size(); i++) {
            EXPECT_EQ(r.total[i], (int64_t)stream.size());
            if (i > 0) {
                EXPECT_GE(r.done[i] - r.done[i - 1], 1 << 20);
                // A report waits for the next unit to start, so a step exceeds the megabyte by
                // less than the longest unit, the video one of 4007 bytes.
                EXPECT_LT(r.done[i] - r.done[i - 1], (1 << 20) + unit);
            }
        }
        if (stopAt) {
            // No report may follow the one that asked for the stop.
            EXPECT_EQ(r.done.size(), 2u);
            EXPECT_EQ(o.error, std::string(kDemuxCancelled));
            EXPECT_FALSE(o.videoExists);
            EXPECT_FALSE(o.audioExists);
        } else {
            EXPECT_FALSE(o.error);
            EXPECT_EQ(o.video.size(), 400u * 4000);
            EXPECT_EQ(o.audio.size(), 400u * 3000);
        }
    }
}

}  // namespace

namespace {

// Program and transport streams have a split of their own: stopped at its
// first report, it leaves none of its outputs.
TEST(DemuxProgress, AStoppedSplitOfEveryContainerLeavesNoOutput)
{
    for (const char *name : {"ps2_vob.mpg", "ts_m2v_mp2.ts"}) {
        TempDir tmp;
        std::string source = tmp.File(name);
        std::filesystem::copy_file(FixturePath(name), source);
        MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
        ASSERT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << name << ": " << info->message;
        std::vector<SplitStream> outputs;
        // Listed before the split, so that the paths to look for are known even though the stopped
        // split leaves none of them.
        ASSERT_EQ(ListDemuxOutputs(&outputs).Text(), nullptr) << name;
        // An empty list would let the loop over the outputs pass without checking anything.
        ASSERT_FALSE(outputs.empty());
        Reports r;
        r.stopAt = 1;
        ProgressHook previous = SetProgressHook(ProgressHook{Reports::Callback, &r});
        DemuxResult split = DemuxMPEG();
        SetProgressHook(previous);
        EXPECT_TRUE(split.Cancelled()) << name;
        for (const SplitStream &s : outputs)
            EXPECT_FALSE(Exists(s.path)) << s.path;
        EXPECT_EQ(std::filesystem::directory_iterator(tmp.path())->path(), source);
        ReleaseMPEG(info);
    }
}

// Padding packets, null packets and a hole of zeros between packets carry
// no payload, but the load and the split report through them by the bytes
// passed over, and a stop asked there takes effect there.
TEST(DemuxProgress, ReportsByTheBytesPassedOverWhateverTheyHold)
{
    // Twice the largest gap allowed below, so passing over the filler without a report fails the
    // test.
    const size_t kFill = 4u << 20;
    auto insert = [](const std::string &fixture, size_t at, const Bytes &filler) {
        Bytes b = ReadAll(FixturePath(fixture));
        b.insert(b.begin() + (long)at, filler.begin(), filler.end());
        return b;
    };
    Bytes padding;
    while (padding.size() < kFill) {
        // 6 bytes of start code and length plus 2042 make 2048, so 2048 of these packets fill the
        // 4 MiB exactly.
        Bytes packet = Unit(0xBE, {}, Bytes(2042, 0xFF));
        padding.insert(padding.end(), packet.begin(), packet.end());
    }
    Bytes nulls;
    while (nulls.size() < kFill) {
        Bytes packet(188, 0xFF);
        // Sync byte, then PID 0x1FFF, which marks a null packet, and payload only with continuity
        // counter 0.
        packet[0] = 0x47, packet[1] = 0x1F, packet[2] = 0xFF, packet[3] = 0x10;
        nulls.insert(nulls.end(), packet.begin(), packet.end());
    }
    // Both offsets, 2048 and 10 * 188, are multiples of the pack or packet size. The hole is not:
    // 4 MiB leaves 24 bytes over after division by 188, so the packets behind it are off the
    // earlier 188-byte grid.
    const struct {
        const char *what, *name;
        Bytes file;
    } cases[] = {
        {"padding packets", "pad.mpg", insert("ps2_dvd_ac3.mpg", 2048, padding)},
        {"null packets", "null.ts", insert("ts_m2v_mp2.ts", 10 * 188, nulls)},
        {"a hole of zeros", "hole.ts", insert("ts_m2v_mp2.ts", 10 * 188, Bytes(kFill, 0))},
    };
    for (const auto &c : cases) {
        TempDir tmp;
        std::string source = tmp.Write(c.name, c.file);
        for (size_t stopAt : {0u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + (stopAt ? ", stopped" : ""));
            Reports load, split;
            load.stopAt = split.stopAt = stopAt;
            ProgressHook previous = SetProgressHook(ProgressHook{Reports::Callback, &load});
            MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
            SetProgressHook(previous);
            if (stopAt) {
                EXPECT_STREQ(info->message, "Loading cancelled");
                EXPECT_EQ(load.done.size(), stopAt);
                ReleaseMPEG(info);
                // The cancelled load is of no use to the split, so the file is loaded again, now
                // without the recorder.
                info = AnalyzeMPEG(source.c_str(), Quiet);
            }
            ASSERT_GT(info->picCount, 0) << info->message;
            SetProgressHook(ProgressHook{Reports::Callback, &split});
            DemuxResult result = DemuxMPEG();
            SetProgressHook(previous);
            ReleaseMPEG(info);
            for (Reports *r : {&load, &split}) {
                // At most 2 MiB between reports, through the whole file.
                ASSERT_GE(r->done.size(), stopAt ? stopAt : 3u);
                // Starting from 0 holds the first report to the same limit as the gaps between
                // reports.
                int64_t last = 0;
                for (int64_t done : r->done) {
                    EXPECT_LE(done - last, 2 << 20);
                    last = done;
                }
                if (!stopAt) {
                    // The last report need not be at the end of the file, only within 2 MiB of it.
                    EXPECT_GE(last, (int64_t)c.file.size() - (2 << 20));
                }
            }
            if (stopAt) {
                EXPECT_TRUE(result.Cancelled());
                EXPECT_EQ(split.done.size(), stopAt);
            } else {
                EXPECT_EQ(result.Text(), nullptr) << result.Text();
            }
        }
    }
}

}  // namespace

// The progress hook of the scan and the decode run: what it is told, and a
// scan or run it stops.

#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "access/access.h"
#include "access/frame_capture.h"
#include "analysis/analysis.h"
#include "base/progress.h"
#include "common/paths.h"
#include "common/temp_file.h"
#include "decoder/decoder.h"

using namespace zunt_test;

namespace {

// Every report, and the report (counted from 1) at which to stop; 0 never.
struct Reports {
    std::vector<std::pair<int64_t, int64_t>> seen;
    size_t stopAt = 0;
    static int Callback(void *cookie, int64_t done, int64_t total)
    {
        auto *self = static_cast<Reports *>(cookie);
        self->seen.push_back({done, total});
        return self->seen.size() == self->stopAt;
    }
};

// Installs r's callback for one scope.
struct Installed {
    explicit Installed(Reports *r) : previous(SetProgressHook(ProgressHook{Reports::Callback, r})) {}
    ~Installed() { SetProgressHook(previous); }
    ProgressHook previous;
};

// A fixture followed by megabytes of zeros: the same pictures, a long scan.
std::string Padded(const TempDir &tmp, const char *fixture, uintmax_t size)
{
    std::string path = tmp.File("padded.m1v");
    std::filesystem::copy_file(FixturePath(fixture), path);
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(Progress, ScanReportsEachMegabyteOfTheFileAndCanBeStopped)
{
    TempDir tmp;
    constexpr uintmax_t kSize = 5u << 20;
    std::string path = Padded(tmp, "m1_closed.m1v", kSize);
    {
        Reports r;
        Installed hook(&r);
        MpegInfo *info = Load(path.c_str());
        EXPECT_EQ(info->picCount, 50);
        ReleaseMPEG(info);
        ASSERT_GE(r.seen.size(), 5u);
        ASSERT_LE(r.seen.size(), 6u);
        for (size_t i = 0; i < r.seen.size(); i++) {
            EXPECT_EQ(r.seen[i].second, (int64_t)kSize);
            EXPECT_LT(r.seen[i].first, (int64_t)kSize);
            if (i > 0) {
                EXPECT_GE(r.seen[i].first - r.seen[i - 1].first, 1 << 20);
            }
        }
    }
    // Stopped at the second report: an error, nothing of the file usable.
    Reports r;
    r.stopAt = 2;
    {
        Installed hook(&r);
        MpegInfo *info = AnalyzeMPEG(path.c_str(), CountingCallback);
        EXPECT_STREQ(info->message, kLoadCancelled);
        EXPECT_EQ(DecoderInput().fd, -1);
        ReleaseMPEG(info);
    }
    EXPECT_EQ(r.seen.size(), 2u);
    // The next load, without the hook, is whole.
    MpegInfo *info = Load(FixturePath("m1_closed.m1v").c_str());
    EXPECT_EQ(info->picCount, 50);
    ReleaseMPEG(info);
}

TEST(Progress, DecodeRunReportsFramesAndAStoppedRunEndsBeforeItsFrame)
{
    // m1_closed: frame 48 restarts at the I-picture of entry 40.
    MpegInfo *info = Load(FixturePath("m1_closed.m1v").c_str());
    for (size_t stopAt : {0u, 3u}) {
        Reports r;
        r.stopAt = stopAt;
        hostLog = HostLog();
        ResetFrameOutLog(-1);
        ReleaseFrameAccess();  // a run from the restart picture each time
        {
            Installed hook(&r);
            DecodeFrame(info, 48);
        }
        ASSERT_FALSE(r.seen.empty());
        for (size_t i = 0; i < r.seen.size(); i++) {
            EXPECT_EQ(r.seen[i].first, (int64_t)i + 1);
            EXPECT_EQ(r.seen[i].second, 9);  // frames 40 to 48
        }
        if (stopAt) {
            // Frames 40 to 42 handed out; frame 48 never.
            EXPECT_EQ(r.seen.size(), 3u);
            EXPECT_EQ(hostLog.pixels, 0);
            for (const FrameOutCall &c : frameOutLog.calls)
                EXPECT_LT(c.n, 44);
        } else {
            EXPECT_EQ(hostLog.pixels, 176L * 144);
        }
    }
    ReleaseMPEG(info);
}

}  // namespace

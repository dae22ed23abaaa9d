// A split replaces every output or none: names that cannot be written are
// found before the first byte, and a signal mid-split leaves no hidden file.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>

#include "analysis/analysis.h"
#include "base/progress.h"
#include "common/other_user.h"
#include "common/paths.h"
#include "common/quiet.h"
#include "demux_run.h"
#include "output/safe_output.h"

using namespace zunt_test;
namespace fs = std::filesystem;

namespace {

// The split's error text for source, or "" when it succeeded.
std::string Split(const std::string &source)
{
    MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
    if (info->picCount == 0)
        return std::string("load: ") + info->message;
    DemuxResult split = DemuxMPEG();
    std::string text = split.Text() ? split.Text() : "";
    ReleaseMPEG(info);
    return text;
}

const Bytes kOld(100, 0x5A);

// Whether this process holds a file in folder open that is not source.
bool OutputIsOpen(const std::string &folder, const std::string &source)
{
    for (auto &e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::string target = fs::read_symlink(e.path(), ec);
        if (!ec && target.rfind(folder, 0) == 0 && target != source)
            return true;
    }
    return false;
}

// A name too long for a folder entry (a base of 248 bytes: NAME.m2v fits,
// NAME.101.mp2 does not): the video file there stays as it was.
TEST(SplitSafety, ANameTooLongForOneOutputReplacesNone)
{
    TempDir dir;
    std::string base = dir.File(std::string(248, 'n'));
    fs::copy_file(FixturePath("ts_m2v_mp2.ts"), base + ".ts");
    TempDir::WriteTo(base + ".m2v", kOld);
    EXPECT_EQ(Split(base + ".ts"), "cannot write " + base + ".101.mp2: File name too long");
    EXPECT_EQ(ReadAll(base + ".m2v"), kOld);
    EXPECT_EQ(FolderNames(dir.path()).size(), 2u);
}

// In a sticky folder where another user owns a.80.ac3, the user's own a.m2v
// is not replaced either; the same for an MPEG-1 system stream.
TEST(SplitSafety, AnOutputThatMayNotBeReplacedReplacesNone)
{
    const struct {
        const char *fixture, *source, *mine, *theirs;
    } cases[] = {
        {"ps2_dvd_ac3.mpg", "a.mpg", "a.m2v", "a.80.ac3"},
        {"ts_m2v_mp2.ts", "a.ts", "a.m2v", "a.101.mp2"},
        {"mj_vcd.mpg", "a.mpg", "a.m1v", "a.mp3"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        chmod(dir.path().c_str(), 01777);
        fs::copy_file(FixturePath(c.fixture), dir.File(c.source));
        chmod(dir.File(c.source).c_str(), 0644);
        TempDir::WriteTo(dir.File(c.mine), kOld);
        TempDir::WriteTo(dir.File(c.theirs), kOld);
        // The folder and "theirs" stay root's; "mine" belongs to the user.
        ASSERT_EQ(chown(dir.File(c.mine).c_str(), kOtherUid, kOtherUid), 0);
        std::string expected = "cannot write " + dir.File(c.theirs) + ": Operation not permitted";
        int code = RunAsOtherUser([&] { return Split(dir.File(c.source)) == expected ? 0 : 1; });
        if (code == kCannotSwitchUser)
            GTEST_SKIP() << "needs root to act as another user";
        EXPECT_EQ(code, 0) << c.fixture;
        EXPECT_EQ(ReadAll(dir.File(c.mine)), kOld) << c.fixture;
        EXPECT_EQ(ReadAll(dir.File(c.theirs)), kOld) << c.fixture;
        EXPECT_EQ(FolderNames(dir.path()).size(), 3u) << c.fixture;
    }
}

// SIGTERM, SIGINT or SIGHUP while the outputs are being written, with
// hidden temporaries and with unnamed files (SIGKILL too): nothing but the
// files before is left.
TEST(SplitSafety, ASignalMidSplitLeavesNoHiddenFile)
{
    const struct {
        const char *fixture;
        bool unnamed;
        int signo;
    } cases[] = {
        {"ps2_dvd_ac3.mpg", false, SIGTERM}, {"ts_m2v_mp2.ts", false, SIGINT}, {"mj_vcd.mpg", false, SIGHUP},
        {"ps2_dvd_ac3.mpg", true, SIGKILL},  {"mj_vcd.mpg", true, SIGTERM},
    };
    for (const auto &c : cases) {
        TempDir dir;
        std::string source = dir.File(std::string("in") + fs::path(c.fixture).extension().string());
        fs::copy_file(FixturePath(c.fixture), source);
        TempDir::WriteTo(dir.File("in.m2v"), kOld);
        std::vector<std::string> before = FolderNames(dir.path());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputAllowUnnamed(c.unnamed);
            MpegInfo *info = AnalyzeMPEG(source.c_str(), Quiet);
            if (info->picCount == 0)
                _exit(3);
            // At the first report that finds an output open: a file in the
            // folder that is not the source.
            static int signo;
            static std::string folder, input;
            signo = c.signo;
            folder = dir.path() + "/";
            input = source;
            SetProgressHook(ProgressHook{[](void *, int64_t, int64_t) {
                                             if (OutputIsOpen(folder, input))
                                                 raise(signo);
                                             return 0;
                                         },
                                         nullptr});
            DemuxMPEG();
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.fixture << ": child exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signo);
        EXPECT_EQ(FolderNames(dir.path()), before) << c.fixture << ", signal " << c.signo;
        EXPECT_EQ(ReadAll(dir.File("in.m2v")), kOld);
    }
}

}  // namespace

// What stands at an output's name before and after a write: replaced only on
// commit, never written through a link, never the source, never a device,
// FIFO or folder; permissions that carry over; several outputs committed
// all or nothing; nothing left behind by a signal.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/other_user.h"
#include "common/small_disk.h"
#include "common/temp_file.h"
#include "output/safe_output.h"

using namespace zunt_test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kOld(300, 0x11), kNew(5000, 0x22), kSource(700, 0x33), kVictim(40, 0x44);

bool IsLink(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct TargetCase {
    const char *what;
    std::function<void(const TempDir &)> plant;  // puts something at "out"
    OutputStatus status;
};

TEST(SafeOutput, WhatStandsAtTheTargetsName)
{
    const TargetCase cases[] = {
        {"nothing", [](const TempDir &) {}, OutputStatus::ok},
        {"a regular file", [](const TempDir &d) { d.Write("out", kOld); }, OutputStatus::ok},
        {"a link to another file", [](const TempDir &d) { fs::create_symlink(d.File("victim"), d.File("out")); },
         OutputStatus::ok},
        {"a dangling link", [](const TempDir &d) { fs::create_symlink(d.File("gone"), d.File("out")); },
         OutputStatus::ok},
        {"a link to a folder", [](const TempDir &d) {
             fs::create_directory(d.File("sub"));
             fs::create_symlink(d.File("sub"), d.File("out"));
         },
         OutputStatus::ok},
        {"a folder", [](const TempDir &d) { fs::create_directory(d.File("out")); }, OutputStatus::notRegularFile},
        {"a FIFO", [](const TempDir &d) { mkfifo(d.File("out").c_str(), 0600); }, OutputStatus::notRegularFile},
        {"the source", [](const TempDir &d) { fs::rename(d.File("source"), d.File("out")); },
         OutputStatus::overwritesSource},
        {"a link to the source", [](const TempDir &d) { fs::create_symlink(d.File("source"), d.File("out")); },
         OutputStatus::overwritesSource},
        {"a hard link to the source", [](const TempDir &d) { fs::create_hard_link(d.File("source"), d.File("out")); },
         OutputStatus::overwritesSource},
    };
    for (const TargetCase &c : cases) {
        TempDir dir;
        dir.Write("source", kSource);
        dir.Write("victim", kVictim);
        int sourceFd = open(dir.File("source").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(sourceFd, 0);
        c.plant(dir);
        std::vector<std::string> before = FolderNames(dir.path());
        std::string target = dir.File("out");

        SafeOutput out;
        ASSERT_EQ(OutputOpen(&out, target.c_str(), sourceFd), c.status) << c.what;
        if (c.status == OutputStatus::ok) {
            ASSERT_TRUE(OutputWrite(&out, kNew.data(), kNew.size())) << c.what;
            ASSERT_EQ(OutputCommit(&out), OutputStatus::ok) << c.what << ": " << OutputErrorText(out);
            EXPECT_FALSE(IsLink(target)) << c.what;
            EXPECT_EQ(ReadAll(target), kNew) << c.what;
        } else {
            EXPECT_STREQ(OutputErrorText(out), c.status == OutputStatus::overwritesSource
                                                    ? "output file would overwrite the source file"
                                                    : "not a regular file");
            EXPECT_EQ(FolderNames(dir.path()), before) << c.what;
        }
        // Nothing behind the name was written through, the source least of all.
        EXPECT_EQ(ReadAll(fs::exists(dir.File("source")) ? dir.File("source") : dir.File("out")), kSource) << c.what;
        EXPECT_EQ(ReadAll(dir.File("victim")), kVictim) << c.what;
        EXPECT_FALSE(fs::exists(dir.File("gone"))) << c.what;
        close(sourceFd);
    }
}

TEST(SafeOutput, TheTargetChangesOnlyOnCommit)
{
    TempDir dir;
    std::string target = dir.Write("out", kOld);
    chmod(target.c_str(), 0640);
    SafeOutput out;
    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    ASSERT_TRUE(OutputWrite(&out, kNew.data(), kNew.size()));
    ASSERT_TRUE(OutputFlush(&out));
    EXPECT_EQ(ReadAll(target), kOld);
    OutputDiscard(&out);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out"});

    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    ASSERT_TRUE(OutputWrite(&out, kNew.data(), kNew.size()));
    ASSERT_EQ(OutputCommit(&out), OutputStatus::ok);
    EXPECT_EQ(ReadAll(target), kNew);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out"});
    // The replaced file's permissions stay.
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeOutput, AFullDiskLeavesTheTargetAndNoTemporaryFile)
{
    SmallDisk disk(16 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string target = disk.File("out");
    TempDir::WriteTo(target, kOld);
    Bytes big(64 * 1024, 0x55);
    SafeOutput out;
    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    bool written = OutputWrite(&out, big.data(), big.size());
    OutputStatus status = written ? OutputCommit(&out) : out.status;
    if (!written)
        OutputDiscard(&out);
    EXPECT_EQ(status, OutputStatus::failed);
    EXPECT_EQ(out.error, ENOSPC);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(FolderNames(disk.path()), std::vector<std::string>{"out"});
}

// Room taken ahead: more than the disk has fails before a byte is written,
// as a full disk does; room taken but not filled never reaches the file.
TEST(SafeOutput, RoomTakenAheadFailsOnAFullDiskAndAddsNoBytes)
{
    SmallDisk disk(16 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string target = disk.File("out");
    TempDir::WriteTo(target, kOld);
    SafeOutput out;
    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    EXPECT_FALSE(OutputReserve(&out, 64 * 1024));
    EXPECT_EQ(out.error, ENOSPC);
    EXPECT_FALSE(OutputWrite(&out, kNew.data(), kNew.size()));
    OutputDiscard(&out);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(FolderNames(disk.path()), std::vector<std::string>{"out"});

    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    ASSERT_TRUE(OutputReserve(&out, 8 * 1024));
    ASSERT_TRUE(OutputWrite(&out, kNew.data(), kNew.size()));
    ASSERT_EQ(OutputCommit(&out), OutputStatus::ok);
    EXPECT_EQ(ReadAll(target), kNew);
}

// A growing output takes disk room ahead of its writes: what it did not
// fill is given back at the commit, and a disk without room for it takes
// the bytes all the same as long as they fit.
TEST(SafeOutput, RoomTakenAheadOfALargeOutputIsGivenBack)
{
    Bytes big(10u << 20);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (uint8_t)(i * 7 + (i >> 12));
    TempDir dir;
    SmallDisk disk(12u << 20);
    std::vector<std::string> targets = {dir.File("out")};
    if (disk.available())
        targets.push_back(disk.File("out"));
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        SafeOutput out;
        ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
        for (size_t at = 0; at < big.size(); at += 100000)
            ASSERT_TRUE(OutputWrite(&out, big.data() + at, std::min<size_t>(100000, big.size() - at)));
        ASSERT_EQ(OutputCommit(&out), OutputStatus::ok);
        EXPECT_TRUE(ReadAll(target) == big);
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_LE((uint64_t)st.st_blocks * 512, big.size() + (1u << 20)) << "room past the end kept";
    }
}

mode_t Mode(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t Umasked(mode_t mode)
{
    mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}

// A replaced file keeps its permission bits only: never set-ID bits, and
// nothing at all of a file that someone else owns.
TEST(SafeOutput, PermissionsOfAReplacedFile)
{
    const struct {
        const char *what;
        mode_t before;  // 0: no file there
        bool othersFile;
        mode_t after;
    } cases[] = {
        {"a new file", 0, false, Umasked(0666)},
        {"the user's own file", 0640, false, 0640},
        {"the user's own set-ID file", 06755, false, 0755},
        {"another user's set-ID file", 06755, true, Umasked(0666)},
        {"another user's private file", 0600, true, Umasked(0666)},
    };
    for (const auto &c : cases) {
        if (c.othersFile && geteuid() != 0)
            continue;  // only root makes a file another user owns
        TempDir dir;
        std::string target = dir.File("movie.c0.mp2");
        if (c.before) {
            dir.Write("movie.c0.mp2", kOld);
            if (c.othersFile) {
                ASSERT_EQ(chown(target.c_str(), kOtherUid, kOtherUid), 0);
            }
            ASSERT_EQ(chmod(target.c_str(), c.before), 0);
        }
        SafeOutput out;
        ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok) << c.what;
        ASSERT_TRUE(OutputWrite(&out, kNew.data(), kNew.size()));
        ASSERT_EQ(OutputCommit(&out), OutputStatus::ok) << c.what;
        EXPECT_EQ(Mode(target), c.after) << c.what;
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid()) << c.what;
    }
}

// Bytes rewritten where they are: on the file already, still in the
// buffer, or across both.
TEST(SafeOutput, PatchRewritesBytesAlreadyWritten)
{
    TempDir dir;
    std::string target = dir.File("out");
    Bytes expected(kOutputBufferSize * 2 + 1000);
    for (size_t i = 0; i < expected.size(); i++)
        expected[i] = (uint8_t)(i * 7 + i / 251);
    SafeOutput out;
    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    // Small and large writes, so that some bytes pass the buffer by.
    size_t at = 0;
    for (size_t n : {size_t(44), size_t(5000), kOutputBufferSize + 3, size_t(1)}) {
        ASSERT_TRUE(OutputWrite(&out, expected.data() + at, n));
        at += n;
    }
    ASSERT_TRUE(OutputWrite(&out, expected.data() + at, expected.size() - at));
    EXPECT_EQ(out.size, expected.size());
    const struct {
        uint64_t offset;
        size_t n;
    } patches[] = {{0, 44}, {expected.size() - 10, 10}, {kOutputBufferSize * 2 - 5, 30}, {kOutputBufferSize, 1}};
    for (const auto &p : patches) {
        Bytes bytes(p.n, (uint8_t)(p.offset % 200 + 1));
        ASSERT_TRUE(OutputPatch(&out, p.offset, bytes.data(), bytes.size())) << p.offset;
        std::copy(bytes.begin(), bytes.end(), expected.begin() + (long)p.offset);
    }
    Bytes beyond(2, 0);
    EXPECT_FALSE(OutputPatch(&out, expected.size() - 1, beyond.data(), beyond.size()));
    OutputDiscard(&out);

    // The same writes again with the patches; a refused patch failed the other output.
    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    ASSERT_TRUE(OutputWrite(&out, expected.data(), 100));
    ASSERT_TRUE(OutputWrite(&out, expected.data() + 100, expected.size() - 100));
    Bytes head(expected.begin(), expected.begin() + 44);
    ASSERT_TRUE(OutputPatch(&out, 0, head.data(), head.size()));
    ASSERT_EQ(OutputCommit(&out), OutputStatus::ok);
    EXPECT_EQ(ReadAll(target), expected);
}

// Bytes written in place go out in their order among copied ones and
// patches, also past the spans one write takes; once OutputWritePending
// returns, the caller's bytes may change.
TEST(SafeOutput, BytesWrittenInPlaceKeepTheirPlace)
{
    TempDir dir;
    std::string target = dir.File("out");
    Bytes source(4 * kOutputBufferSize);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = (uint8_t)(i * 13 + i / 509);
    Bytes expected;
    SafeOutput out;
    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    size_t at = 0;
    for (int i = 0; i < 3000; i++) {
        size_t n = (size_t)(i * 37 % 700) + (i % 3 ? 0 : 1100);  // 0 too; short ones are copied
        const uint8_t *p = source.data() + at;
        if (i % 7 == 3) {
            ASSERT_TRUE(OutputWrite(&out, p, n));
        } else {
            ASSERT_TRUE(OutputWriteInPlace(&out, p, n));
        }
        expected.insert(expected.end(), p, p + n);
        at += n;
        if (i % 1100 == 1099) {
            // As before a reader's block moves: written, then overwritten.
            ASSERT_TRUE(OutputWritePending(&out));
            std::fill(source.begin(), source.begin() + (long)at, 0xEE);
        }
    }
    EXPECT_EQ(out.size, expected.size());
    Bytes head(44, 0x5A);
    ASSERT_TRUE(OutputPatch(&out, 0, head.data(), head.size()));  // with spans pending
    std::copy(head.begin(), head.end(), expected.begin());
    ASSERT_EQ(OutputCommit(&out), OutputStatus::ok);
    EXPECT_EQ(ReadAll(target), expected);

    // A full disk shows in place as it does for copies.
    SmallDisk disk(16 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string small = disk.File("out");
    TempDir::WriteTo(small, kOld);
    ASSERT_EQ(OutputOpen(&out, small.c_str(), -1), OutputStatus::ok);
    for (size_t k = 0; k < 64; k++)
        OutputWriteInPlace(&out, source.data() + k * 1024, 1024);
    EXPECT_EQ(OutputCommit(&out), OutputStatus::failed);
    EXPECT_EQ(out.error, ENOSPC);
    EXPECT_EQ(ReadAll(small), kOld);
    EXPECT_EQ(FolderNames(disk.path()), std::vector<std::string>{"out"});
}

// Three outputs of one job: either all replace their targets, or a failure
// at any of them leaves all three targets as they were.
TEST(SafeOutput, ACommitOfSeveralOutputsIsAllOrNothing)
{
    for (int failing : {-1, 0, 1, 2}) {
        TempDir dir;
        const char *names[] = {"a.m2v", "a.c0.mp2", "a.80.ac3"};
        std::vector<SafeOutput> outs(3);
        std::vector<SafeOutput *> all;
        for (int i = 0; i < 3; i++) {
            if (i != 1)
                dir.Write(names[i], Bytes(10 + i, (uint8_t)i));  // the second is new
            ASSERT_EQ(OutputOpen(&outs[i], dir.File(names[i]).c_str(), -1), OutputStatus::ok);
            ASSERT_TRUE(OutputWrite(&outs[i], kNew.data(), kNew.size()));
            all.push_back(&outs[i]);
        }
        // A folder appears at one name while the job runs: its rename fails.
        if (failing >= 0) {
            fs::remove(dir.File(names[failing]));
            fs::create_directory(dir.File(names[failing]));
        }
        size_t failed = 99;
        OutputStatus status = OutputCommitAll(all, &failed);
        for (int i = 0; i < 3; i++) {
            std::string path = dir.File(names[i]);
            if (failing < 0) {
                EXPECT_EQ(ReadAll(path), kNew) << i;
            } else if (i == failing) {
                EXPECT_TRUE(fs::is_directory(path));
            } else if (i == 1) {
                EXPECT_FALSE(fs::exists(path)) << "failing " << failing;
            } else {
                EXPECT_EQ(ReadAll(path), Bytes(10 + i, (uint8_t)i)) << "failing " << failing << ", output " << i;
            }
        }
        EXPECT_EQ(status, failing < 0 ? OutputStatus::ok : OutputStatus::failed);
        if (failing >= 0) {
            EXPECT_EQ(failed, (size_t)failing);
        }
        // The new second output is gone again unless its name held the folder.
        EXPECT_EQ(FolderNames(dir.path()).size(), failing < 0 || failing == 1 ? 3u : 2u) << "hidden files were left";
    }
}

// The names of a job are checked before its first byte: a name too long for
// a folder entry, a folder that does not exist or that the user may not
// write, and a file in a sticky folder that belongs to someone else.
TEST(SafeOutput, EveryNameOfAJobIsCheckedFirst)
{
    TempDir dir;
    std::string base(248, 'n');
    dir.Write(base + ".m2v", kOld);  // fits; NAME.101.mp2 does not
    fs::create_directory(dir.File("locked"));
    chmod(dir.File("locked").c_str(), 0555);
    fs::create_directory(dir.File("sticky"));
    chmod(dir.File("sticky").c_str(), 01777);
    dir.Write("sticky/a.102.ac3", kOld);
    dir.Write("sticky/mine.m2v", kOld);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(dir.path().c_str(), kOtherUid, kOtherUid), 0);
        chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(chown(dir.File("sticky").c_str(), 0, 0), 0);
        ASSERT_EQ(chown(dir.File("sticky/a.102.ac3").c_str(), 0, 0), 0);
        ASSERT_EQ(chown(dir.File("sticky/mine.m2v").c_str(), kOtherUid, kOtherUid), 0);
    }
    const struct {
        std::vector<std::string> names;
        size_t failed;
        int error;
    } cases[] = {
        {{base + ".m2v", base + ".101.mp2"}, 1, ENAMETOOLONG},
        {{"a.m2v", "none/a.c0.mp2"}, 1, ENOENT},
        {{"locked/a.m2v"}, 0, EACCES},
        {{"sticky/mine.m2v", "sticky/a.102.ac3"}, 1, EPERM},
        {{"a.m2v", "a.m2v"}, 1, EEXIST},
    };
    // As a user who owns neither the sticky folder nor a.102.ac3.
    int code = RunAsOtherUser([&] {
        for (size_t k = 0; k < std::size(cases); k++) {
            std::vector<std::string> paths;
            for (const std::string &n : cases[k].names)
                paths.push_back(dir.File(n));
            size_t failed = 99;
            int error = 0;
            if (CheckOutputTargets(paths, -1, &failed, &error) != OutputStatus::failed || failed != cases[k].failed ||
                error != cases[k].error)
                return (int)k + 1;
        }
        return 0;
    });
    if (code == kCannotSwitchUser)
        GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ(code, 0) << "case " << code - 1 << " was not refused as expected";
    EXPECT_EQ(ReadAll(dir.File(base + ".m2v")), kOld);
    EXPECT_EQ(ReadAll(dir.File("sticky/a.102.ac3")), kOld);
}

// A signal that ends the process mid-write leaves no hidden file behind:
// a named temporary is removed by the handler, an unnamed one never had a
// name (even SIGKILL leaves nothing).
TEST(SafeOutput, ASignalMidWriteLeavesNothingBehind)
{
    const struct {
        bool unnamed;
        int signo;
    } cases[] = {{false, SIGTERM}, {false, SIGINT}, {false, SIGHUP}, {true, SIGKILL}, {true, SIGTERM}};
    for (const auto &c : cases) {
        TempDir dir;
        std::string target = dir.Write("out", kOld);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputAllowUnnamed(c.unnamed);
            SafeOutput out;
            if (OutputOpen(&out, target.c_str(), -1) != OutputStatus::ok)
                _exit(3);
            Bytes big(3 * kOutputBufferSize, 0x66);
            if (!OutputWrite(&out, big.data(), big.size()) || !OutputFlush(&out))
                _exit(4);
            // Named from the start exactly when unnamed files were not allowed.
            if (FolderNames(dir.path()).size() != (c.unnamed ? 1u : 2u))
                _exit(5);
            raise(c.signo);
            _exit(6);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signo);
        EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out"}) << "signal " << c.signo;
        EXPECT_EQ(ReadAll(target), kOld);
    }
}

}  // namespace

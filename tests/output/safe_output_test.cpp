// What stands at an output's name before and after a write: replaced only on
// commit, never written through a link, never the source, never a device,
// FIFO or folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "common/small_disk.h"
#include "common/temp_file.h"
#include "output/safe_output.h"

using namespace zunt_test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kOld(300, 0x11), kNew(5000, 0x22), kSource(700, 0x33), kVictim(40, 0x44);

// Names in the folder, hidden temporary files included.
std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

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
        std::vector<std::string> before = Names(dir.path());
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
            EXPECT_EQ(Names(dir.path()), before) << c.what;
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
    fflush(out.stream);
    EXPECT_EQ(ReadAll(target), kOld);
    OutputDiscard(&out);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});

    ASSERT_EQ(OutputOpen(&out, target.c_str(), -1), OutputStatus::ok);
    ASSERT_TRUE(OutputWrite(&out, kNew.data(), kNew.size()));
    ASSERT_EQ(OutputCommit(&out), OutputStatus::ok);
    EXPECT_EQ(ReadAll(target), kNew);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});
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
    EXPECT_EQ(Names(disk.path()), std::vector<std::string>{"out"});
}

}  // namespace

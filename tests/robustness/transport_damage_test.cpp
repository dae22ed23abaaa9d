// Damaged copies of a committed transport stream: cut, out of step, flagged
// as damaged, bytes flipped. Each loads with the index it can still find,
// decodes whole frames and splits, never a fatal error or a crash.

#include <gtest/gtest.h>

#include <random>

#include "common/expected.h"
#include "common/run_command.h"
#include "common/temp_file.h"
#include "robustness/run_case.h"

using namespace robustness;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr size_t kPacket = 188;

struct Damage {
    const char *name;
    Bytes (*make)(const Bytes &intact);
    int fewestPictures;  // of the intact file's 25
};

Bytes CutInsideAPacket(const Bytes &b) { return Bytes(b.begin(), b.begin() + (ptrdiff_t)(b.size() / 2 / kPacket * kPacket + 77)); }

Bytes JunkBetweenPackets(const Bytes &b)
{
    Bytes out = b;
    Bytes junk(333, 0x47);  // sync bytes, but not at packet distance
    for (size_t i = 0; i < junk.size(); i += 3)
        junk[i] = (uint8_t)i;
    out.insert(out.begin() + (ptrdiff_t)(b.size() / 3 / kPacket * kPacket), junk.begin(), junk.end());
    return out;
}

// A recording that failed for a while: megabytes of zeros, more than a
// reader's buffer, with stray sync bytes that no packet follows.
Bytes ZerosBetweenPackets(const Bytes &b)
{
    Bytes out = b;
    Bytes zeros((3 << 20) + 101, 0x00);
    for (size_t i = 1000; i < zeros.size(); i += 65537)
        zeros[i] = 0x47;
    out.insert(out.begin() + (ptrdiff_t)(b.size() / 3 / kPacket * kPacket), zeros.begin(), zeros.end());
    return out;
}

Bytes SyncBytesLost(const Bytes &b)
{
    Bytes out = b;
    for (size_t at = 40 * kPacket; at < out.size(); at += 97 * kPacket)
        out[at] = 0x00;
    return out;
}

Bytes PacketsFlaggedDamaged(const Bytes &b)
{
    Bytes out = b;
    for (size_t at = 30 * kPacket; at < out.size(); at += 41 * kPacket)
        out[at + 1] |= 0x80;
    return out;
}

Bytes BytesFlipped(const Bytes &b)
{
    Bytes out = b;
    std::mt19937 random(17);
    std::uniform_int_distribution<size_t> any(4 * kPacket, out.size() - 1);
    for (int i = 0; i < 60; i++)
        out[any(random)] ^= 0xA5;
    return out;
}

Bytes TablesOnlyAtTheStart(const Bytes &b)
{
    // Everything after the first 5 packets lost to PID 0x1FFF (null packets)
    // but every tenth: most of the video gone, the tables still there.
    Bytes out = b;
    for (size_t at = 5 * kPacket, k = 0; at < out.size(); at += kPacket, k++)
        if (k % 10) {
            out[at + 1] = (uint8_t)((out[at + 1] & 0xE0) | 0x1F);
            out[at + 2] = 0xFF;
        }
    return out;
}

TEST(TransportDamage, EndsInWholeFramesWithoutAFatalError)
{
    const Damage damages[] = {
        {"cut inside a packet", CutInsideAPacket, 10},
        {"junk between packets", JunkBetweenPackets, 22},
        {"megabytes of zeros between packets", ZerosBetweenPackets, 25},
        {"sync bytes lost", SyncBytesLost, 22},
        {"packets flagged as damaged", PacketsFlaggedDamaged, 20},
        {"bytes flipped", BytesFlipped, 1},
        {"most packets replaced by null packets", TablesOnlyAtTheStart, 0},
    };
    zunt_test::TempDir dir;
    for (const char *name : {"ts_m2v_mp2.ts", "ts_m1v_ac3.ts"}) {
        Bytes intact = zunt_test::ReadAll(std::string(ZUNT_FIXTURES) + "/" + name);
        ASSERT_GT(intact.size(), 100 * kPacket);
        for (const Damage &d : damages) {
            SCOPED_TRACE(std::string(name) + ": " + d.name);
            std::string path = dir.Write("damaged.ts", d.make(intact));
            RunOptions options;
            options.demux = true;  // the split passes the damage over too
            Outcome out = RunCase(path, options);
            EXPECT_EQ(out.message, " Missing Endcode");
            EXPECT_FALSE(out.fatal) << out.fatalText;
            EXPECT_EQ(out.frameFault, "");
            EXPECT_TRUE(out.sourceUnchanged);
            EXPECT_LE(out.picCount, 25 + 1);  // flipped bytes may make a picture code
            EXPECT_GE(out.picCount, d.fewestPictures);
            EXPECT_EQ(out.demux.Text(), nullptr) << out.demux.Text();
        }
    }
}

}  // namespace

namespace {

// Bytes added between two packets move every later packet off the 188-byte
// grid: a restart after them still starts at the packet that holds its
// picture, so the frames there are the intact file's.
TEST(TransportDamage, FramesAfterBytesAddedBetweenPacketsAreTheIntactOnes)
{
    zunt_test::TempDir dir;
    std::string intact = std::string(ZUNT_FIXTURES) + "/ts_m2v_mp2.ts";
    for (auto damage : {JunkBetweenPackets, ZerosBetweenPackets}) {
        std::string moved = dir.Write("moved.ts", damage(zunt_test::ReadAll(intact)));
        for (int n : {14, 20, 24}) {
            std::string a = dir.File("a.tga"), b = dir.File("b.tga");
            zunt_test::CommandResult ra = zunt_test::RunCommand(std::string(ZUNT_CLI) + " frame " + intact + " " +
                                                                std::to_string(n) + " " + a);
            zunt_test::CommandResult rb = zunt_test::RunCommand(std::string(ZUNT_CLI) + " frame " + moved + " " +
                                                                std::to_string(n) + " " + b);
            ASSERT_EQ(ra.status, 0) << ra.err;
            ASSERT_EQ(rb.status, 0) << rb.err;
            EXPECT_TRUE(zunt_test::ReadAll(a) == zunt_test::ReadAll(b)) << "frame " << n;
        }
    }
}

}  // namespace

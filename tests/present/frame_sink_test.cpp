// The frame sink's assembly of rows into FrameBuffer, and the TGA writer.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/small_disk.h"
#include "common/temp_file.h"
#include "base/hooks.h"
#include "present/frame_sink.h"
#include "present/tga_writer.h"

using namespace zunt_test;

namespace {

std::vector<int> shownFrames;
void NoteShown(void *, int frame)
{
    shownFrames.push_back(frame);
}

// A sink of its own for each test, as a host has.
class FrameAssembly : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = &own;
        saved = currentInfo;
        info = MpegInfo();
        currentInfo = &info;
        shownFrames.clear();
        Hooks().frameShown = {NoteShown};
        Size(4, 3);
    }
    void TearDown() override
    {
        placed = false;
        Hooks().frameShown = {};
        sink = nullptr;
        currentInfo = saved;
    }
    void Size(int w, int h)
    {
        info.width = w;
        info.height = h;
    }
    // One row of the record's width, every byte `value` (or the bytes given);
    // with placed, written where the sink names the row's place (-6), as
    // the pixel output converts it, else copied from a row of its own.
    static void Row(int frame, int row, int field, int value, std::vector<unsigned char> bytes = {})
    {
        if (bytes.empty())
            bytes.assign((size_t)currentInfo->width * 3, (unsigned char)value);
        HostRow r{frame, row, field, bytes.data()};
        if (placed) {
            HostRowPlace ask{{frame, row, field, nullptr}, nullptr};
            sink->Receive(kHostRowPlace, reinterpret_cast<char *>(&ask), nullptr);
            ASSERT_NE(ask.place, nullptr);
            memcpy(ask.place, bytes.data(), bytes.size());
            r.pixels = ask.place;
        }
        sink->Receive(kHostRow, reinterpret_cast<char *>(&r), nullptr);
    }
    static inline bool placed = false;
    static inline ::FrameSink *sink = nullptr;  // own, during the test
    static void Frame(int frame, int value)
    {
        for (int row = 0; row < currentInfo->height; row++)
            Row(frame, row, 0, value);
    }
    // Buffer row y's first byte.
    static int At(int y) { return FrameBuffer[(size_t)y * sink->Width() * 3]; }

    MpegInfo info;
    MpegInfo *saved;
    ::FrameSink own;
};

TEST_F(FrameAssembly, CopiesEachRowToItsPlace)
{
    sink->Receive(kHostRunStart, CallbackArg(0), nullptr);
    std::vector<unsigned char> bytes(12);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (unsigned char)(i + 1);
    Row(0, 2, 0, 0, bytes);
    ASSERT_NE(FrameBuffer, nullptr);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), FrameBuffer + 2 * 12));
    EXPECT_EQ(sink->RowsStored(), 1);
}

TEST_F(FrameAssembly, ShowsOnlyTheWantedFrameOfARun)
{
    sink->Receive(kHostShowFrame, CallbackArg(12), nullptr);
    sink->Receive(kHostRunStart, CallbackArg(10), nullptr);
    for (int f = 10; f <= 12; f++)
        Frame(f, f);
    EXPECT_EQ(shownFrames, std::vector<int>{12});
    EXPECT_EQ(FrameCounter, 13);
    EXPECT_EQ(FrameBuffer[0], 12);  // the buffer holds the last frame
    EXPECT_EQ(sink->RowsStored(), 0);
}

TEST_F(FrameAssembly, FieldsAreWovenOrStacked)
{
    struct Case {
        FieldLayout layout;
        int height;
        std::vector<int> rows;  // the frame row in each buffer row
    };
    const Case cases[] = {
        {FieldLayout::Woven, 6, {0, 1, 2, 3, 4, 5}},
        {FieldLayout::Woven, 5, {0, 1, 2, 3, 4}},
        {FieldLayout::Stacked, 6, {0, 2, 4, 1, 3, 5}},
        {FieldLayout::Stacked, 5, {0, 2, 4, 1, 3}},
    };
    for (bool place : {false, true})
    for (const Case &c : cases) {
        placed = place;
        sink->SetFieldLayout(c.layout);
        Size(2, c.height);
        shownFrames.clear();
        sink->Receive(kHostShowFrame, CallbackArg(7), nullptr);
        sink->Receive(kHostRunStart, CallbackArg(7), nullptr);
        for (int field = 1; field <= 2; field++)
            for (int row = field - 1; row < c.height; row += 2)
                Row(7, row, field, 100 + row);
        ASSERT_EQ(shownFrames, std::vector<int>{7}) << c.height;
        std::vector<int> got;
        for (int y = 0; y < c.height; y++)
            got.push_back(At(y) - 100);
        EXPECT_EQ(got, c.rows) << (c.layout == FieldLayout::Woven ? "woven " : "stacked ") << c.height
                               << (place ? " placed" : " copied");
        // A progressive frame is the same in both layouts.
        Frame(8, 50);
        sink->Receive(kHostShowFrame, CallbackArg(9), nullptr);
        for (int row = 0; row < c.height; row++)
            Row(9, row, 0, 100 + row);
        for (int y = 0; y < c.height; y++)
            EXPECT_EQ(At(y), 100 + y);
    }
}

TEST_F(FrameAssembly, RunStartRestartsTheAssembly)
{
    sink->Receive(kHostShowFrame, CallbackArg(5), nullptr);
    sink->Receive(kHostRunStart, CallbackArg(3), nullptr);
    Row(3, 0, 0, 1);  // a run that stopped inside a frame
    unsigned char *buffer = FrameBuffer;
    sink->Receive(kHostRunStart, CallbackArg(5), nullptr);
    EXPECT_EQ(FrameBuffer, buffer);  // same size: the buffer is kept
    EXPECT_EQ(sink->RowsStored(), 0);
    Frame(5, 2);
    EXPECT_EQ(shownFrames, std::vector<int>{5});
}

TEST_F(FrameAssembly, ReleaseAndIgnoredCodes)
{
    sink->Receive(kHostRunStart, CallbackArg(0), nullptr);
    ASSERT_NE(FrameBuffer, nullptr);
    sink->Receive(kHostRow, nullptr, nullptr);
    sink->Receive(-100, nullptr, nullptr);
    sink->Receive(7, CallbackArg(1), nullptr);
    EXPECT_NE(FrameBuffer, nullptr);
    sink->Receive(kHostReleaseFrame, nullptr, nullptr);
    EXPECT_EQ(FrameBuffer, nullptr);
    // A row without a run start still finds a buffer of the record's size;
    // a row outside the frame is dropped.
    Row(0, 3, 0, 1);
    Row(0, -1, 0, 1);
    ASSERT_NE(FrameBuffer, nullptr);
    EXPECT_EQ(sink->Width(), 4);
    EXPECT_EQ(sink->RowsStored(), 0);
}

TEST_F(FrameAssembly, BufferFollowsTheRecordsSizeAtRunAndFrameStarts)
{
    // Rows copied and rows converted in place alike.
    for (bool place : {false, true}) {
        placed = place;
        shownFrames.clear();
        Size(4, 3);
        sink->Receive(kHostShowFrame, CallbackArg(1), nullptr);
        sink->Receive(kHostRunStart, CallbackArg(0), nullptr);
        Frame(0, 1);
        Size(6, 5);  // a later sequence of another size, met during the run
        Frame(1, 2);
        EXPECT_EQ(shownFrames, std::vector<int>{1});
        EXPECT_EQ(sink->Width(), 6);
        EXPECT_EQ(sink->Height(), 5);
        Size(2, 2);
        sink->Receive(kHostRunStart, CallbackArg(0), nullptr);
        EXPECT_EQ(sink->Width(), 2);
        // A size change inside a frame starts the frame again in the new size:
        // rows never overrun the buffer.
        Row(0, 0, 0, 7);
        Size(3, 100);
        Row(0, 1, 0, 7);
        EXPECT_EQ(sink->Width(), 3);
        EXPECT_EQ(sink->RowsStored(), 1);
    }
}

// Two hosts in one process (test files, benchmarks): each sink writes only
// into the buffer it made, so one of another size never takes the other's
// rows past its end, and a sink that ends frees only its own.
TEST_F(FrameAssembly, EachSinkFillsOnlyTheBufferItMade)
{
    for (bool place : {false, true}) {
        placed = place;
        Size(4, 3);
        sink->Receive(kHostRunStart, CallbackArg(0), nullptr);
        Frame(0, 1);
        {
            ::FrameSink other;
            ::FrameSink *mine = sink;
            sink = &other;
            Size(2, 2);
            other.Receive(kHostRunStart, CallbackArg(0), nullptr);
            Frame(0, 9);
            const unsigned char *its = FrameBuffer;
            ASSERT_EQ(other.Width(), 2);
            sink = mine;
            // The first sink's next frame, in its own size, after the other filled FrameBuffer.
            Size(4, 3);
            Row(1, 0, 0, 5);
            EXPECT_NE(FrameBuffer, its);
            EXPECT_EQ(sink->Width(), 4);
            EXPECT_EQ(At(0), 5);
            EXPECT_TRUE(std::all_of(its, its + 2 * 2 * 3, [](unsigned char b) { return b == 9; }));
        }
        ASSERT_NE(FrameBuffer, nullptr);  // the other's end left this sink's buffer
        Row(1, 1, 0, 6);
        EXPECT_EQ(At(0), 5);
        EXPECT_EQ(At(1), 6);
    }
}

TEST_F(FrameAssembly, MessageBoxesGoToTheirHook)
{
    std::string seen;
    auto note = [&seen](const char *text, const char *caption) { seen = std::string(caption) + "|" + text; };
    {
        ScopedHooks restore;
        Hooks().messageBox = MessageBoxHook::To(note);
        sink->Receive(kHostMessage, const_cast<char *>("malloc failed"), "Error");
    }
    EXPECT_FALSE(Hooks().messageBox);
    EXPECT_EQ(seen, "Error|malloc failed");
}

TEST(TgaWriter, HeaderAndPixels)
{
    TempDir dir;
    std::vector<unsigned char> pixels((size_t)352 * 288 * 3);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (unsigned char)(i * 7);
    ASSERT_EQ(WriteTga(dir.File("a.tga").c_str(), pixels.data(), 352, 288, -1), nullptr);
    std::vector<uint8_t> file = ReadAll(dir.File("a.tga"));
    ASSERT_EQ(file.size(), 304146u);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x01, 0x20, 0x01, 24, 0x20};
    EXPECT_EQ(0, memcmp(file.data(), header, 18));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 18));
}

TEST(TgaWriter, SizesKeepTheirLow16Bits)
{
    unsigned char header[kTgaHeaderSize];
    MakeTgaHeader(header, 65536 + 0x1234, 70000);
    EXPECT_EQ(header[12], 0x34);
    EXPECT_EQ(header[13], 0x12);
    EXPECT_EQ(header[14], 70000 & 0xFF);
    EXPECT_EQ(header[15], (70000 >> 8) & 0xFF);
}

// A TGA that does not fit leaves nothing half written; the file it was to
// replace stays as it was.
TEST(TgaWriter, FailuresLeaveNoPartOfTheImage)
{
    std::vector<unsigned char> pixels((size_t)352 * 288 * 3, 0x7F);
    EXPECT_NE(WriteTga("/nonexistent-folder/a.tga", pixels.data(), 352, 288, -1), nullptr);
    SmallDisk disk(64 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    for (bool existing : {false, true}) {
        std::string target = disk.File(existing ? "old.tga" : "new.tga");
        const std::vector<uint8_t> old(100, 0x42);
        if (existing)
            TempDir::WriteTo(target, old);
        const char *error = WriteTga(target.c_str(), pixels.data(), 352, 288, -1);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, strerror(ENOSPC));
        EXPECT_EQ(std::filesystem::exists(target), existing);
        if (existing) {
            EXPECT_EQ(ReadAll(target), old);
        }
        size_t files = 0;
        for (auto &e : std::filesystem::directory_iterator(disk.path()))
            files += e.path() == target ? 0 : 1;
        EXPECT_EQ(files, 0u) << "a temporary file was left";
    }
}

}  // namespace

// The frame sink's assembly of pixels into FrameBuffer, and the TGA writer.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_file.h"
#include "present/frame_sink.h"
#include "present/tga_writer.h"

using namespace zunt_test;

namespace {

std::vector<int> shownFrames;
void NoteShown(int frame)
{
    shownFrames.push_back(frame);
}

// Puts a 4 x 3 record in currentInfo, so one frame is 12 pixels, and notes the frames shown. The
// record, the hook and the buffer are globals: TearDown releases the buffer with code -4 while the
// test's record is still in place, then puts the saved record back.
class FrameSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = currentInfo;
        info = MpegInfo();
        currentInfo = &info;
        shownFrames.clear();
        FrameShownHook = NoteShown;
        Size(4, 3);
    }
    void TearDown() override
    {
        FrameSinkCallback(-4, nullptr, nullptr);
        FrameShownHook = nullptr;
        currentInfo = saved;
    }
    void Size(int w, int h)
    {
        info.width = w;
        info.height = h;
    }
    // Red travels as the code itself, so a code of 0 or more is a pixel and the negative ones are
    // messages; green and blue use the two pointer arguments.
    static void Pixel(int r, int g, int b) { FrameSinkCallback(r, CallbackArg(g), reinterpret_cast<const char *>(CallbackArg(b))); }
    static void Frame(int pixels, int value)
    {
        for (int i = 0; i < pixels; i++)
            Pixel(value, value, value);
    }

    MpegInfo info;
    MpegInfo *saved;
};

TEST_F(FrameSink, StoresBlueGreenRedFromTheLowestBytes)
{
    FrameSinkCallback(-1, CallbackArg(0), nullptr);
    Pixel(1, 2, 3);
    // Only the low bytes count: 0x101 leaves 1, 0x1FF leaves 0xFF and 0x280 leaves 0x80, stored in
    // reverse order.
    Pixel(0x101, 0x1FF, 0x280);
    ASSERT_NE(FrameBuffer, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(FrameBuffer, FrameBuffer + 6), (std::vector<unsigned char>{3, 2, 1, 0x80, 0xFF, 1}));
    EXPECT_EQ(PixelColumn, 2);
}

TEST_F(FrameSink, ShowsOnlyTheWantedFrameOfARun)
{
    // Code -2 names the frame to show and -1 the number of the run's first frame. The 36 pixels
    // that follow make frames 10, 11 and 12; the counter then stands one past the last, at 13.
    FrameSinkCallback(-2, CallbackArg(12), nullptr);
    FrameSinkCallback(-1, CallbackArg(10), nullptr);
    for (int f = 10; f <= 12; f++)
        Frame(12, f);
    EXPECT_EQ(shownFrames, std::vector<int>{12});
    EXPECT_EQ(FrameCounter, 13);
    EXPECT_EQ(FrameBuffer[0], 12);  // the buffer holds the last frame
    EXPECT_EQ(FrameCursor, FrameBuffer);
    EXPECT_EQ(PixelRow, 0);
}

TEST_F(FrameSink, RunStartRestartsTheAssembly)
{
    FrameSinkCallback(-2, CallbackArg(5), nullptr);
    FrameSinkCallback(-1, CallbackArg(3), nullptr);
    // Seven pixels in rows of 4 stop at row 1, column 3. Without a reset at the next run start,
    // the 12 pixels of frame 5 would begin there.
    Frame(7, 1);  // a run that stopped inside a frame
    unsigned char *buffer = FrameBuffer;
    FrameSinkCallback(-1, CallbackArg(5), nullptr);
    EXPECT_EQ(FrameBuffer, buffer);  // same size: the buffer is kept
    EXPECT_EQ(PixelColumn, 0);
    EXPECT_EQ(PixelRow, 0);
    Frame(12, 2);
    EXPECT_EQ(shownFrames, std::vector<int>{5});
}

TEST_F(FrameSink, ReleaseAndIgnoredCodes)
{
    FrameSinkCallback(-1, CallbackArg(0), nullptr);
    ASSERT_NE(FrameBuffer, nullptr);
    FrameSinkCallback(-5, CallbackArg(1), nullptr);
    FrameSinkCallback(-100, nullptr, nullptr);
    EXPECT_NE(FrameBuffer, nullptr);
    FrameSinkCallback(-4, nullptr, nullptr);
    EXPECT_EQ(FrameBuffer, nullptr);
    // A pixel without a run start still finds a buffer of the record's size.
    Pixel(1, 1, 1);
    ASSERT_NE(FrameBuffer, nullptr);
    EXPECT_EQ(FrameBufferWidth, 4);
}

TEST_F(FrameSink, BufferFollowsTheRecordsSizeAtRunAndFrameStarts)
{
    FrameSinkCallback(-2, CallbackArg(1), nullptr);
    FrameSinkCallback(-1, CallbackArg(0), nullptr);
    Frame(12, 1);
    Size(6, 5);  // a later sequence of another size, met during the run
    // 30 pixels are exactly one frame of 6 x 5, taken up because the size changed between two
    // frames.
    Frame(30, 2);
    EXPECT_EQ(shownFrames, std::vector<int>{1});
    EXPECT_EQ(FrameBufferWidth, 6);
    EXPECT_EQ(FrameBufferHeight, 5);
    Size(2, 2);
    FrameSinkCallback(-1, CallbackArg(0), nullptr);
    EXPECT_EQ(FrameBufferWidth, 2);
    // A size change inside a frame waits for the next frame: the current
    // one is counted in the buffer's own size and never overruns it.
    Frame(1, 7);
    Size(100, 100);
    // With the pixel sent before the change this makes three in a 2 x 2 frame, hence row 1, column
    // 1.
    Frame(2, 7);
    EXPECT_EQ(FrameBufferWidth, 2);
    EXPECT_EQ(PixelRow, 1);
    EXPECT_EQ(PixelColumn, 1);
}

TEST_F(FrameSink, MessageBoxHook)
{
    // Static, so that the lambda can write to it without a capture.
    static std::string seen;
    MessageBoxHook = [](const char *text, const char *caption) { seen = std::string(caption) + "|" + text; };
    FrameSinkCallback(-3, const_cast<char *>("malloc failed"), "Error");
    MessageBoxHook = nullptr;
    EXPECT_EQ(seen, "Error|malloc failed");
}

TEST(TgaWriter, HeaderAndPixels)
{
    TempDir dir;
    std::vector<unsigned char> pixels((size_t)352 * 288 * 3);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (unsigned char)(i * 7);
    ASSERT_EQ(WriteTga(dir.File("a.tga").c_str(), pixels.data(), 352, 288), 0);
    std::vector<uint8_t> file = ReadAll(dir.File("a.tga"));
    // 18 header bytes and 352 * 288 * 3 = 304128 pixel bytes.
    ASSERT_EQ(file.size(), 304146u);
    // Sizes are stored low byte first: 352 is 0x0160 and 288 is 0x0120. Type 2 is uncompressed
    // true colour, 24 the bits per pixel, and 0x20 puts the first row at the top.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x01, 0x20, 0x01, 24, 0x20};
    EXPECT_EQ(0, memcmp(file.data(), header, 18));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 18));
}

TEST(TgaWriter, SizesKeepTheirLow16Bits)
{
    unsigned char header[kTgaHeaderSize];
    // The width is 0x11234, of which 0x1234 remains; 70000 is 0x11170, of which 0x1170 remains.
    MakeTgaHeader(header, 65536 + 0x1234, 70000);
    EXPECT_EQ(header[12], 0x34);
    EXPECT_EQ(header[13], 0x12);
    EXPECT_EQ(header[14], 70000 & 0xFF);
    EXPECT_EQ(header[15], (70000 >> 8) & 0xFF);
}

TEST(TgaWriter, ReportsFailures)
{
    unsigned char pixels[3 * 4] = {};
    EXPECT_NE(WriteTga("/nonexistent-folder/a.tga", pixels, 2, 2), 0);
    // On Linux this device opens normally but fails each write with ENOSPC, so the error must come
    // from writing, not opening. Systems without it skip the check.
    if (FILE *full = fopen("/dev/full", "wb")) {
        fclose(full);
        EXPECT_EQ(WriteTga("/dev/full", pixels, 2, 2), ENOSPC);
    }
}

}  // namespace

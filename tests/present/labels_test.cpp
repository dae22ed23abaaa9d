// The frame list's labels and the information sheet's lines.

#include <gtest/gtest.h>

#include "present/frame_label.h"
#include "present/sheet_text.h"

namespace {

MpegInfo Record(double rate)
{
    static PicEntry entries[4] = {{0, 'I'}, {100, 'P'}, {200, 'B'}, {300, 'B'}};
    MpegInfo info{};
    info.frameRate = rate;
    info.picIndex = entries;
    info.picCount = 4;
    return info;
}

std::string Label(double rate, int index)
{
    MpegInfo info = Record(rate);
    char buffer[80];
    FormatFrameLabel(buffer, &info, index);
    return buffer;
}

TEST(FrameLabel, TruncatingArithmetic)
{
    struct {
        double rate;
        int index;
        const char *text;
    } cases[] = {
        {25, 0, "00000:I  0:00:00"},
        {25, 1, "00001:P  0:00:01"},
        {30, 2, "00002:B  0:00:02"},
        {29.97, 3, "00003:B  0:00:03"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Label(c.rate, c.index), c.text) << c.rate << " " << c.index;
}

TEST(FrameLabel, WorkedValuesOfTheTimeFields)
{
    // Minutes, seconds and frame within the second for large indexes.
    struct {
        double rate;
        int index;
        const char *time;
    } cases[] = {
        {25, 1234, "  0:49:09"},
        {25, 90000, " 60:00:00"},
        {30, 59, "  0:01:29"},
        {29.97, 30, "  0:01:00"},
        {23.976, 23, "  0:00:23"},
        {-1.0, 75, " -1:-15:00"},
        {0.0, 75, "  0:00:00"},
        {25, 1000000, "666:40:00"},
        {25, 25000000, "16666:40:00"},
    };
    for (const auto &c : cases) {
        MpegInfo info = Record(c.rate);
        char buffer[80];
        FormatFrameLabel(buffer, &info, c.index);
        std::string s = buffer;
        EXPECT_EQ(s.substr(s.find(':') + 2), c.time) << c.rate << " " << c.index;
        char number[16];
        snprintf(number, sizeof number, "%05d:", c.index);
        EXPECT_EQ(s.substr(0, strlen(number)), number) << "six or more digits are printed in full";
    }
}

TEST(SheetText, BothPages)
{
    MpegInfo info{};
    info.width = 352;
    info.height = 288;
    info.frameRate = 23.976;
    info.bitRate = 1150000;
    info.picCount = 100;
    info.gopCount = 10;
    info.hasAudio = 0;
    char lines[4][80];
    FormatSheetLines(lines, &info, "General");
    EXPECT_STREQ(lines[0], "Width:         352");
    EXPECT_STREQ(lines[1], "Height:        288");
    EXPECT_STREQ(lines[2], "Framerate: 23.98");
    EXPECT_STREQ(lines[3], "Bitrate:    1150000");
    FormatSheetLines(lines, &info, "Details");
    EXPECT_STREQ(lines[0], "Nr of Pics:         100");
    EXPECT_STREQ(lines[1], "Nr of Gops:          10");
    EXPECT_STREQ(lines[2], "Audio:\t\tno");
    EXPECT_STREQ(lines[3], "Bitrate:    1150000");
    info.hasAudio = 1;
    FormatSheetLines(lines, &info, "general");  // not the exact title: the details page
    EXPECT_STREQ(lines[2], "Audio:\t\tyes");

    struct {
        double rate;
        const char *text;
    } rates[] = {{25, "Framerate: 25.00"}, {29.97, "Framerate: 29.97"}, {-1.0, "Framerate: -1.00"},
                 {0.0, "Framerate:  0.00"}};
    for (const auto &r : rates) {
        info.frameRate = r.rate;
        FormatSheetLines(lines, &info, "General");
        EXPECT_STREQ(lines[2], r.text);
    }
}

}  // namespace

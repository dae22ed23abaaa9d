// The frame list's labels and the information sheet's lines.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "present/display_order.h"
#include "present/frame_label.h"
#include "present/sheet_text.h"

namespace {

// The entries are static because the returned struct holds only a pointer to them, which must stay
// valid after this function ends. Every record made here shares that one array, so a test that
// changed an entry would change it for later records too.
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
    // Returning the buffer as a std::string copies the text before the local array goes away.
    MpegInfo info = Record(rate);
    char buffer[80];
    FormatFrameLabel(buffer, &info, index);
    return buffer;
}

TEST(FrameLabel, TruncatingArithmetic)
{
    // The index counts frames as displayed, not entries as coded: index 1 takes its letter from
    // entry 2, a B, and index 3 takes the P of entry 1. The last field is the frame within the
    // second, so index 3 at 29.97 still lies in second 0.
    struct {
        double rate;
        int index;
        const char *text;
    } cases[] = {
        // Coded I P B B, displayed I B B P.
        {25, 0, "00000:I  0:00:00"},
        {25, 1, "00001:B  0:00:01"},
        {30, 2, "00002:B  0:00:02"},
        {29.97, 3, "00003:P  0:00:03"},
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
        // The record has only four pictures while most indexes lie far beyond them, so the letter
        // is left out of the comparison.
        MpegInfo info = Record(c.rate);
        char buffer[80];
        FormatFrameLabel(buffer, &info, c.index);
        std::string s = buffer;
        // Adding 2 steps over the colon and the type letter, but keeps the padding in front of the
        // minutes.
        EXPECT_EQ(s.substr(s.find(':') + 2), c.time) << c.rate << " " << c.index;
        char number[16];
        snprintf(number, sizeof number, "%05d:", c.index);
        EXPECT_EQ(s.substr(0, strlen(number)), number) << "six or more digits are printed in full";
    }
}

std::vector<PicEntry> Index(const std::string &coded)
{
    std::vector<PicEntry> index;
    for (char c : coded)
        index.push_back({(int64_t)index.size() * 100, c});
    return index;
}

// Display order worked out by hand from the coding order: a B is shown
// when decoded, a reference when the next reference comes or the stream
// ends.
TEST(DisplayOrder, TypeOfTheFrameEachLineShows)
{
    struct {
        const char *coded;
        const char *shown;
    } cases[] = {
        {"IPBBPBB", "IBBPBBP"},
        {"IPBBIBBPBB", "IBBPBBIBBP"},  // closed GOPs
        {"IBBPBBIBBP", "BBIBBPBBIP"},  // open GOPs: leading B-frames first
        {"IIII", "IIII"},
        {"IPPP", "IPPP"},
        {"BBIPBB", "BBIBBP"},          // no reference before the first frames
        {"I?BB", "IBB?"},              // other types are references
        {"PBBB", "BBBP"},
        {"I", "I"},
        {"", ""},
    };
    for (const auto &c : cases) {
        std::vector<PicEntry> index = Index(c.coded);
        int count = (int)index.size();
        EXPECT_EQ(DisplayedTypes(index.data(), count), c.shown) << c.coded;
        std::string one;
        // Asking for one frame at a time must agree with the string made for the whole stream.
        for (int i = 0; i < count; i++)
            one += DisplayedType(index.data(), count, i);
        EXPECT_EQ(one, c.shown) << c.coded;
        // One past the last frame gives a space, also for the empty stream, where 0 is already
        // past the end.
        EXPECT_EQ(DisplayedType(index.data(), count, count), ' ');
        // Each frame shows an entry of its letter, and every entry is shown once
        // (but for B-pictures before any reference, which keep their own).
        std::vector<int> entries = DisplayedPictures(index.data(), count);
        // Must stop the test on a mismatch, since the loop below indexes entries up to count.
        ASSERT_EQ((int)entries.size(), count);
        std::vector<bool> seen(count);
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(index[entries[i]].type, c.shown[i]) << c.coded << " frame " << i;
            // A stream that begins with a B is exempt as a whole from the check for repeats; its
            // letters are still compared.
            EXPECT_TRUE(c.coded[0] == 'B' || !seen[entries[i]]) << c.coded << " entry " << entries[i] << " twice";
            seen[entries[i]] = true;
        }
    }
    // Letters cannot tell one B from another, so entry numbers are compared here. Entry 1, the
    // first P, waits until the P at entry 4 arrives and so becomes frame 3.
    EXPECT_EQ(DisplayedPictures(Index("IPBBPBB").data(), 7), (std::vector<int>{0, 2, 3, 1, 5, 6, 4}));
    EXPECT_EQ(DisplayedPictures(Index("IBBPBBIBBP").data(), 10), (std::vector<int>{1, 2, 0, 4, 5, 3, 7, 8, 6, 9}));
}

TEST(FrameStatus, NumberCountTypeAndTime)
{
    std::vector<PicEntry> index = Index(std::string(7500, 'I'));
    index[1235].type = 'B';  // frame 1234 shows the B coded after it
    MpegInfo info{};
    info.frameRate = 25;
    info.picIndex = index.data();
    info.picCount = 7500;
    char buffer[80];
    FormatFrameStatus(buffer, &info, 1234);
    EXPECT_STREQ(buffer, "Frame 1234 of 7500, B, 0:00:49.09");
    FormatFrameStatus(buffer, &info, 0);
    EXPECT_STREQ(buffer, "Frame 0 of 7500, I, 0:00:00.00");
    info.picCount = 100000;
    std::vector<PicEntry> hour = Index(std::string(100000, 'P'));
    info.picIndex = hour.data();
    // Here minutes do carry into hours; the frame label would write the same time as 61:40:12.
    FormatFrameStatus(buffer, &info, 92512);  // an hour, a minute, 40 s and 12 frames
    EXPECT_STREQ(buffer, "Frame 92512 of 100000, P, 1:01:40.12");
}

// What a user types in "Go to frame": a number, or a time as the labels or
// the status line write it, which must find the line that shows that time.
TEST(FrameTarget, NumbersAndLabelTimes)
{
    std::vector<PicEntry> index = Index(std::string(200000, 'I'));
    for (double rate : {25.0, 29.97, 23.976, 30.0, 59.94}) {
        MpegInfo info{};
        info.frameRate = rate;
        info.picIndex = index.data();
        info.picCount = (int)index.size();
        // Parsing must undo the truncation exactly, also where a fractional rate meets a whole
        // time: at 29.97, frame 17982 is ten minutes and 107892 an hour.
        for (int i : {0, 1, 29, 30, 31, 59, 60, 1234, 17982, 17983, 107892, 199999}) {
            char label[80];
            FormatFrameLabel(label, &info, i);
            int found = -1;
            // The text passed on still has the label's leading spaces, so the parser has to accept
            // them.
            ASSERT_TRUE(ParseFrameTarget(strchr(label, ':') + 2, &info, &found)) << rate << " " << label;
            EXPECT_EQ(found, i) << rate << " " << label;
            ASSERT_TRUE(ParseFrameTarget(std::to_string(i).c_str(), &info, &found));
            EXPECT_EQ(found, i);
            char status[80];
            FormatFrameStatus(status, &info, i);
            // Reset because the parse before left the right answer in found, which would hide a
            // call that succeeds without storing a result.
            found = -1;
            ASSERT_TRUE(ParseFrameTarget(strrchr(status, ' ') + 1, &info, &found)) << rate << " " << status;
            EXPECT_EQ(found, i) << rate << " " << status;
        }
        int found = -1;
        // With 200000 pictures the last valid number is 199999. Seconds and minutes of 60 are
        // refused rather than carried, and 99999999999 does not fit a 32-bit int.
        for (const char *bad : {"", "x", "-1", "200000", "1:2", "0:60:00", "0:00:00:00", "1.5", "0:0a:00",
                                "99999999999", ":1:2", "1::2", "0:60:00.00", "0:00:60.00", "0:00.00", "0:00:00.00.00",
                                "0:00:00:00.00", "0:00:00.", ".5"})
            EXPECT_FALSE(ParseFrameTarget(bad, &info, &found)) << rate << " '" << bad << "'";
    }
    MpegInfo info{};
    info.frameRate = 25;
    info.picIndex = index.data();
    // The limit comes from picCount, not from the longer array behind it: frame 99 is 3 s and 24
    // frames, and 0:04:00 would be frame 100.
    info.picCount = 100;
    int found = -1;
    EXPECT_FALSE(ParseFrameTarget("0:04:00", &info, &found)) << "past the last frame";
    EXPECT_TRUE(ParseFrameTarget("0:03:24", &info, &found));
    EXPECT_EQ(found, 99);
    EXPECT_TRUE(ParseFrameTarget("  0:00:05", &info, &found));
    EXPECT_EQ(found, 5);
    // The dot marks the status line's form with hours, so this names the same frame as 0:03:24 in
    // the label's form.
    EXPECT_TRUE(ParseFrameTarget("0:00:03.24", &info, &found));
    EXPECT_EQ(found, 99);
    EXPECT_FALSE(ParseFrameTarget("0:00:04.00", &info, &found)) << "past the last frame";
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
    // The rate is rounded to two decimals here, unlike the truncated times of the labels.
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

    // The rate takes at least five places, hence the extra space before 0.00.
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

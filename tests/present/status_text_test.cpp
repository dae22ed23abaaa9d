// The main window's caption, the file dialog's folder and the split's status text.

#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_file.h"
#include "present/status_text.h"

// Checks the text helpers on literal inputs, then the split's status text on two files written for
// the test, whose sizes must come from the disk.
TEST(StatusText, SizesCaptionsAndFolders)
{
    // Units are powers of 1000 and stop at MB: 4000000000 bytes gives 4000.0 MB.
    struct {
        int64_t bytes;
        const char *text;
    } sizes[] = {
        {0, "0 bytes"},       {999, "999 bytes"},   {1000, "1.0 kB"},       {1150, "1.1 kB"},
        {999949, "999.9 kB"}, {1000000, "1.0 MB"},  {12345678, "12.3 MB"}, {4000000000LL, "4000.0 MB"},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;

    // The dot in the folder my.clips must not affect where the name starts.
    EXPECT_EQ(WindowCaption("ZUNT V0.9", "/clips/my.clips/movie.mpg"), "ZUNT V0.9 - movie.mpg");
    EXPECT_EQ(WindowCaption("ZUNT V0.9", "movie"), "ZUNT V0.9 - movie");

    EXPECT_EQ(FolderOf("/clips/a b/movie.mpg"), "/clips/a b");
    // The root keeps its slash, while a bare name has no folder.
    EXPECT_EQ(FolderOf("/movie.mpg"), "/");
    EXPECT_EQ(FolderOf("movie.mpg"), "");
    EXPECT_EQ(FolderOf(""), "");
}

TEST(StatusText, SplitStatusNamesBothOutputsWithTheirSizesOnDisk)
{
    zunt_test::TempDir tmp;
    tmp.Write("clip.m1v", std::vector<uint8_t>(2500000, 1));
    tmp.Write("clip.mp3", std::vector<uint8_t>(1234, 2));
    EXPECT_EQ(SplitStatus({tmp.File("clip.m1v"), tmp.File("clip.mp3")}), "Wrote clip.m1v (2.5 MB) and clip.mp3 (1.2 kB)");
}

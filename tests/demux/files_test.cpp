// The output files: their names, when they are created, emptied or refused,
// and failures to create, write or read.

#include <gtest/gtest.h>

#include <filesystem>

#include "demux_run.h"

using namespace zunt_test;

namespace {

const Bytes kVideo = Filled(5000, 3), kAudio = Filled(900, 4);
const Bytes kStream = Cat({Pack(), Unit(0xE0, {0x0F}, kVideo), Unit(0xC0, {0x0F}, kAudio), SystemEnd()});

TEST(OutputPath, ReplacesOnlyTheExtensionOfTheFilesOwnName)
{
    struct {
        const char *source, *video;
    } cases[] = {
        {"/clips/movie.mpg", "/clips/movie.m1v"},
        {"/clips/movie", "/clips/movie.m1v"},
        {"/clips/my.clips/movie", "/clips/my.clips/movie.m1v"},
        {"/clips/my.clips/movie.mpeg", "/clips/my.clips/movie.m1v"},
        {"movie.tar.mpg", "movie.tar.m1v"},
        {"movie.", "movie.m1v"},
        {"movie", "movie.m1v"},
        {"./movie", "./movie.m1v"},
        {".hidden", ".hidden.m1v"},
        {"/clips/.hidden", "/clips/.hidden.m1v"},
        {"/clips/.hidden.mpg", "/clips/.hidden.m1v"},
    };
    for (const auto &c : cases) {
        char out[kOutputPathSize];
        MakeOutputPath(out, c.source, "m1v");
        EXPECT_STREQ(out, c.video) << c.source;
    }
}

TEST(OutputPath, TheLongestPathFitsTheBuffer)
{
    for (std::string source : {std::string(kSourcePathMax, 'a'), std::string(kSourcePathMax - 4, 'a') + ".mpg",
                               "/x.y/" + std::string(kSourcePathMax - 5, 'b'), std::string(kSourcePathMax + 20, 'c')}) {
        char out[kOutputPathSize + 8];
        memset(out, 0x55, sizeof out);
        MakeOutputPath(out, source.c_str(), "mp3");
        std::string kept = source.substr(0, kSourcePathMax);
        if (kept.size() > 4 && kept.compare(kept.size() - 4, 4, ".mpg") == 0)
            kept.resize(kept.size() - 4);
        EXPECT_EQ(std::string(out), kept + ".mp3");
        for (size_t i = kOutputPathSize; i < sizeof out; i++)
            EXPECT_EQ((unsigned char)out[i], 0x55) << "written past the buffer at " << i;
    }
}

TEST(ReadBigEndian, FirstByteMostSignificantAndUnsigned)
{
    const unsigned char b[4] = {0xFF, 0x00, 0x01, 0xBA};
    EXPECT_EQ(ReadBigEndian(b, 4), 0xFF0001BAu);
    EXPECT_EQ(ReadBigEndian(b + 2, 2), 0x01BAu);
    EXPECT_EQ(ReadBigEndian(b, 1), 0xFFu);
}

TEST(Demux, NothingLoadedOrNoAudioCreatesNothing)
{
    DemuxRun run;
    currentInfo = nullptr;
    DemuxOutcome o = run.Finish(DemuxMPEG());
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "no file available");
    EXPECT_FALSE(o.videoExists || o.audioExists);

    o = run.Run(kStream, /*hasAudio=*/false);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "file contains no audio");
    EXPECT_FALSE(o.videoExists || o.audioExists);
}

TEST(Demux, ExistingOutputsAreEmptiedAndRewritten)
{
    DemuxRun run;
    run.dir().Write("in.m1v", Filled(20000, 9));
    run.dir().Write("in.mp3", Filled(20000, 8));
    DemuxOutcome o = run.Run(kStream);
    EXPECT_FALSE(o.error) << *o.error;
    EXPECT_EQ(o.video, kVideo);
    EXPECT_EQ(o.audio, kAudio);
    // A second run on the same outputs gives the same files.
    o = run.Run(kStream);
    EXPECT_EQ(o.video, kVideo);
    EXPECT_EQ(o.audio, kAudio);
}

TEST(Demux, ASourceNamedLikeAnOutputIsRefusedBeforeAnythingIsCreated)
{
    for (const char *name : {"clip.m1v", "clip.mp3", "clip.M1V", "clip.Mp3"}) {
        DemuxRun run(name);
        DemuxOutcome o = run.Run(kStream);
        ASSERT_TRUE(o.error) << name;
        EXPECT_EQ(*o.error, "output file would overwrite the source file");
        EXPECT_EQ(ReadAll(run.Source()), kStream) << name;
        // Neither output is there unless it is the source itself.
        int files = 0;
        for (auto &e : std::filesystem::directory_iterator(run.dir().path()))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << name;
    }
}

TEST(Demux, AnOutputNameLinkedToTheSourceIsRefused)
{
    for (bool symbolic : {false, true}) {
        DemuxRun run;
        run.dir().Write("in.mpg", kStream);
        std::filesystem::path link = run.Output("mp3");
        if (symbolic)
            std::filesystem::create_symlink(run.Source(), link);
        else
            std::filesystem::create_hard_link(run.Source(), link);
        DemuxOutcome o = run.Run(kStream);
        ASSERT_TRUE(o.error);
        EXPECT_EQ(*o.error, "output file would overwrite the source file");
        EXPECT_EQ(ReadAll(run.Source()), kStream);
        EXPECT_FALSE(o.videoExists);
    }
}

TEST(Demux, OutputsThatCannotBeCreated)
{
    {
        DemuxRun run;
        std::filesystem::create_directory(run.Output("m1v"));
        DemuxOutcome o = run.Run(kStream);
        ASSERT_TRUE(o.error);
        EXPECT_EQ(*o.error, "video create error");
        EXPECT_FALSE(o.audioExists);
    }
    {
        DemuxRun run;
        std::filesystem::create_directory(run.Output("mp3"));
        DemuxOutcome o = run.Run(kStream);
        ASSERT_TRUE(o.error);
        EXPECT_EQ(*o.error, "audio create error");
        EXPECT_TRUE(o.videoExists);
        EXPECT_TRUE(o.video.empty());
    }
}

// /dev/full takes the open and fails every write, like a full disk.
TEST(Demux, AFullDiskIsReportedNotSuccess)
{
    if (!Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    struct {
        const char *ext, *error;
        size_t payload;  // small ones fail only when the file is closed
    } cases[] = {{"m1v", "video write error", 10},
                 {"m1v", "video write error", 50000},
                 {"mp3", "audio write error", 10},
                 {"mp3", "audio write error", 50000}};
    for (const auto &c : cases) {
        DemuxRun run;
        std::filesystem::create_symlink("/dev/full", run.Output(c.ext));
        DemuxOutcome o = run.Run(Cat({Pack(), Unit(0xE0, {0x0F}, Filled(c.payload, 1)),
                                      Unit(0xC0, {0x0F}, Filled(c.payload, 2))}));
        ASSERT_TRUE(o.error) << c.ext << " " << c.payload;
        EXPECT_EQ(*o.error, c.error) << c.payload;
    }
}

TEST(Demux, AFailedReadOfTheInputIsReported)
{
    // A closed descriptor: refused before anything is created.
    DemuxRun run;
    run.dir().Write("in.mpg", kStream);
    static MpegInfo record;
    snprintf(record.path, sizeof record.path, "%s", run.Source().c_str());
    record.hasAudio = 1;
    currentInfo = &record;
    inputFd = -1;
    DemuxOutcome o = run.Finish(DemuxMPEG());
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "read error in the source file");
    EXPECT_FALSE(o.videoExists || o.audioExists);

    // A descriptor that seeks but cannot be read: both files were made and closed.
    inputFd = open(run.dir().path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(inputFd, 0);
    snprintf(record.path, sizeof record.path, "%s/dir.mpg", run.dir().path().c_str());
    const char *error = DemuxMPEG();
    close(inputFd);
    inputFd = -1;
    currentInfo = nullptr;
    ASSERT_TRUE(error);
    EXPECT_STREQ(error, "read error in the source file");
    EXPECT_TRUE(Exists(run.dir().File("dir.m1v")));
    EXPECT_TRUE(Exists(run.dir().File("dir.mp3")));
}

}  // namespace

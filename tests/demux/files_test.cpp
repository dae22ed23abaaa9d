// The output files: their names, when they are created, emptied or refused,
// and failures to create, write or read.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/small_disk.h"
#include "demux_run.h"

using namespace zunt_test;

namespace {

// The tests write small hand-made streams into a temporary folder, split them with DemuxMPEG and
// compare the files beside the source, byte for byte, with the payloads that went in. Most go
// through DemuxRun::Run, which writes the source, sets up the record and descriptor and collects
// the outcome; a few set these up themselves where Run would hide the condition under test. The
// input is process-wide state, currentInfo and DecoderInput().fd, so it must be in place before
// DemuxMPEG and cleared after it. The OutputPath tests touch no files and check only how a source
// path turns into an output name.
const Bytes kVideo = Filled(5000, 3), kAudio = Filled(900, 4);
// Each unit's length counts its one header byte too: 5001 for the video (0x13, 0x89) and 901 for
// the audio (0x03, 0x85). The outputs are compared with the bare payloads, so a header byte left
// in would fail the tests.
const Bytes kStream = Cat({Pack(), Unit(0xE0, {0x0F}, kVideo), Unit(0xC0, {0x0F}, kAudio), SystemEnd()});

TEST(OutputPath, ReplacesOnlyTheExtensionOfTheFilesOwnName)
{
    // A dot starts an extension only after the last slash and not as the name's first character.
    // Taking the last dot of the whole path would turn "/clips/my.clips/movie" into
    // "/clips/my.m1v", outside its folder.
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
    // In order: a name of exactly the limit, one whose extension ends at the limit, a folder with
    // a dot (5 + the rest = the limit), and one 20 bytes too long, which is cut.
    for (std::string source : {std::string(kSourcePathMax, 'a'), std::string(kSourcePathMax - 4, 'a') + ".mpg",
                               "/x.y/" + std::string(kSourcePathMax - 5, 'b'), std::string(kSourcePathMax + 20, 'c')}) {
        // Eight guard bytes follow the size MakeOutputPath may use; their 0x55 pattern must
        // survive the call.
        char out[kOutputPathSize + 8];
        memset(out, 0x55, sizeof out);
        MakeOutputPath(out, source.c_str(), "mp3");
        // Cutting comes before removing the extension. The longest result is kSourcePathMax + 4
        // characters and a terminating zero.
        std::string kept = source.substr(0, kSourcePathMax);
        if (kept.size() > 4 && kept.compare(kept.size() - 4, 4, ".mpg") == 0)
            kept.resize(kept.size() - 4);
        EXPECT_EQ(std::string(out), kept + ".mp3");
        for (size_t i = kOutputPathSize; i < sizeof out; i++)
            EXPECT_EQ((unsigned char)out[i], 0x55) << "written past the buffer at " << i;
    }
}

TEST(Demux, NothingLoadedOrNoAudioCreatesNothing)
{
    DemuxRun run;
    // Finish is called directly because Run would install a record of its own.
    currentInfo = nullptr;
    DemuxOutcome o = run.Finish(DemuxMPEG());
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "no file available");
    EXPECT_FALSE(o.videoExists || o.audioExists);

    // The stream does hold a 0xC0 unit, so the refusal rests on the record's hasAudio, not on the
    // bytes.
    o = run.Run(kStream, /*hasAudio=*/false);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "file contains no audio");
    EXPECT_FALSE(o.videoExists || o.audioExists);
}

TEST(Demux, ExistingOutputsAreEmptiedAndRewritten)
{
    DemuxRun run;
    // The old files are longer than the new payloads (20000 against 5000 and 900), so a tail left
    // behind would show in the comparison.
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
    // The upper-case names are refused as well, although on a case-sensitive file system clip.m1v
    // and clip.M1V are different files.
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
    // The names in.mp3 and in.mpg differ, so comparing text cannot catch this; both kinds of link
    // must be recognised as the same file.
    for (bool symbolic : {false, true}) {
        DemuxRun run;
        // A hard link can only be made to a file that exists, so the source is written before Run
        // writes it again.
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
        // Only the video is checked: the link itself still makes audioExists true.
        EXPECT_FALSE(o.videoExists);
    }
}

TEST(Demux, OutputsThatCannotBeCreatedLeaveNoFile)
{
    for (const char *ext : {"m1v", "mp3"}) {
        DemuxRun run;
        std::filesystem::create_directory(run.Output(ext));
        DemuxOutcome o = run.Run(kStream);
        ASSERT_TRUE(o.error);
        EXPECT_EQ(*o.error, "cannot write " + run.Output(ext) + ": not a regular file");
        // The directory standing at the refused name counts as existing, so only the other output
        // is checked.
        EXPECT_EQ(std::string(ext) == "m1v" ? o.audioExists : o.videoExists, false) << ext;
    }
}

// A link planted at an output's name is replaced; what it pointed at is
// neither written nor created.
TEST(Demux, OutputLinksAreReplacedNotWrittenThrough)
{
    DemuxRun run;
    const Bytes victim = Filled(123, 7);
    run.dir().Write("victim.txt", victim);
    std::filesystem::create_symlink(run.dir().File("victim.txt"), run.Output("m1v"));
    // The target does not exist, so opening the output through this link would create absent.txt.
    std::filesystem::create_symlink(run.dir().File("absent.txt"), run.Output("mp3"));
    DemuxOutcome o = run.Run(kStream);
    EXPECT_FALSE(o.error) << *o.error;
    EXPECT_EQ(o.video, kVideo);
    EXPECT_EQ(o.audio, kAudio);
    EXPECT_FALSE(std::filesystem::is_symlink(run.Output("m1v")));
    EXPECT_EQ(ReadAll(run.dir().File("victim.txt")), victim);
    EXPECT_FALSE(Exists(run.dir().File("absent.txt")));
}

// Files already there stay byte for byte when the run fails before any
// payload; the payload before a damaged unit replaces them.
TEST(Demux, ExistingOutputsChangeOnlyWhenPayloadWasSplit)
{
    const Bytes oldVideo = Filled(3000, 5), oldAudio = Filled(2000, 6);
    const Bytes damagedAtOnce = Cat({Pack(), StartCode(0xB8), Unit(0xE0, {0x0F}, kVideo)});
    // The video is split before the damage and the audio unit behind it is never reached.
    const Bytes damagedLater = Cat({Pack(), Unit(0xE0, {0x0F}, kVideo), StartCode(0xB8), Unit(0xC0, {0x0F}, kAudio)});
    DemuxRun run;
    run.dir().Write("in.m1v", oldVideo);
    run.dir().Write("in.mp3", oldAudio);
    DemuxOutcome o = run.Run(damagedAtOnce);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "No SYSTEM_START_CODE");
    EXPECT_EQ(o.video, oldVideo);
    EXPECT_EQ(o.audio, oldAudio);

    o = run.Run(damagedLater);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "No SYSTEM_START_CODE");
    EXPECT_EQ(o.video, kVideo);
    // The audio had no payload, yet its old 2000 bytes are replaced by an empty file: both outputs
    // are replaced together.
    EXPECT_TRUE(o.audioExists);
    EXPECT_TRUE(o.audio.empty());
    size_t files = 0;
    for (auto &e : std::filesystem::directory_iterator(run.dir().path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u) << "temporary files were left";
}

// A full disk: the outputs that were there stay as they were, no temporary
// file is left, and the run says which output failed.
TEST(Demux, AFullDiskIsReportedAndReplacesNothing)
{
    struct {
        size_t video, audio;
        const char *failing;  // the output named
    } cases[] = {{60000, 10, "m1v"}, {10, 60000, "mp3"}};
    for (const auto &c : cases) {
        // Of 102400 bytes the source takes a little over 60000, leaving about 42000: too little
        // for a second copy of the large payload, ample for the 10-byte one.
        SmallDisk disk(100 * 1024);
        if (!disk.available())
            GTEST_SKIP() << "cannot mount a tmpfs here";
        const Bytes oldVideo = Filled(100, 1), oldAudio = Filled(200, 2);
        TempDir::WriteTo(disk.File("in.m1v"), oldVideo);
        TempDir::WriteTo(disk.File("in.mp3"), oldAudio);
        std::string source = TempDir::WriteTo(
            disk.File("in.mpg"), Cat({Pack(), Unit(0xE0, {0x0F}, Filled(c.video, 1)), Unit(0xC0, {0x0F}, Filled(c.audio, 2))}));
        // The record is filled by hand because Run keeps its source in its own temporary folder,
        // not on the small disk.
        static MpegInfo record;
        memset(&record, 0, sizeof record);
        snprintf(record.path, sizeof record.path, "%s", source.c_str());
        record.hasAudio = 1;
        currentInfo = &record;
        DecoderInput().fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        DemuxResult split = DemuxMPEG();
        // The globals are cleared before the assertions, since a failing ASSERT leaves the test at
        // once and would keep a stale record and descriptor for the next one.
        close(DecoderInput().fd);
        DecoderInput().fd = -1;
        currentInfo = nullptr;
        ASSERT_TRUE(split.Text());
        EXPECT_EQ(split.Text(), "cannot write " + disk.File(std::string("in.") + c.failing) + ": No space left on device");
        EXPECT_EQ(ReadAll(disk.File("in.m1v")), oldVideo);
        EXPECT_EQ(ReadAll(disk.File("in.mp3")), oldAudio);
        size_t files = 0;
        for (auto &e : std::filesystem::directory_iterator(disk.path()))
            files++, (void)e;
        EXPECT_EQ(files, 3u) << "temporary files were left";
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
    // Run would open a working descriptor here, so the record is set by hand and only Finish is
    // used.
    DecoderInput().fd = -1;
    DemuxOutcome o = run.Finish(DemuxMPEG());
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, "read error in the source file");
    EXPECT_FALSE(o.videoExists || o.audioExists);

    // A descriptor that seeks but cannot be read: nothing was split, nothing is left.
    DecoderInput().fd = open(run.dir().path().c_str(), O_RDONLY | O_DIRECTORY);
    // A directory can be opened read-only, but read() on it fails with EISDIR.
    ASSERT_GE(DecoderInput().fd, 0);
    // No dir.mpg exists; the path only supplies the names dir.m1v and dir.mp3 for the outputs.
    snprintf(record.path, sizeof record.path, "%s/dir.mpg", run.dir().path().c_str());
    DemuxResult split = DemuxMPEG();
    close(DecoderInput().fd);
    DecoderInput().fd = -1;
    currentInfo = nullptr;
    ASSERT_TRUE(split.Text());
    // Both sides are C strings, for which EXPECT_EQ would compare addresses.
    EXPECT_STREQ(split.Text(), "read error in the source file");
    EXPECT_FALSE(Exists(run.dir().File("dir.m1v")));
    EXPECT_FALSE(Exists(run.dir().File("dir.mp3")));
}

}  // namespace

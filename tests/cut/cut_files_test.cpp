// zunt-cli cut on real encoders' streams, checked against what FFmpeg and
// zunt-cli frames make of the saved file and of the source.

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/damaged_vob.h"
#include "common/paths.h"
#include "common/run_command.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

const std::string kCli = ZUNT_CLI;

// Picture types in display order, as ffprobe decodes them.
std::string ProbeTypes(const std::string &path)
{
    CommandResult r = RunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 " +
                                 Quote(path));
    std::string types;
    for (char c : r.out)
        if (c == 'I' || c == 'P' || c == 'B')
            types += c;
    return types;
}

// The MD5 of each decoded video frame, in display order.
std::vector<std::string> FrameHashes(const std::string &path)
{
    CommandResult r = RunCommand("ffmpeg -nostdin -v error -i " + Quote(path) +
                                 " -map 0:v:0 -fps_mode passthrough -f framemd5 -");
    std::vector<std::string> hashes;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? r.out.size() : end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

// What the rule keeps, worked out from ffprobe's types of the source.
std::pair<int, int> RuleRange(const std::string &types, int first, int last)
{
    int from = first;
    while (from > 0 && types[from] != 'I')
        from--;
    int to = last;
    while (to + 1 < (int)types.size() && types[to] != 'I' && types[to] != 'P')
        to++;
    return {from, to};
}

// Ranges of every kind the fixture's frame types offer: from 0, to the
// last frame, starting on an I, a P and a B, ending on an I, a P and a B,
// one frame, inside one GOP, across GOPs.
std::set<std::pair<int, int>> Ranges(const std::string &types)
{
    int n = (int)types.size();
    auto find = [&](char c, int from) {
        for (int i = from; i < n; i++)
            if (types[i] == c)
                return i;
        return -1;
    };
    std::set<std::pair<int, int>> ranges = {{0, 2}, {n - 3, n - 1}, {1, n - 2}};
    int secondI = find('I', 1);
    if (secondI > 0) {
        ranges.insert({secondI, std::min(n - 1, secondI + 2)});
        ranges.insert({1, secondI});
    }
    int p = find('P', secondI > 0 ? secondI : 1);
    if (p > 0)
        ranges.insert({p, p});
    int b = find('B', secondI > 0 ? secondI : 1);
    if (b > 0)
        ranges.insert({b, std::min(n - 1, b + 1)});
    return ranges;
}

// Where a PID's continuity counter does not go on by one from its last
// packet with payload ("PID:packet" each), as a transport stream's
// receiver checks it; FFmpeg does not report every such gap.
std::string ContinuityGaps(const std::vector<uint8_t> &file, size_t packetSize)
{
    std::map<int, int> last;
    std::string gaps;
    for (size_t at = packetSize - 188; at + 188 <= file.size(); at += packetSize) {
        const uint8_t *p = file.data() + at;
        int pid = (p[1] & 0x1F) << 8 | p[2];
        if (p[0] != 0x47 || pid == 0x1FFF || !(p[3] & 0x10))
            continue;
        int cc = p[3] & 15;
        auto it = last.find(pid);
        if (it != last.end() && cc != ((it->second + 1) & 15))
            gaps += std::to_string(pid) + ":" + std::to_string(at / packetSize) + " ";
        last[pid] = cc;
    }
    return gaps;
}

class CutFile : public ::testing::TestWithParam<const char *> {};

TEST_P(CutFile, SavesTheKeptFramesAsTheyAre)
{
    std::string source = FixturePath(GetParam());
    std::string types = ProbeTypes(source);
    std::vector<std::string> hashes = FrameHashes(source);
    ASSERT_GT(types.size(), 6u);
    ASSERT_EQ(hashes.size(), types.size());
    std::string ext = source.substr(source.rfind('.'));
    TempDir dir;
    std::string sourceFrames = dir.File("source");
    std::filesystem::create_directory(sourceFrames);
    CommandResult all = RunCommand(kCli + " frames " + Quote(source) + " 0 " + std::to_string(types.size() - 1) +
                                   " " + Quote(sourceFrames));
    ASSERT_EQ(all.status, 0) << all.err;

    for (auto [first, last] : Ranges(types)) {
        auto [from, to] = RuleRange(types, first, last);
        SCOPED_TRACE(std::string(GetParam()) + " " + std::to_string(first) + "-" + std::to_string(last));
        std::string out = dir.File("cut" + ext);
        std::string expected = "kept frames " + std::to_string(from) + "-" + std::to_string(to) + " (" +
                               std::to_string(to - from + 1) + (to == from ? " frame)\n" : " frames)\n");
        CommandResult list = RunCommand(kCli + " cut --list " + Quote(source) + " " + std::to_string(first) + " " +
                                        std::to_string(last));
        EXPECT_EQ(list.out, expected);
        EXPECT_FALSE(std::filesystem::exists(out));
        CommandResult cut = RunCommand(kCli + " cut " + Quote(source) + " " + std::to_string(first) + " " +
                                       std::to_string(last) + " " + Quote(out));
        ASSERT_EQ(cut.status, 0) << cut.err;
        EXPECT_EQ(cut.out, expected);

        EXPECT_EQ(ProbeTypes(out), types.substr(from, to - from + 1));
        // No picture the decoders pass over (a B-picture without its
        // reference) is left in the file: as many video packets as frames.
        CommandResult packets = RunCommand("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                           "stream=nb_read_packets -of csv=p=0 " + Quote(out));
        EXPECT_EQ(atoi(packets.out.c_str()), to - from + 1);
        std::vector<std::string> kept(hashes.begin() + from, hashes.begin() + to + 1);
        EXPECT_EQ(FrameHashes(out), kept);
        // A transport stream's PIDs count on without a gap.
        if (ext == ".ts" || ext == ".m2ts") {
            CommandResult probe = RunCommand("ffprobe -v verbose -show_packets " + Quote(out));
            EXPECT_EQ(probe.err.find("Continuity check failed"), std::string::npos) << probe.err;
            EXPECT_EQ(ContinuityGaps(ReadAll(out), ext == ".ts" ? 188 : 192), "");
        }
        // The video and every audio stream with packets in the saved file
        // decode without a complaint.
        CommandResult video = RunCommand("ffmpeg -nostdin -v error -i " + Quote(out) + " -map 0:v -f null -");
        EXPECT_EQ(video.err, "");
        // "index,packets" per audio stream (a program lists its streams again).
        CommandResult audio = RunCommand("ffprobe -v error -select_streams a -count_packets -show_entries "
                                         "stream=index,nb_read_packets -of csv=p=0 " + Quote(out));
        std::set<int> checked;
        for (size_t at = 0; at < audio.out.size();) {
            size_t end = audio.out.find('\n', at);
            std::string line = audio.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? audio.out.size() : end + 1;
            size_t comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            int stream = atoi(line.c_str());
            if (atoi(line.c_str() + comma + 1) <= 0 || !checked.insert(stream).second)
                continue;
            CommandResult clean = RunCommand("ffmpeg -nostdin -v error -i " + Quote(out) + " -map 0:" +
                                             std::to_string(stream) + " -f null -");
            EXPECT_EQ(clean.err, "") << "audio stream " << stream;
        }

        // Every frame as zunt-cli writes it, against the source's.
        std::string cutFrames = dir.File("frames");
        std::filesystem::remove_all(cutFrames);
        std::filesystem::create_directory(cutFrames);
        CommandResult frames = RunCommand(kCli + " frames " + Quote(out) + " 0 " + std::to_string(to - from) + " " +
                                          Quote(cutFrames));
        ASSERT_EQ(frames.status, 0) << frames.err;
        char name[32];
        for (int f = from; f <= to; f++) {
            snprintf(name, sizeof name, "/%06d.tga", f - from);
            std::vector<uint8_t> got = ReadAll(cutFrames + name);
            snprintf(name, sizeof name, "/%06d.tga", f);
            EXPECT_TRUE(!got.empty() && got == ReadAll(sourceFrames + name)) << "frame " << f;
        }
        std::filesystem::remove(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CutFile,
                         ::testing::Values("m1_open.m1v", "m1_opencut.m1v", "mj_open.m2v", "m1_closed.m1v", "m1_nob.m1v", "fld_dc.m2v",
                                           "mj_pulldown.m2v", "m2_tff.m2v", "mj_intl.m2v", "ps1_c1.mpg",
                                           "mj_vcd.mpg", "ps2_dvd_ac3.mpg", "ps2_dvd_lpcm.mpg", "ps2_vob.mpg",
                                           "ps2_dvd_dts.mpg", "ps2_dvd_3a.mpg", "mj_svcd.mpg", "mj_dvd.mpg", "ts_m2v_mp2.ts",
                                           "ts_m1v_ac3.ts", "ts_m2v_aac.ts", "ts_m2ts.m2ts", "ts_mj_open.ts"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             return name;
                         });

}  // namespace

namespace {

// Each refusal says why and leaves nothing in the folder.
TEST(CutFile, RefusalsLeaveNothing)
{
    struct Refusal {
        const char *fixture;
        const char *first, *last;
        const char *text;
    };
    const Refusal cases[] = {
        {"m1_open.m1v", "20", "10", "zunt-cli: first frame 20 is after last frame 10\n"},
        {"ps2_vob.mpg", "3", "25", "zunt-cli: frame 25 is past the last frame (24)\n"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        CommandResult r = RunCommand(kCli + " cut " + Quote(FixturePath(c.fixture)) + " " + c.first + " " + c.last +
                                     " " + Quote(dir.File("out.mpg")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    // The source itself is never the output.
    TempDir dir;
    std::string copy = dir.File("a.m1v");
    std::filesystem::copy_file(FixturePath("m1_open.m1v"), copy);
    std::vector<uint8_t> before = ReadAll(copy);
    CommandResult r = RunCommand(kCli + " cut " + Quote(copy) + " 0 5 " + Quote(copy));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(copy), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace

namespace {

// Damage inside the range is kept as it is: FFmpeg decodes the saved file
// to the same frames as the source there, damage and all.
TEST(CutFile, DamageInsideTheRangeIsNoWorse)
{
    TempDir dir;
    std::string source = dir.Write("damaged.mpg", DamagedVob());
    std::vector<std::string> hashes = FrameHashes(source);
    for (auto [first, last] : {std::pair{0, 24}, {3, 10}, {5, 8}}) {
        SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(last));
        std::string out = dir.File("cut.mpg");
        CommandResult r = RunCommand(kCli + " cut " + Quote(source) + " " + std::to_string(first) + " " +
                                     std::to_string(last) + " " + Quote(out));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> got = FrameHashes(out);
        ASSERT_LE(got.size(), hashes.size());
        EXPECT_GT(got.size(), (size_t)(last - first));
        EXPECT_EQ(got, std::vector<std::string>(hashes.begin(), hashes.begin() + (long)got.size()));
        std::filesystem::remove(out);
    }
}

// The video demultiplexed from a cut program or transport stream shows the
// same frames as the cut of the demultiplexed video.
TEST(CutFile, DemuxOfTheCutIsTheCutOfTheDemux)
{
    for (const char *name : {"ps2_vob.mpg", "ps2_dvd_ac3.mpg", "mj_vcd.mpg", "ts_m2v_mp2.ts"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::string ext = std::string(name).substr(std::string(name).rfind('.'));
        std::string source = dir.File(std::string("src") + ext), cut = dir.File(std::string("cut") + ext);
        std::filesystem::copy_file(FixturePath(name), source);
        ASSERT_EQ(RunCommand(kCli + " cut " + Quote(source) + " 13 20 " + Quote(cut)).status, 0);
        ASSERT_EQ(RunCommand(kCli + " demux " + Quote(source)).status, 0);
        ASSERT_EQ(RunCommand(kCli + " demux " + Quote(cut)).status, 0);
        std::string videoExt = std::filesystem::exists(dir.File("src.m2v")) ? ".m2v" : ".m1v";
        std::string cutOfDemux = dir.File("cut_of_demux" + videoExt);
        ASSERT_EQ(RunCommand(kCli + " cut " + Quote(dir.File("src" + videoExt)) + " 13 20 " + Quote(cutOfDemux)).status, 0);
        std::vector<std::string> a = FrameHashes(dir.File("cut" + videoExt)), b = FrameHashes(cutOfDemux);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
    }
}

}  // namespace

namespace {

// Lines of comma-separated numbers or words, blank lines left out.
std::vector<std::vector<std::string>> CsvRows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::vector<std::string> fields;
        for (size_t f = 0; f <= line.size();) {
            size_t comma = line.find(',', f);
            std::string field = line.substr(f, comma == std::string::npos ? std::string::npos : comma - f);
            if (!field.empty())
                fields.push_back(field);
            f = comma == std::string::npos ? line.size() + 1 : comma + 1;
        }
        if (!fields.empty())
            rows.push_back(fields);
    }
    return rows;
}

struct AudioFrameTime {
    long long pts, duration;  // 90 kHz
};

// Each audio stream's frames (as FFmpeg's parser cuts them), by the
// stream's id (MPEG stream id, sub-stream id or PID) and coding.
std::map<std::string, std::vector<AudioFrameTime>> AudioFrames(const std::string &path)
{
    std::map<std::string, std::string> ids;
    for (const auto &row : CsvRows(RunCommand("ffprobe -v error -show_entries stream=index,codec_name,id -of csv=p=0 " +
                                              Quote(path)).out))
        if (row.size() >= 3)
            ids[row[0]] = row[2] + " " + row[1];
    std::map<std::string, std::vector<AudioFrameTime>> frames;
    CommandResult r = RunCommand("ffprobe -v error -show_entries packet=codec_type,stream_index,pts,duration -of csv=p=0 " +
                                 Quote(path));
    for (const auto &row : CsvRows(r.out))
        if (row.size() >= 4 && row[0] == "audio" && row[2] != "N/A")
            frames[ids[row[1]]].push_back({atoll(row[2].c_str()), atoll(row[3].c_str())});
    for (auto &entry : frames)
        std::sort(entry.second.begin(), entry.second.end(),
                  [](const AudioFrameTime &a, const AudioFrameTime &b) { return a.pts < b.pts; });
    return frames;
}

// When the video plays: from the first frame's time stamp on, a frame
// period per frame (not every frame carries a time stamp).
std::pair<long long, long long> VideoPlays(const std::string &path)
{
    long long first = LLONG_MAX, period = 0, frames = 0;
    for (const auto &row : CsvRows(RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                              "frame=best_effort_timestamp -of csv=p=0 " + Quote(path)).out)) {
        if (row[0] != "N/A")
            first = std::min(first, atoll(row[0].c_str()));
        frames++;
    }
    for (const auto &row : CsvRows(RunCommand("ffprobe -v error -select_streams v:0 -read_intervals %+#1 "
                                              "-show_entries packet=duration -of csv=p=0 " + Quote(path)).out))
        period = atoll(row[0].c_str());
    return {first, first + frames * period};
}

// The audio of a cut system, program or transport stream plays over the
// video: of each audio stream the source's frames from the one playing
// when the video starts (or the stream's first) to the last one starting
// before the video ends, every one of them, with the source's time stamps.
TEST(CutFile, AudioPlaysOverTheVideo)
{
    struct Case {
        const char *fixture;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {"ps2_vob.mpg", {{0, 2}, {3, 3}, {14, 20}, {22, 24}}},
        {"ps2_dvd_ac3.mpg", {{0, 2}, {13, 14}, {14, 20}, {22, 24}}},
        {"ps2_dvd_lpcm.mpg", {{3, 3}, {14, 20}}},
        {"ps2_dvd_dts.mpg", {{3, 3}, {14, 20}}},
        {"ps2_dvd_3a.mpg", {{0, 2}, {3, 3}, {14, 20}, {22, 24}}},
        {"mj_dvd.mpg", {{0, 2}, {6, 9}}},
        {"mj_svcd.mpg", {{3, 3}, {9, 11}}},
        {"mj_vcd.mpg", {{3, 3}, {18, 19}, {30, 40}, {47, 49}}},
        {"ps1_c1.mpg", {{0, 2}, {11, 12}, {14, 20}, {22, 24}}},
        {"ps1_p8192.mpg", {{3, 3}, {22, 24}}},
        {"ts_m2v_mp2.ts", {{0, 2}, {3, 3}, {14, 20}, {22, 24}}},
        {"ts_m1v_ac3.ts", {{3, 3}, {13, 14}, {22, 24}}},
        {"ts_m2v_aac.ts", {{3, 3}, {14, 20}}},
        {"ts_m2ts.m2ts", {{3, 3}, {14, 20}, {22, 24}}},
    };
    for (const Case &c : cases) {
        std::string source = FixturePath(c.fixture);
        std::map<std::string, std::vector<AudioFrameTime>> sourceAudio = AudioFrames(source);
        ASSERT_FALSE(sourceAudio.empty()) << c.fixture;
        TempDir dir;
        for (auto [first, last] : c.ranges) {
            SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(first) + "-" + std::to_string(last));
            std::string out = dir.File(std::string("cut") + source.substr(source.rfind('.')));
            CommandResult cut = RunCommand(kCli + " cut " + Quote(source) + " " + std::to_string(first) + " " +
                                           std::to_string(last) + " " + Quote(out));
            ASSERT_EQ(cut.status, 0) << cut.err;
            auto [start, end] = VideoPlays(out);
            std::map<std::string, std::vector<AudioFrameTime>> got = AudioFrames(out);
            for (const auto &[id, frames] : sourceAudio) {
                SCOPED_TRACE("audio " + id);
                size_t a = 0, b = frames.size();
                while (a + 1 < frames.size() && frames[a + 1].pts <= start)
                    a++;
                while (b > 0 && frames[b - 1].pts >= end)
                    b--;
                if (b <= a) {
                    EXPECT_EQ(got.count(id), 0u);
                    continue;
                }
                ASSERT_EQ(got.count(id), 1u);
                const std::vector<AudioFrameTime> &kept = got[id];
                ASSERT_FALSE(kept.empty());
                // Within a tick: FFmpeg times frames between time stamps by their
                // durations. LPCM starts at a packet with a time stamp: FFmpeg
                // cuts each of its packets in two, and times the first half
                // only by the one before.
                bool lpcm = id.find("pcm") != std::string::npos;
                if (lpcm && a > 0 && kept.front().pts < frames[a].pts - 1)
                    a--;
                EXPECT_NEAR(kept.front().pts, frames[a].pts, 1);
                EXPECT_NEAR(kept.back().pts, frames[b - 1].pts, 1);
                EXPECT_EQ(kept.size(), b - a);
                // Within one frame of the video's ends (where the source's audio reaches them).
                EXPECT_LE(kept.front().pts, std::max(start, frames.front().pts) + 1);
                EXPECT_GT(kept.front().pts + (lpcm ? 2 : 1) * kept.front().duration, start);
                EXPECT_LT(kept.back().pts, end);
                EXPECT_GE(kept.back().pts + kept.back().duration, std::min(end, frames.back().pts + frames.back().duration));
                CommandResult clean = RunCommand("ffmpeg -nostdin -v error -i " + Quote(out) + " -f null -");
                EXPECT_EQ(clean.err, "");
            }
            std::filesystem::remove(out);
        }
    }
}

}  // namespace

namespace {

// The first and last audio time stamps in file order.
std::pair<std::string, std::string> AudioEnds(const std::string &path)
{
    std::vector<std::vector<std::string>> rows = CsvRows(
        RunCommand("ffprobe -v error -select_streams a -show_entries packet=pts -of csv=p=0 " + Quote(path)).out);
    if (rows.empty())
        return {};
    return {rows.front()[0], rows.back()[0]};
}

// A range longer than the stretches walked at its two ends (copies of a
// fixture joined, the later ones remultiplexed by FFmpeg with time stamps
// 20 s on, as files joined are): its audio is cut at each end as that of a
// short range with the same end in one copy.
TEST(CutFile, ALongRangesAudioEndsAreCutAsAShortOnes)
{
    for (auto [name, copies] : {std::pair{"ps2_vob.mpg", 40}, {"ts_m2v_mp2.ts", 90}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::string ext = std::string(name).substr(std::string(name).rfind('.'));
        std::string later = dir.File("later" + ext);
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + Quote(FixturePath(name)) + " -map 0 -c copy "
                             "-output_ts_offset 20 -f " + (ext == ".ts" ? "mpegts " : "vob ") + Quote(later)).status, 0);
        std::vector<uint8_t> first = ReadAll(FixturePath(name)), second = ReadAll(later), joined;
        for (int i = 0; i < copies; i++)
            joined.insert(joined.end(), (i < copies / 2 ? first : second).begin(), (i < copies / 2 ? first : second).end());
        ASSERT_GT(joined.size(), 10u << 20);  // the stretches are 4 MiB
        std::string source = dir.Write("joined" + ext, joined);
        std::string longCut = dir.File("long" + ext), head = dir.File("head" + ext), tail = dir.File("tail" + ext);
        int last = (copies - 1) * 25 + 20;
        ASSERT_EQ(RunCommand(kCli + " cut " + Quote(source) + " 14 " + std::to_string(last) + " " + Quote(longCut)).status, 0);
        ASSERT_EQ(RunCommand(kCli + " cut " + Quote(FixturePath(name)) + " 14 20 " + Quote(head)).status, 0);
        ASSERT_EQ(RunCommand(kCli + " cut " + Quote(later) + " 14 20 " + Quote(tail)).status, 0);
        std::pair<std::string, std::string> ends = AudioEnds(longCut);
        EXPECT_EQ(ends.first, AudioEnds(head).first);
        EXPECT_EQ(ends.second, AudioEnds(tail).second);
        EXPECT_NE(AudioEnds(head).second, AudioEnds(tail).second);
        EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + Quote(longCut) + " -f null -").err, "");
    }
}

}  // namespace

// Streams whose sequences change size, chroma format or MPEG mode, spliced
// from committed fixtures: every frame as the user gets it (the RGB frame in
// the frame buffer) equals that frame decoded from its own clip, and none is
// black, whether the frames come in one run or one run per frame from the
// last to the first.

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access/access.h"
#include "analysis/analysis.h"
#include "common/paths.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "base/hooks.h"
#include "present/frame_sink.h"

using namespace zunt_test;

namespace {

// This file's end of the host callback.
FrameSink sink;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

std::vector<Picture> kept;

void Keep(void *, int frame)
{
    kept.push_back({sink.Width(), sink.Height(),
                    std::vector<uint8_t>(FrameBuffer, FrameBuffer + (size_t)sink.Width() * sink.Height() * 3)});
    sink.Receive(kHostShowFrame, CallbackArg(frame + 1), nullptr);  // the next frame of the run is kept too
}

MpegInfo *LoadQuietly(const std::string &path)
{
    SetLogEnabled(false);
    MpegInfo *info = AnalyzeMPEG(path.c_str(), sink.Callback());
    EXPECT_TRUE(info->message[0] == 0 || info->message[0] == ' ') << path << ": " << info->message;
    return info;
}

// Frames first .. last of one run, as zunt-cli frames delivers them.
std::vector<Picture> OneRun(MpegInfo *info, int first, int last)
{
    kept.clear();
    ScopedHooks restore;
    Hooks().frameShown = {Keep};
    sink.Receive(kHostShowFrame, CallbackArg(first), nullptr);
    DecodeMPEG(info, first, last);
    return kept;
}

std::vector<Picture> AllFrames(const std::string &path)
{
    MpegInfo *info = LoadQuietly(path);
    std::vector<Picture> frames = OneRun(info, 0, info->picCount - 1);
    ReleaseMPEG(info);
    sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    return frames;
}

// The share of pixels brighter than near-black.
double Lit(const Picture &p)
{
    size_t lit = 0;
    for (size_t i = 0; i + 2 < p.bgr.size(); i += 3)
        lit += std::max({p.bgr[i], p.bgr[i + 1], p.bgr[i + 2]}) > 40;
    return p.bgr.empty() ? 0 : (double)lit / (double)(p.bgr.size() / 3);
}

// A clip cut into pieces that each begin with a sequence header.
std::vector<Bytes> Sequences(const Bytes &clip)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < clip.size(); i++)
        if (clip[i] == 0 && clip[i + 1] == 0 && clip[i + 2] == 1 && clip[i + 3] == 0xB3)
            starts.push_back(i);
    starts.push_back(clip.size());
    std::vector<Bytes> pieces;
    for (size_t k = 0; k + 1 < starts.size(); k++)
        pieces.emplace_back(clip.begin() + (long)starts[k], clip.begin() + (long)starts[k + 1]);
    return pieces;
}

Bytes WithoutEndCodes(Bytes b)
{
    for (size_t i = 0; i + 3 < b.size();)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xB7)
            b.erase(b.begin() + (long)i, b.begin() + (long)i + 4);
        else
            i++;
    return b;
}

// Where a frame of the spliced stream comes from.
struct Source {
    int clip, frame;
};

struct Splice {
    const char *name;
    Bytes stream;
    std::vector<Source> sources;  // per frame of the stream, in display order
};

// Clips whose pieces are closed groups of pictures decode the same inside
// any splice; frames per piece from each clip decoded alone.
Splice Interleave(const char *name, const std::vector<std::vector<Bytes>> &pieces,
                  const std::vector<std::vector<int>> &framesPerPiece, bool endCodes)
{
    Splice s{name, {}, {}};
    std::vector<int> done(pieces.size(), 0);
    for (size_t k = 0;; k++) {
        bool any = false;
        for (size_t c = 0; c < pieces.size(); c++) {
            if (k >= pieces[c].size())
                continue;
            any = true;
            Append(s.stream, endCodes ? pieces[c][k] : WithoutEndCodes(pieces[c][k]));
            for (int f = 0; f < framesPerPiece[c][k]; f++)
                s.sources.push_back({(int)c, done[c]++});
        }
        if (!any)
            return s;
    }
}

// Frames in each piece of a clip: the pictures between its sequence headers.
std::vector<int> PicturesPerPiece(const std::vector<Bytes> &pieces)
{
    std::vector<int> counts;
    for (const Bytes &p : pieces) {
        int n = 0;
        for (size_t i = 0; i + 3 < p.size(); i++)
            n += p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0x00;
        counts.push_back(n);
    }
    return counts;
}

class SequenceChange : public ::testing::Test {
protected:
    void Check(const Splice &s, const std::vector<std::string> &clips)
    {
        SCOPED_TRACE(s.name);
        std::vector<std::vector<Picture>> alone;
        for (const std::string &c : clips)
            alone.push_back(AllFrames(c));
        std::string path = dir.Write(std::string(s.name) + ".mpv", s.stream);
        MpegInfo *info = LoadQuietly(path);
        ASSERT_EQ(info->picCount, (int)s.sources.size());
        auto expect = [&](const Picture &got, int n, const char *how) {
            const Source &from = s.sources[(size_t)n];
            ASSERT_LT(from.frame, (int)alone[(size_t)from.clip].size());
            const Picture &want = alone[(size_t)from.clip][(size_t)from.frame];
            EXPECT_GT(Lit(want), 0.5) << "clip " << from.clip << " frame " << from.frame << " alone";
            EXPECT_EQ(got.width, want.width) << how << " frame " << n;
            EXPECT_EQ(got.height, want.height) << how << " frame " << n;
            EXPECT_GT(Lit(got), 0.5) << how << " frame " << n << " is black";
            EXPECT_TRUE(got.bgr == want.bgr) << how << " frame " << n << " differs from clip " << from.clip
                                             << " frame " << from.frame;
        };
        std::vector<Picture> run = OneRun(info, 0, info->picCount - 1);
        ASSERT_EQ(run.size(), s.sources.size());
        for (size_t n = 0; n < run.size(); n++)
            expect(run[n], (int)n, "one run:");
        // Later sequences first, as clicks on the list may come.
        for (int n = info->picCount - 1; n >= 0; n--) {
            std::vector<Picture> one = OneRun(info, n, n);
            ASSERT_EQ(one.size(), 1u) << "frame " << n << " alone";
            expect(one[0], n, "run of its own:");
        }
        ReleaseMPEG(info);
        sink.Receive(kHostReleaseFrame, nullptr, nullptr);
    }

    TempDir dir;
};

TEST_F(SequenceChange, JoinedClipsOfTwoSizes)
{
    // cat_grow: 176 x 144, an end code, 352 x 288, an end code; every group
    // of pictures closed and behind a sequence header of its own.
    Bytes both = ReadAll(FixturePath("cat_grow.m1v"));
    std::vector<uint8_t> end = {0, 0, 1, 0xB7};
    auto cut = std::search(both.begin(), both.end(), end.begin(), end.end()) + 4;
    std::string small = dir.Write("small.m1v", Bytes(both.begin(), cut));
    std::string large = dir.Write("large.m1v", Bytes(cut, both.end()));
    std::vector<std::vector<Bytes>> pieces = {Sequences(ReadAll(small)), Sequences(ReadAll(large))};
    std::vector<std::vector<int>> counts = {PicturesPerPiece(pieces[0]), PicturesPerPiece(pieces[1])};
    ASSERT_GE(pieces[0].size(), 2u);

    // One clip after the other without an end code between.
    Splice joined{"joined", WithoutEndCodes(both), {}};
    for (int c = 0; c < 2; c++)
        for (int f = 0, n = std::accumulate(counts[c].begin(), counts[c].end(), 0); f < n; f++)
            joined.sources.push_back({c, f});
    Check(joined, {small, large});
    // The size changes at every sequence header, without end codes.
    Check(Interleave("alternating", pieces, counts, false), {small, large});
}

TEST_F(SequenceChange, ChromaFormatChangesAtTheSameSize)
{
    // Two 176 x 144 MPEG-2 clips, 4:2:0 and 4:2:2, neither with an end code.
    std::string a = FixturePath("m2_prog.m2v"), b = FixturePath("m2_422.m2v");
    int na = (int)AllFrames(a).size(), nb = (int)AllFrames(b).size();
    Splice s{"420_then_422", Cat({ReadAll(a), ReadAll(b)}), {}};
    for (int f = 0; f < na; f++)
        s.sources.push_back({0, f});
    for (int f = 0; f < nb; f++)
        s.sources.push_back({1, f});
    Check(s, {a, b});
}

TEST_F(SequenceChange, Mpeg1AndInterlacedMpeg2OneAfterTheOther)
{
    // Nothing of the MPEG-2 sequence (progressive_sequence 0, the interlaced
    // hand-out, the MPEG-2 chroma filter) may carry over into the MPEG-1
    // one, nor the other way round.
    std::string m2 = FixturePath("mj_intl.m2v"), m1 = FixturePath("m1_closed.m1v");
    int n2 = (int)AllFrames(m2).size(), n1 = (int)AllFrames(m1).size();
    Bytes end = {0, 0, 1, 0xB7};
    Splice first2{"mpeg2_then_mpeg1", Cat({ReadAll(m2), ReadAll(m1)}), {}};
    Splice first1{"mpeg1_then_mpeg2", Cat({ReadAll(m1), end, ReadAll(m2)}), {}};
    for (int f = 0; f < n2; f++)
        first2.sources.push_back({0, f});
    for (int f = 0; f < n1; f++) {
        first2.sources.push_back({1, f});
        first1.sources.push_back({1, f});
    }
    for (int f = 0; f < n2; f++)
        first1.sources.push_back({0, f});
    Check(first2, {m2, m1});
    Check(first1, {m2, m1});
}

}  // namespace

// Field pictures are listed as the decoder pairs them: one line per frame
// that libmpeg2 starts (a picture it reports as a first picture, not as the
// second field of the one before), a decode run hands out exactly the
// listed frames, and each frame alone is that frame of the run. The streams are the committed field-picture fixture with
// picture structures changed, as damage or an odd encoder leaves them.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <mpeg2.h>
}

#include "access/access.h"
#include "access/frame_out.h"
#include "analysis/analysis.h"
#include "base/hooks.h"
#include "common/analysis_fixture.h"
#include "common/paths.h"
#include "common/run_command.h"
#include "common/temp_file.h"
#include "decoder/decoder.h"

using namespace zunt_test;

namespace {

using FieldPairs = AnalysisTest;

std::vector<size_t> PictureOffsets(const Bytes &s)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < s.size(); i++)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0)
            at.push_back(i);
    return at;
}

// picture_structure of the picture that starts at offset: its coding
// extension's third byte after the extension code.
void SetStructure(Bytes &s, size_t picture, unsigned structure)
{
    for (size_t i = picture + 4; i + 6 < s.size(); i++)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB5 && s[i + 4] >> 4 == 8) {
            s[i + 6] = (uint8_t)((s[i + 6] & 0xFC) | structure);
            return;
        }
    FAIL() << "no coding extension after " << picture;
}

// For each picture in coding order, whether libmpeg2 begins a frame with it.
std::vector<bool> Mpeg2StartsFrame(Bytes s)
{
    std::vector<bool> starts;
    mpeg2dec_t *decoder = mpeg2_init();
    s.insert(s.end(), 64, 0);
    mpeg2_buffer(decoder, s.data(), s.data() + s.size());
    for (mpeg2_state_t state; (state = mpeg2_parse(decoder)) != STATE_BUFFER;) {
        if (state == STATE_PICTURE || state == STATE_PICTURE_2ND)
            starts.push_back(state == STATE_PICTURE);
    }
    mpeg2_close(decoder);
    return starts;
}

// The frame numbers the decoder hands out (a field of a frame counts as its frame).
std::map<int, int> handOuts;

void CountHandOut(void *run, const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    handOuts[n]++;
    DecoderFrameOut(static_cast<DecodeRun *>(run), frame, offset, stride, rows, n);
}

struct Case {
    const char *name;
    std::map<int, unsigned> structures;  // picture (coding order) -> new picture_structure
    // > 0: the stream is cut before this picture, and then comes another
    // stream: after a sequence end code, or without one.
    int cutBefore = -1;
    const char *then = "fld_dc.m2v";
    bool endCode = true;
};

TEST_F(FieldPairs, OneLinePerFrameTheDecoderStartsAndEachIsDecoded)
{
    const Bytes fields = ReadAll(FixturePath("fld_dc.m2v"));  // top then bottom, 25 frames
    // Frame f's fields are pictures 2f (top) and 2f + 1 (bottom).
    const Case cases[] = {
        {"top then bottom", {}},
        {"top then top", {{11, 1}}},
        {"bottom then bottom", {{10, 2}}},
        {"the I-frame's fields both top", {{1, 1}}},
        {"two pairs of one parity in a GOP", {{11, 1}, {18, 2}}},
        {"a field then a frame picture", {{11, 3}}},
        {"a frame picture, then fields paired across frames up to a GOP header", {{10, 3}}},
        {"a first field alone at a sequence end", {}, 23},
        {"a first field alone before a sequence of another size", {}, 23, "m2_prog.m2v", false},
        {"a first field alone before a sequence header of the same size", {}, 23, "fld_dc.m2v", false},
    };
    // Each case on its own: a failed assertion ends only its case.
    auto check = [&](const Case &c) {
        Bytes s = fields;
        std::vector<size_t> pictures = PictureOffsets(s);
        for (auto [picture, structure] : c.structures)
            SetStructure(s, pictures[picture], structure);
        if (c.cutBefore > 0) {
            s.resize(pictures[c.cutBefore]);
            if (c.endCode)
                Append(s, SequenceEnd());
            Append(s, ReadAll(FixturePath(c.then)));
            pictures = PictureOffsets(s);
        }
        std::vector<bool> starts = Mpeg2StartsFrame(s);
        ASSERT_EQ(starts.size(), pictures.size());
        std::vector<int64_t> expected;
        for (size_t i = 0; i < pictures.size(); i++)
            if (starts[i])
                expected.push_back((int64_t)pictures[i]);

        MpegInfo *info = Load(s, "fields.m2v");
        ASSERT_EQ(info->picCount, (int)expected.size());
        for (int i = 0; i < info->picCount; i++)
            EXPECT_EQ(info->picIndex[i].offset, expected[i]) << "line " << i;

        // One run over every line hands out each listed frame, and no other.
        handOuts.clear();
        {
            ScopedHooks restore;
            Hooks().frameOut = {CountHandOut};
            DecodeMPEG(info, 0, info->picCount - 1);
        }
        EXPECT_EQ((int)handOuts.size(), info->picCount);
        if (!handOuts.empty()) {
            EXPECT_EQ(handOuts.begin()->first, 0);
            EXPECT_EQ(handOuts.rbegin()->first, info->picCount - 1);
        }
        int frames = info->picCount;
        ReleaseMPEG(info);

        // And frame N alone is frame N of that run, as zunt-cli gives them.
        std::string path = dir.File("fields.m2v"), cli = ZUNT_CLI;
        CommandResult run =
            RunCommand(cli + " frames " + Quote(path) + " 0 " + std::to_string(frames - 1) + " " + Quote(dir.path()));
        ASSERT_EQ(run.status, 0) << run.err;
        std::string differ;
        for (int n = 0; n < frames; n++) {
            std::string single = dir.File("single.tga");
            CommandResult r = RunCommand(cli + " frame " + Quote(path) + " " + std::to_string(n) + " " + Quote(single));
            char name[16];
            snprintf(name, sizeof name, "%06d.tga", n);
            if (r.status != 0 || ReadAll(single) != ReadAll(dir.File(name)))
                differ += " " + std::to_string(n);
        }
        EXPECT_EQ(differ, "") << "frames alone unlike the run's";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

}  // namespace

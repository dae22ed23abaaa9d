// The type letter in every label of zunt-cli list is that of the frame the
// line shows: ffprobe's picture types in display order, part by part. The
// leading B-frames of an open GOP at a stream's start, which FFmpeg does not
// output, are checked against our own parse of the stream (expected.txt).

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/expected.h"
#include "common/ffprobe_types.h"
#include "common/reference_frames.h"
#include "common/run_command.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

class LabelTypes : public ::testing::TestWithParam<Fixture> {};

TEST_P(LabelTypes, EveryLabelCarriesTheTypeOfTheFrameItShows)
{
    const Fixture &fx = GetParam();
    std::vector<FixturePart> parts = PartsOf(fx);
    ASSERT_FALSE(parts.empty()) << fx.name << " has no parts in expected.txt";
    TempDir dir;
    std::vector<std::string> inputs = PartInputs(fx, parts, dir);
    std::string ours = fx.Get("types"), expected;
    for (size_t i = 0; i < parts.size(); i++) {
        std::string error, shown = FFprobeTypes(inputs[i], &error, VideoStream(fx));
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ((int)shown.size(), parts[i].frames - parts[i].dropped) << fx.name << " part " << i;
        expected += ours.substr(expected.size(), parts[i].dropped) + shown;
    }
    CommandResult r = RunCommand(std::string(ZUNT_CLI) + " list " + Quote(fx.Path()));
    ASSERT_EQ(r.status, 0) << r.err;
    // "NNNNN:T mm:ss:ff", one line per frame.
    std::string labels, line;
    std::istringstream lines(r.out);
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        ASSERT_TRUE(colon != std::string::npos && colon + 1 < line.size()) << line;
        labels += line[colon + 1];
    }
    EXPECT_EQ(labels, expected) << fx.name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LabelTypes, ::testing::ValuesIn(LoadFixtures()),
                         [](const auto &info) { return TestName(info.param); });

// From frame 100,000 on the number has six digits: the type in list --json
// and in each label is still that of the frame shown. I then P B B in coding
// order shows as I, then B B P.
TEST(LabelTypes, PastFrame99999)
{
    Bytes stream = Cat({SequenceHeader(16, 16), Gop(), Picture(1)});
    const int groups = 33335;
    for (int g = 0; g < groups; g++)
        Append(stream, Cat({Picture(2), Picture(3), Picture(3)}));
    TempDir dir;
    std::string file = dir.Write("long.m1v", stream);
    const int frames = 1 + 3 * groups;
    auto expected = [](int frame) { return frame == 0 ? 'I' : frame % 3 == 0 ? 'P' : 'B'; };

    CommandResult json = RunCommand(std::string(ZUNT_CLI) + " list --json " + Quote(file));
    ASSERT_EQ(json.status, 0) << json.err;
    CommandResult text = RunCommand(std::string(ZUNT_CLI) + " list " + Quote(file));
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::string line;
    int frame = 0, wrong = 0;
    for (size_t at = json.out.find("\"type\":\""); at != std::string::npos;
         at = json.out.find("\"type\":\"", at + 1), frame++) {
        std::getline(lines, line);
        char letter = line.substr(0, line.find(':') + 2).back();
        if (json.out[at + 8] != expected(frame) || letter != expected(frame))
            wrong++;
        if (frame >= 99998 && frame <= 100002) {
            EXPECT_EQ(std::string(1, json.out[at + 8]) + letter, std::string(2, expected(frame))) << frame;
        }
    }
    EXPECT_EQ(frame, frames);
    EXPECT_EQ(wrong, 0);
}

}  // namespace

// Which units are written, skipped or end the run, over whole hand-made streams.

#include <gtest/gtest.h>

#include "demux_run.h"

using namespace zunt_test;

namespace {

// The single header byte 0x0F counts toward the unit's length but is not payload, so the cases
// expect exactly the bytes passed in here to reach the video file.
Bytes V(const Bytes &payload) { return Unit(0xE0, {0x0F}, payload); }
Bytes A(const Bytes &payload) { return Unit(0xC0, {0x0F}, payload); }

// A 14-byte MPEG-2 pack header without stuffing (mux rate 0x0189C3).
Bytes Mpeg2Pack()
{
    // Ten bytes follow the start code. A reader that takes the pack as 12 bytes finds C3 F8 00 00
    // where the next unit should begin, instead of 00 00 01 E0, and this is why Mpeg2ProgramStream
    // ends without any payload.
    return Cat({StartCode(0xBA), Bytes{0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}});
}

Bytes SystemHeader()
{
    // Six fixed bytes, then one three-byte entry each for streams E0 and C0. The unit has to be
    // passed over by its length, with none of its bytes reaching either output.
    return Unit(0xBB, {}, {0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8, 0xC0, 0xC0, 0x20});
}

// The four differ in size and fill argument, so a payload that is lost, swapped or sent to the
// wrong file shows up in the comparison. a2 is the smallest packet that still carries payload.
const Bytes v1 = Filled(700, 10), v2 = Filled(33, 20), a1 = Filled(400, 30), a2 = Filled(1, 40);

// One stream and what must come of it. With an error set, video and audio still name the payloads
// written before the run stopped.
struct StreamCase {
    const char *what;
    Bytes file;
    const char *error;  // null: success
    Bytes video, audio;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.what; }

class Stream : public testing::TestWithParam<StreamCase> {};

TEST_P(Stream, WritesThePayloadsOfStreamsE0AndC0)
{
    const StreamCase &c = GetParam();
    DemuxRun run;
    DemuxOutcome o = run.Run(c.file);
    if (c.error) {
        // Must stop the test here, since the next line dereferences the error.
        ASSERT_TRUE(o.error);
        EXPECT_EQ(*o.error, c.error);
    } else {
        // The streamed text is evaluated only when the check fails, so the error is dereferenced
        // only when there is one.
        EXPECT_FALSE(o.error) << *o.error;
    }
    // A run that fails before any payload leaves no output.
    bool kept = !c.error || !c.video.empty() || !c.audio.empty();
    // Both files share one rule: payload for either stream keeps both. CutInsideStartCode has only
    // video, yet an empty audio file must exist too; EmptyFile succeeds and leaves two empty
    // files.
    EXPECT_EQ(o.videoExists, kept);
    EXPECT_EQ(o.audioExists, kept);
    EXPECT_EQ(o.video, c.video);
    EXPECT_EQ(o.audio, c.audio);
    // demux --list fails exactly when the split does, with its text.
    EXPECT_EQ(o.listError, o.error);
}

// A named object because CutInsidePack takes two iterators from it; two calls of Pack() would give
// iterators into different temporaries.
const Bytes kPack = Pack();
// A complete video packet of length 3: the header byte and EE EE. If a skipped unit were searched
// for start codes rather than passed by length, EE EE would turn up in the video.
const Bytes kAlike = Cat({StartCode(0xE0), {0x00, 0x03, 0x0F, 0xEE, 0xEE}});  // skipped units hold this

// A fourth argument to Unit declares a length larger than the bytes supplied: FinalPacketCutOff
// claims 1000 but brings 701, header byte included. A last packet cut in its payload succeeds with
// what is there, while a cut inside any header is an error. The payload of 65534 plus its header
// byte makes 65535, the largest length 16 bits hold. The case names become test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Units, Stream,
    testing::Values(
        StreamCase{"Typical", Cat({Pack(), SystemHeader(), V(v1), A(a1), Pack(), V(v2), A(a2), SystemEnd()}),
                   nullptr, Cat({v1, v2}), Cat({a1, a2})},
        StreamCase{"NoEndCode", Cat({Pack(), V(v1), A(a1)}), nullptr, v1, a1},
        StreamCase{"NothingAfterTheEndCodeIsRead", Cat({Pack(), V(v1), SystemEnd(), A(a1), {0x12}}), nullptr, v1,
                   {}},
        StreamCase{"EmptyFile", {}, nullptr, {}, {}},
        StreamCase{"OtherStreamsSkippedByLength",
                   Cat({Pack(), Unit(0xC1, {0x0F}, kAlike), V(v1), Unit(0xBD, {}, kAlike), Unit(0xE1, {}, kAlike),
                        Unit(0xBE, {}, Cat({kAlike, Bytes(20, 0xFF)})), Unit(0xFF, {}, kAlike), A(a1),
                        Unit(0xBC, {}, {}), SystemEnd()}),
                   nullptr, v1, a1},
        // Only the four bytes together count: this is "some other stream".
        StreamCase{"NoPrefixButAboveSystemCodes", Cat({Pack(), {0x12, 0x34, 0x56, 0x78, 0x00, 0x02, 0xAA, 0xBB}, V(v1)}),
                   nullptr, v1, {}},
        StreamCase{"ElementaryStream", Cat({SequenceHeader(176, 144), A(a1)}), "No SYSTEM_START_CODE", {}, {}},
        StreamCase{"NonSystemStartCode", Cat({Pack(), V(v1), StartCode(0xB8), A(a1)}), "No SYSTEM_START_CODE", v1,
                   {}},
        StreamCase{"NegativeAsSigned", Cat({Pack(), V(v1), {0x80, 0x00, 0x01, 0xE0, 0x00, 0x01, 0x0F}, A(a1)}),
                   "No SYSTEM_START_CODE", v1, {}},
        // The pack is taken as 12 bytes; its last two land at the next unit's start.
        StreamCase{"Mpeg2ProgramStream", Cat({Mpeg2Pack(), V(v1), A(a1), SystemEnd()}), "No SYSTEM_START_CODE", {},
                   {}},
        StreamCase{"ZerosBetweenPacks",
                   Cat({Pack(), V(v1), Bytes(1, 0), Pack(), A(a1), Bytes(300, 0), Pack(), Bytes(2, 0), V(v2),
                        Bytes(3, 0), SystemEnd()}),
                   nullptr, Cat({v1, v2}), a1},
        StreamCase{"ZerosUpToTheEnd", Cat({Pack(), V(v1), Bytes(5000, 0)}), nullptr, v1, {}},
        StreamCase{"ZerosThenAnotherByte", Cat({Pack(), V(v1), Bytes(9, 0), {0x02}, A(a1)}), "No SYSTEM_START_CODE",
                   v1, {}},
        StreamCase{"OneZeroBeforeAPrefixByte", Cat({Pack(), V(v1), {0x00, 0x01, 0xC0}, A(a1)}),
                   "No SYSTEM_START_CODE", v1, {}},
        StreamCase{"UnitsLongerThanTheWindow",
                   Cat({Pack(), V(Filled(8000, 1)), A(a1), Unit(0xBD, {}, Filled(20000, 2)), V(v2),
                        Unit(0xC0, {0x0F}, Filled(65534, 3)), V(v1), SystemEnd()}),
                   nullptr, Cat({Filled(8000, 1), v2, v1}), Cat({a1, Filled(65534, 3)})},
        StreamCase{"FinalPacketCutOff", Cat({Pack(), A(a1), Unit(0xE0, {0x0F}, v1, 1000)}), nullptr, v1, a1},
        StreamCase{"FinalLongPacketCutOff", Cat({Pack(), A(a1), Unit(0xE0, {0x0F}, Filled(7000, 4), 9000)}),
                   nullptr, Filled(7000, 4), a1},
        StreamCase{"FinalPacketWithNoPayloadYet", Cat({Pack(), A(a1), Unit(0xE0, {0x0F}, {}, 1000)}), nullptr, {},
                   a1},
        StreamCase{"CutInsideStartCode", Cat({Pack(), V(v1), {0x00, 0x00, 0x01}}), "file ends inside a unit header",
                   v1, {}},
        StreamCase{"CutInsideLength", Cat({Pack(), V(v1), StartCode(0xC0), {0x00}}),
                   "file ends inside a unit header", v1, {}},
        StreamCase{"CutInsidePack", Cat({Pack(), V(v1), Bytes(kPack.begin(), kPack.begin() + 11)}),
                   "file ends inside a unit header", v1, {}},
        StreamCase{"CutInsidePacketHeader", Cat({Pack(), V(v1), Unit(0xC0, {0xFF, 0x40, 0x00, 0x31, 0x00}, {}, 40)}),
                   "file ends inside a unit header", v1, {}},
        StreamCase{"CutInsideMpeg2Header", Cat({Pack(), V(v1), Unit(0xE0, {0x80, 0x80}, {}, 40)}),
                   "file ends inside a unit header", v1, {}},
        StreamCase{"CutInsideTimeStamps", Cat({Pack(), V(v1), Unit(0xE0, {0x21, 0x00, 0x01}, {}, 40)}),
                   "file ends inside a unit header", v1, {}}),
    [](const testing::TestParamInfo<StreamCase> &i) { return std::string(i.param.what); });

// Zero runs and long units put every byte of a unit once at the window's end.
TEST(StreamWindow, UnitsAndZeroRunsAcrossEveryWindowBoundaryPosition)
{
    // Each step makes the video one byte longer and the audio one byte shorter. The first zero
    // run, the second pack and the audio's header therefore shift by one, while everything after
    // the audio moves only with zeros.
    for (size_t lead : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
        // Zeros run straight into the 00 00 of the next start code: with two of them the reader
        // sees 00 00 00 00 01 and must keep the last two as the prefix. The long runs lie around
        // 4096 and 8192.
        for (size_t zeros : {2, 3, 4089, 4090, 4091, 4092, 4093, 4094, 4095, 4096, 4097, 8190, 8191, 8192}) {
            Bytes v = Filled(4079 + lead, (uint8_t)lead), a = Filled(4100 - lead, (uint8_t)zeros);
            DemuxRun run;
            DemuxOutcome o = run.Run(Cat({Pack(), V(v), Bytes(zeros, 0), Pack(), A(a), Bytes(zeros, 0), V(v2)}));
            ASSERT_FALSE(o.error) << *o.error << " lead " << lead << " zeros " << zeros;
            // v2 comes after both zero runs, so finding it whole shows that reading was back in
            // step after each.
            ASSERT_EQ(o.video, Cat({v, v2})) << "lead " << lead << " zeros " << zeros;
            ASSERT_EQ(o.audio, a) << "lead " << lead << " zeros " << zeros;
        }
    }
}

}  // namespace

// Where the payload of a video or audio packet starts, and the header errors.

#include <gtest/gtest.h>

#include "demux_run.h"

using namespace zunt_test;

namespace {

struct HeaderCase {
    const char *what;
    uint8_t id;
    Bytes header;  // from offset 6 up to the payload
};

void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.what; }

class PayloadStart : public testing::TestWithParam<HeaderCase> {};

TEST_P(PayloadStart, OnlyThePayloadIsWritten)
{
    const HeaderCase &c = GetParam();
    // Payload bytes that would pass for header bytes if the start were wrong.
    Bytes payload = {0xFF, 0x0F, 0x21, 0x40, 0x81, 0x00, 0x01, 0xE0, 0x33};
    DemuxRun run;
    DemuxOutcome o = run.Run(Cat({Pack(), Unit(c.id, c.header, payload), SystemEnd()}));
    EXPECT_FALSE(o.error) << *o.error;
    EXPECT_EQ(c.id == 0xE0 ? o.video : o.audio, payload);
    EXPECT_TRUE((c.id == 0xE0 ? o.audio : o.video).empty());
}

const Bytes kPts = {0x21, 0x00, 0x01, 0x00, 0x01};
const Bytes kPtsDts = {0x31, 0x00, 0x01, 0x00, 0x01, 0x11, 0x00, 0x01, 0x00, 0x01};

INSTANTIATE_TEST_SUITE_P(
    Headers, PayloadStart,
    testing::Values(
        HeaderCase{"NoTimeStamps", 0xE0, {0x0F}},
        HeaderCase{"NoTimeStampsAudio", 0xC0, {0x0F}},
        HeaderCase{"Pts", 0xC0, kPts},
        HeaderCase{"PtsDts", 0xE0, kPtsDts},
        HeaderCase{"StuffingStdPtsDts", 0xE0, Cat({{0xFF, 0xFF, 0x60, 0x2E}, kPtsDts})},
        HeaderCase{"StdPts", 0xC0, Cat({{0x40, 0x00}, kPts})},
        HeaderCase{"StdNoTimeStamps", 0xE0, {0x7F, 0xFF, 0x0F}},
        HeaderCase{"ManyStuffingBytes", 0xC0, Cat({Bytes(16, 0xFF), {0x0F}})},
        HeaderCase{"Mpeg2HeaderDataLength5", 0xE0, {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01}},
        HeaderCase{"Mpeg2HeaderDataLength0", 0xC0, {0xBF, 0x00, 0x00}},
        HeaderCase{"NothingButTheHeader", 0xE0, {0x0F}}),
    [](const testing::TestParamInfo<HeaderCase> &i) { return std::string(i.param.what); });

struct ErrorCase {
    const char *what;
    Bytes packet;  // the failing unit
    const char *error;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.what; }

class HeaderError : public testing::TestWithParam<ErrorCase> {};

TEST_P(HeaderError, EndsTheRunWithItsTextAfterThePacketsBefore)
{
    const ErrorCase &c = GetParam();
    Bytes before = Filled(300, 1), after = Filled(50, 2);
    DemuxRun run;
    DemuxOutcome o = run.Run(Cat({Pack(), Unit(0xE0, {0x0F}, before), Unit(0xC0, {0x0F}, before), c.packet,
                                  Unit(0xE0, {0x0F}, after), SystemEnd()}));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, c.error);
    // Both files were closed: what was written before is all there.
    EXPECT_EQ(o.video, before);
    EXPECT_EQ(o.audio, before);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderError,
    testing::Values(
        ErrorCase{"FirstByteC0", Unit(0xE0, {0xC0, 0x0F}, {1, 2}), "Error in packet header"},
        ErrorCase{"FirstByteFE", Unit(0xC0, {0xFE, 0x0F}, {1, 2}), "Error in packet header"},
        // 0x80 selects the MPEG-2 form only as the very first header byte.
        ErrorCase{"Byte80AfterStuffing", Unit(0xE0, {0xFF, 0x80, 0x00, 0x00}, {1, 2}), "Error in packet header"},
        ErrorCase{"TimeStampsAfterStdOutOfRange", Unit(0xC0, {0x40, 0x00, 0x40, 0x0F}, {1, 2}),
                  "Error 2 in packet header\n"},
        ErrorCase{"NoTimeStampFieldAfterStd", Unit(0xE0, {0x40, 0x00, 0x10}, {1, 2}), "Error 3in packet header"},
        ErrorCase{"NoTimeStampField", Unit(0xE0, {0x00}, {1, 2}), "Error 3in packet header"},
        ErrorCase{"Byte1FNotNoTimeStamps", Unit(0xC0, {0x1F}, {1, 2}), "Error 3in packet header"},
        // Lengths that end the packet inside its own header.
        ErrorCase{"LengthZero", Unit(0xE0, {}, {}), "Error in packet header"},
        ErrorCase{"LengthInsidePts", Unit(0xC0, kPts, {}, 3), "Error in packet header"},
        ErrorCase{"LengthInsideStuffing", Unit(0xE0, {0xFF, 0xFF, 0xFF, 0x0F}, {}, 2), "Error in packet header"},
        // A header that does not fit the window is malformed, not cut off.
        ErrorCase{"StuffingBeyondTheWindow", Unit(0xE0, Bytes(4200, 0xFF), {0x0F, 1, 2}), "Error in packet header"},
        ErrorCase{"LengthInsideMpeg2Header", Unit(0xE0, {0x80, 0x80, 0x0A}, Bytes(4), 7),
                  "Error in packet header"}),
    [](const testing::TestParamInfo<ErrorCase> &i) { return std::string(i.param.what); });

}  // namespace

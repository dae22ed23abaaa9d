// Each header and extension written field by field, every field at a value
// of its own, and read back from what the decoder keeps: a field read one bit
// off, or one field too many or too few, fails under that field's name.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/mpeg_info.h"
#include "common/stream_builder.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "decoder/header_parse.h"

using namespace zunt_test;

namespace {

// A field is checked only when its name is a key of Kept(). Other names, such as vbv_delay, just
// hold their place in the bit stream: a wrong length there shifts the fields behind it and shows
// up under their names.
struct Field {
    const char *name;  // the syntax element's name
    int bits;
    uint32_t value;
    bool flip = false;  // a free one-bit flag: also written inverted, alone
};

// The fields are packed in list order without padding between them, so order and bit counts must
// follow the syntax exactly.
struct Unit {
    uint8_t code;  // start code value
    std::vector<Field> fields;
};

// Every value the decoder keeps from these headers, under the name of the
// syntax element it comes from.
const std::map<std::string, std::function<int64_t()>> &Kept()
{
    // The readers look at the globals when called, so the same map serves before and after a
    // parse; currentInfo must be set by then. Values built from two headers are split back into
    // their parts: a width of 0x12D1 reads as size value 0x2D1 and extension 1. The bit rate is
    // counted in units of 400, with the low 18 bits from the sequence header and the rest from the
    // extension.
    static const std::map<std::string, std::function<int64_t()>> kept = {
        {"horizontal_size_value", [] { return currentInfo->width & 0xFFF; }},
        {"horizontal_size_extension", [] { return currentInfo->width >> 12; }},
        {"vertical_size_value", [] { return currentInfo->height & 0xFFF; }},
        {"vertical_size_extension", [] { return currentInfo->height >> 12; }},
        {"bit_rate_value", [] { return std::llround(currentInfo->bitRate / 400) & 0x3FFFF; }},
        {"bit_rate_extension", [] { return std::llround(currentInfo->bitRate / 400) >> 18; }},
        {"frame_rate (x 1000)", [] { return std::llround(currentInfo->frameRate * 1000); }},
        {"mpeg2", [] { return decoderCore.stream.mpeg2; }},
        {"progressive_sequence", [] { return decoderCore.stream.progressiveSequence; }},
        {"chroma_format", [] { return decoderCore.stream.chromaFormat; }},
        {"matrix_coefficients", [] { return decoderCore.stream.matrixCoefficients; }},
        {"picture_coding_type", [] { return decoderCore.stream.pictureCodingType; }},
        {"picture_structure", [] { return decoderCore.stream.pictureStructure; }},
        {"top_field_first", [] { return decoderCore.stream.topFieldFirst; }},
        {"progressive_frame", [] { return decoderCore.stream.progressiveFrame; }},
    };
    return kept;
}

// Builds the unit's bytes, start code first. `flipped` is the index of the field to invert, and -1
// matches none.
Bytes Write(const Unit &u, int flipped)
{
    BitWriter w;
    for (size_t i = 0; i < u.fields.size(); i++) {
        const Field &f = u.fields[i];
        // The XOR touches the lowest bit only, which is why `flip` is meant for one-bit fields.
        w.Put((int)i == flipped ? f.value ^ 1 : f.value, f.bits);
    }
    w.Put(0, 8);  // whatever follows the last field
    return Cat({StartCode(u.code), w.Take()});
}

// The result lands in decoderCore and in the record currentInfo points to. State carries over from
// one call to the next, so units have to be parsed in stream order.
void Parse(const Bytes &b)
{
    ParseHeaderUnit(b.data(), b.size());
}

// Values named neither by a field of `unit` nor in `alsoKept` are expected to stay as the `before`
// headers left them.
struct Case {
    const char *name;
    std::vector<Unit> before;  // headers the unit depends on, parsed first
    Unit unit;
    std::map<std::string, int64_t> alsoKept;  // values not carried by a field
};

// The starting state: every kept value at one that no case writes.
void Preset()
{
    // Static because currentInfo still points here after the return. Callers save the old pointer
    // first and put it back at their end.
    static MpegInfo record;
    record = MpegInfo{};
    currentInfo = &record;
    // The reset comes before the assignments below, so that they are the state the first header
    // meets.
    DecoderResetStreamState();
    // Both parts of each size are set: 0x3ABC is extension 3 with value 0xABC, and 0x2DEF is
    // extension 2 with value 0xDEF. A sequence header that left the old extension bits standing
    // would therefore be noticed.
    record.width = 0x3ABC;
    record.height = 0x2DEF;
    record.bitRate = 400.0 * 0x7777;
    record.frameRate = 12.5;
    // The decoder's own copy, which it hands to the record after each
    // sequence header and extension.
    decoderCore.sequence = {record.width, record.height, record.frameRate, record.bitRate};
    decoderCore.stream.matrixCoefficients = 3;
    decoderCore.stream.pictureCodingType = 4;
    decoderCore.stream.pictureStructure = 1;
    decoderCore.stream.topFieldFirst = 1;
    decoderCore.stream.progressiveFrame = 0;
    decoderCore.stream.progressiveSequence = 0;
    decoderCore.stream.chromaFormat = 3;
    decoderCore.stream.mpeg2 = 1;
}

// The values make a shift visible: 0x2D1 read one bit late comes out as 0x5A2. Both load flags are
// 0, so no matrix bytes follow and the header ends with them.
const Unit kSequenceHeader{0xB3,
                           {{"horizontal_size_value", 12, 0x2D1},
                            {"vertical_size_value", 12, 0x1E5},
                            {"aspect_ratio_information", 4, 2},
                            {"frame_rate_code", 4, 4},
                            {"bit_rate_value", 18, 0x2ABCD},
                            {"marker_bit", 1, 1},
                            {"vbv_buffer_size_value", 10, 0x155},
                            {"constrained_parameters_flag", 1, 0, true},
                            {"load_intra_quantiser_matrix", 1, 0},
                            {"load_non_intra_quantiser_matrix", 1, 0}}};

// Serves as context for later units. Its size and bit rate extensions are 0, so the sequence
// header's numbers stand, and progressive_sequence and chroma_format repeat what that header alone
// gives; of the kept values, mpeg2 is the one that changes.
const Unit kSequenceExtension{0xB5,
                              {{"extension_start_code_identifier", 4, 1},
                               {"profile_and_level_indication", 8, 0x48},
                               {"progressive_sequence", 1, 1},
                               {"chroma_format", 2, 1},
                               {"horizontal_size_extension", 2, 0},
                               {"vertical_size_extension", 2, 0},
                               {"bit_rate_extension", 12, 0},
                               {"marker_bit", 1, 1},
                               {"vbv_buffer_size_extension", 8, 0},
                               {"low_delay", 1, 0},
                               {"frame_rate_extension_n", 2, 0},
                               {"frame_rate_extension_d", 5, 0}}};

// Coding type 1 is an I-picture, which has no vector fields, so extra_bit_picture follows
// vbv_delay directly. The picture_header case below uses type 3, a B-picture, to have the forward
// and backward fields present.
const Unit kPictureHeader{0x00,
                          {{"temporal_reference", 10, 7},
                           {"picture_coding_type", 3, 1},
                           {"vbv_delay", 16, 0xFFFF},
                           {"extra_bit_picture", 1, 0}}};

// Each case runs once as listed and once more per field marked for flipping. In the
// sequence_extension case the parts combine to a width of 0x12D1 and a height of 0x31E5, and the
// frame rate is 30000/1001 * (1 + 1) / (2 + 1), about 19.98, hence 19980. In the
// quant_matrix_extension case no kept value may change, whichever load flag is set.
const Case kCases[] = {
    {"sequence_header",
     {},
     kSequenceHeader,
     // A sequence header is MPEG-1 until an extension says otherwise.
     {{"frame_rate (x 1000)", 29970},
      {"horizontal_size_extension", 0},
      {"vertical_size_extension", 0},
      {"bit_rate_extension", 0},
      {"mpeg2", 0},
      {"progressive_sequence", 1},
      {"chroma_format", 1}}},
    {"sequence_extension",
     {kSequenceHeader},
     {0xB5,
      {{"extension_start_code_identifier", 4, 1},
       {"profile_and_level_indication", 8, 0x48},
       {"progressive_sequence", 1, 0, true},
       {"chroma_format", 2, 2},
       {"horizontal_size_extension", 2, 1},
       {"vertical_size_extension", 2, 3},
       {"bit_rate_extension", 12, 0x9C3},
       {"marker_bit", 1, 1},
       {"vbv_buffer_size_extension", 8, 0x5A},
       {"low_delay", 1, 0, true},
       {"frame_rate_extension_n", 2, 1},
       {"frame_rate_extension_d", 5, 2}}},
     // The low 12 bits come from the sequence header parsed before.
     {{"mpeg2", 1}, {"horizontal_size_value", 0x2D1}, {"vertical_size_value", 0x1E5},
      {"bit_rate_value", 0x2ABCD}, {"frame_rate (x 1000)", 19980}}},
    {"sequence_display_extension",
     {kSequenceHeader, kSequenceExtension},
     {0xB5,
      {{"extension_start_code_identifier", 4, 2},
       {"video_format", 3, 5},
       {"colour_description", 1, 1},
       {"colour_primaries", 8, 6},
       {"transfer_characteristics", 8, 7},
       {"matrix_coefficients", 8, 4},
       {"display_horizontal_size", 14, 0x2C1},
       {"marker_bit", 1, 1},
       {"display_vertical_size", 14, 0x1D3}}},
     {}},
    {"quant_matrix_extension",
     {},
     {0xB5,
      {{"extension_start_code_identifier", 4, 3},
       {"load_intra_quantiser_matrix", 1, 0, true},
       {"load_non_intra_quantiser_matrix", 1, 0, true},
       {"load_chroma_intra_quantiser_matrix", 1, 0, true},
       {"load_chroma_non_intra_quantiser_matrix", 1, 0, true}}},
     {}},
    {"picture_header",
     {},
     {0x00,
      {{"temporal_reference", 10, 0x2A5},
       {"picture_coding_type", 3, 3},
       {"vbv_delay", 16, 0xC3A5},
       {"full_pel_forward_vector", 1, 0, true},
       {"forward_f_code", 3, 5},
       {"full_pel_backward_vector", 1, 1, true},
       {"backward_f_code", 3, 6},
       {"extra_bit_picture", 1, 0}}},
     // A picture header alone (MPEG-1) is a progressive frame picture.
     {{"picture_structure", 3}, {"progressive_frame", 1}}},
    {"picture_coding_extension",
     {kPictureHeader},
     {0xB5,
      {{"extension_start_code_identifier", 4, 8},
       {"f_code[0][0]", 4, 2},
       {"f_code[0][1]", 4, 3},
       {"f_code[1][0]", 4, 4},
       {"f_code[1][1]", 4, 5},
       {"intra_dc_precision", 2, 1},
       {"picture_structure", 2, 2},
       {"top_field_first", 1, 0, true},
       {"frame_pred_frame_dct", 1, 1, true},
       {"concealment_motion_vectors", 1, 0, true},
       {"q_scale_type", 1, 1, true},
       {"intra_vlc_format", 1, 0, true},
       {"alternate_scan", 1, 1, true},
       {"repeat_first_field", 1, 0, true},
       {"chroma_420_type", 1, 0, true},
       {"progressive_frame", 1, 1, true},
       {"composite_display_flag", 1, 0}}},
     {}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class HeaderFields : public ::testing::TestWithParam<Case> {};

// The expected values are built in three layers, each overriding the one before: the state after
// the `before` headers, then `alsoKept`, then the unit's own fields. In the sequence_header case
// horizontal_size_extension starts at the preset 3, `alsoKept` makes it 0, and the size value
// comes from the field itself.
TEST_P(HeaderFields, EveryKeptValueIsTheOneWritten)
{
    const Case &c = GetParam();
    MpegInfo *saved = currentInfo;
    // -1: every field as listed; otherwise flag `flipped` inverted alone.
    for (int flipped = -1; flipped < (int)c.unit.fields.size(); flipped++) {
        // The sequence_header case has one such flag, constrained_parameters_flag, and so runs
        // twice.
        if (flipped >= 0 && !c.unit.fields[(size_t)flipped].flip)
            continue;
        SCOPED_TRACE(flipped < 0 ? std::string("as listed")
                                 : std::string("inverted alone: ") + c.unit.fields[(size_t)flipped].name);
        // Every round starts afresh; otherwise a field that is no longer read could pass on the
        // value left by the round before.
        Preset();
        for (const Unit &u : c.before)
            Parse(Write(u, -1));
        std::map<std::string, int64_t> expected;
        // Taken after the `before` headers and ahead of the unit itself. This also gives every key
        // of Kept() an entry, so the lookups in the final comparison never create a zero.
        for (const auto &[name, read] : Kept())
            expected[name] = read();  // what the unit must leave alone
        for (const auto &[name, value] : c.alsoKept)
            expected[name] = value;
        for (size_t i = 0; i < c.unit.fields.size(); i++) {
            const Field &f = c.unit.fields[i];
            // An inverted flag that is not kept, such as q_scale_type, adds nothing here: the
            // round then checks that it disturbs no kept value.
            if (Kept().count(f.name))
                expected[f.name] = (int)i == flipped ? f.value ^ 1 : f.value;
        }
        Parse(Write(c.unit, flipped));
        // All kept values are compared, not just those the unit carries, so a write to the wrong
        // place fails too.
        for (const auto &[name, read] : Kept())
            EXPECT_EQ(read(), expected[name]) << name;
    }
    // Reached after failed comparisons as well, because EXPECT_EQ does not leave the function.
    currentInfo = saved;
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Syntax, HeaderFields, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &p) { return std::string(p.param.name); });

// Without a colour description the display extension is four fields long
// and the matrix stays what it was.
TEST(DisplayExtension, WithoutColourKeepsTheMatrix)
{
    MpegInfo *saved = currentInfo;
    Preset();
    Parse(Write(kSequenceHeader, -1));
    Parse(Write(kSequenceExtension, -1));
    // Set after the sequence headers, so this is the value in force when the display extension
    // arrives.
    decoderCore.stream.matrixCoefficients = 1;
    // The sizes are all ones on purpose. A parser that took the three colour bytes although the
    // flag is 0 would read ones throughout and get 255 for the matrix instead of 1.
    Parse(Write({0xB5,
                 {{"extension_start_code_identifier", 4, 2},
                  {"video_format", 3, 5},
                  {"colour_description", 1, 0},
                  {"display_horizontal_size", 14, 0x3FFF},
                  {"marker_bit", 1, 1},
                  {"display_vertical_size", 14, 0x3FFF}}},
                -1));
    EXPECT_EQ(decoderCore.stream.matrixCoefficients, 1);
    currentInfo = saved;
}

// An extension where the syntax has no place for it (damaged input, start
// codes inside picture data) is not taken: libmpeg2 does not take it either.
TEST(Extensions, OutOfPlaceAreNotTaken)
{
    // Only lengths and values matter in this test, since field names are not looked up.
    // Neighbouring fields can therefore be written as one.
    const Unit gop{0xB8, {{"time_code", 25, 0}, {"closed_gop", 1, 1}, {"broken_link", 1, 0}}};
    // Differs from what the headers before it leave: progressive_sequence 0 against 1,
    // chroma_format 2 against 1, and size extensions 3 against 0. Taken by mistake, it would turn
    // the width 0x2D1 into 0x32D1.
    const Unit sequenceExtension{0xB5,
                                 {{"extension_start_code_identifier", 4, 1},
                                  {"profile_and_level_indication", 8, 0x48},
                                  {"progressive_sequence", 1, 0},
                                  {"chroma_format", 2, 2},
                                  {"horizontal_size_extension", 2, 3},
                                  {"vertical_size_extension", 2, 3}}};
    // After a group header, top_field_first is the telling field: it is 0 here and 1 in the
    // preset, while the preset already has picture_structure 1 and progressive_frame 0.
    const Unit pictureCoding{0xB5,
                             {{"extension_start_code_identifier", 4, 8},
                              {"f_codes", 16, 0xFFFF},
                              {"intra_dc_precision", 2, 0},
                              {"picture_structure", 2, 1},
                              {"top_field_first", 1, 0},
                              {"six flags and chroma_420_type", 7, 0},
                              {"progressive_frame", 1, 0}}};
    // The opposite of pictureCoding in all three kept fields, so a second extension that was taken
    // would change each of them.
    const Unit frameCoding{0xB5,
                           {{"extension_start_code_identifier", 4, 8},
                            {"f_codes", 16, 0xFFFF},
                            {"intra_dc_precision", 2, 0},
                            {"picture_structure", 2, 3},
                            {"top_field_first", 1, 1},
                            {"six flags and chroma_420_type", 7, 0},
                            {"progressive_frame", 1, 1}}};
    const Unit display{0xB5,
                       {{"extension_start_code_identifier", 4, 2},
                        {"video_format", 3, 5},
                        {"colour_description", 1, 1},
                        {"colour_primaries", 8, 1},
                        {"transfer_characteristics", 8, 1},
                        {"matrix_coefficients", 8, 7}}};
    // The last unit is the one out of place; those before it are valid context.
    struct Stray {
        const char *where;
        std::vector<Unit> units;
    };
    const Stray strays[] = {
        {"sequence extension after a group header", {kSequenceHeader, gop, sequenceExtension}},
        {"second sequence extension", {kSequenceHeader, kSequenceExtension, sequenceExtension}},
        {"display extension after a group header", {kSequenceHeader, kSequenceExtension, gop, display}},
        {"picture coding extension after a group header", {kSequenceHeader, kSequenceExtension, gop, pictureCoding}},
        {"second picture coding extension", {kPictureHeader, frameCoding, pictureCoding}},
    };
    MpegInfo *saved = currentInfo;
    for (const Stray &s : strays) {
        Preset();
        // Any value but the 7 that the stray display extension carries would do.
        decoderCore.stream.matrixCoefficients = 1;
        for (size_t i = 0; i + 1 < s.units.size(); i++)
            Parse(Write(s.units[i], -1));
        // The snapshot follows the context units, so their own changes do not count as the stray
        // unit's.
        std::map<std::string, int64_t> before;
        for (const auto &[name, read] : Kept())
            before[name] = read();
        Parse(Write(s.units.back(), -1));
        for (const auto &[name, read] : Kept())
            EXPECT_EQ(read(), before[name]) << s.where << ": " << name;
    }
    currentInfo = saved;
}

}  // namespace

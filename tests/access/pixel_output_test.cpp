// The pixel output on hand-made planes: colour matrix, chroma filters and
// the delivery window.

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "access/access.h"
#include "access/frame_capture.h"
#include "decoder/decoder.h"

using namespace zunt_test;

namespace {

// A record and a frame descriptor for a small coded picture, with the clipping
// table the analysis would have made.
class PixelOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = currentInfo;
        info = MpegInfo();
        // The table covers -384 to 639, and Clip points at its entry for 0, so a negative index is
        // valid: Clip[-10] is 0 and Clip[300] is 255.
        for (int i = -384; i < 640; i++)
            clip[i + 384] = (unsigned char)std::clamp(i, 0, 255);
        info.Clip = clip + 384;
        info.callback = CountingCallback;
        info.outputMode = kOutputRgbRows;
        currentInfo = &info;
        hostLog = HostLog();
        hostLog.keepPixels = true;
        Geometry(16, 16, 1, 0);
        frame.progressiveFrame = 1;
    }
    void TearDown() override { currentInfo = saved; }
    // Sets the picture size and derives the coded planes from it, rounding up to whole 16-sample
    // macroblocks: a width of 20 gives 32, with 16 chroma columns unless the format is 3. Call it
    // before Flat, which allocates by these sizes.
    void Geometry(int width, int height, int chromaFormat, int mpeg2)
    {
        info.width = width;
        info.height = height;
        frame.mpeg2 = mpeg2;
        frame.chromaFormat = chromaFormat;
        frame.codedWidth = (width + 15) / 16 * 16;
        frame.codedHeight = (height + 15) / 16 * 16;
        frame.chromaWidth = chromaFormat == 3 ? frame.codedWidth : frame.codedWidth / 2;
        frame.chromaHeight = chromaFormat == 1 ? frame.codedHeight / 2 : frame.codedHeight;
    }
    // One flat frame of the current geometry.
    void Flat(int y, int cb, int cr)
    {
        // Assigning may move the vectors' storage, so the plane pointers are taken again
        // afterwards. Tests that need a pattern write into the vectors in place and keep these
        // pointers valid.
        luma.assign((size_t)frame.codedWidth * frame.codedHeight, (unsigned char)y);
        size_t c = (size_t)frame.chromaWidth * frame.chromaHeight;
        chromaB.assign(c, (unsigned char)cb);
        chromaR.assign(c, (unsigned char)cr);
        frame.planes[0] = luma.data();
        frame.planes[1] = chromaB.data();
        frame.planes[2] = chromaR.data();
    }
    // Reads the oldest pixel kept, so the log must be cleared before each conversion and at least
    // one pixel sent after it.
    std::array<int, 3> FirstPixel() const
    {
        return {hostLog.pixelValues[0], hostLog.pixelValues[1], hostLog.pixelValues[2]};
    }

    MpegInfo info;
    MpegInfo *saved;
    ::PixelOutput out;  // the conversion under test
    unsigned char clip[1024];
    std::vector<unsigned char> luma, chromaB, chromaR;
    DecoderFrame frame{};
};

TEST_F(PixelOutput, ColourConversionEdgeValues)
{
    struct Case {
        int matrix, y, cb, cr;
        std::array<int, 3> rgb;
    };
    // Grey 128 gives (76309 * 112 + 32768) >> 16 = 130. In the last case red is (76309 * 65 +
    // 104597 * 112 + 32768) >> 16 = 254, while blue comes to -1 and is clipped to 0.
    const Case cases[] = {
        {5, 16, 128, 128, {0, 0, 0}},
        {5, 235, 128, 128, {255, 255, 255}},
        {5, 128, 128, 128, {130, 130, 130}},
        {0, 128, 128, 128, {130, 130, 130}},
        {5, 81, 90, 240, {254, 0, 0}},
    };
    for (const Case &c : cases) {
        frame.matrixCoefficients = c.matrix;
        Flat(c.y, c.cb, c.cr);
        hostLog.pixelValues.clear();
        out.SendRGB(frame, 0, frame.codedWidth, 1, 0);
        EXPECT_EQ(FirstPixel(), c.rgb) << "Y " << c.y << " Cb " << c.cb << " Cr " << c.cr;
    }
}

TEST_F(PixelOutput, BlueUsesItsOwnRoundingAddend)
{
    frame.matrixCoefficients = 5;
    // Blue is 76309 * 58 - 132201 * 2 = 4161520. Adding 32786 gives 4194306, just above 64 * 65536
    // = 4194304, so these values tell the two addends apart.
    Flat(74, 126, 128);
    out.SendRGB(frame, 0, frame.codedWidth, 1, 0);
    EXPECT_EQ(FirstPixel()[2], 64);  // 32768 in place of 32786 gives 63
}

TEST_F(PixelOutput, MatrixRowFollowsMatrixCoefficients)
{
    // Cr alone moves red by crv: rows 0/1 (117504), 5 (104597), 7 (117579),
    // and the reserved values use row 5.
    Flat(128, 128, 200);
    auto red = [&](int matrix) {
        frame.matrixCoefficients = matrix;
        hostLog.pixelValues.clear();
        out.SendRGB(frame, 0, frame.codedWidth, 1, 0);
        return FirstPixel()[0];
    };
    int y = 76309 * (128 - 16);
    // Row 1 needs the limit: (8546608 + 8460288 + 32768) >> 16 is 260. Row 5 gives 245, which
    // stays below it.
    EXPECT_EQ(red(1), std::min(255, (y + 117504 * 72 + 32768) >> 16));
    EXPECT_EQ(red(5), (y + 104597 * 72 + 32768) >> 16);
    EXPECT_EQ(red(4), (y + 104448 * 72 + 32768) >> 16);
    EXPECT_EQ(red(9), red(5));
    EXPECT_EQ(red(255), red(5));
}

TEST_F(PixelOutput, SendsWidthPixelsOfEachRowHandedOver)
{
    Geometry(20, 18, 1, 1);  // coded 32 x 32
    frame.matrixCoefficients = 5;
    Flat(128, 128, 128);
    for (int r = 0; r < frame.codedHeight; r++)  // row number in the luma, the last column brighter
        for (int c = 0; c < frame.codedWidth; c++)
            luma[(size_t)r * frame.codedWidth + c] = (unsigned char)(c < 20 ? 16 + r : 235);
    // Starts one coded row down and steps by two, which hands over the nine odd rows of the 18, as
    // for a bottom field.
    out.SendRGB(frame, frame.codedWidth, 2 * frame.codedWidth, 9, 0);
    // 20 pixels per row and not the coded 32. The columns from 20 on are bright, so a row that
    // started or ended in the padding would show in the two columns checked below.
    ASSERT_EQ(hostLog.pixelValues.size(), 20u * 9 * 3);
    for (int r = 0; r < 9; r++) {
        // The luma of frame row 2r + 1 is 16 + 2r + 1, and the black level of 16 drops out.
        int expected = ((76309 * (1 + 2 * r) + 32768) >> 16);  // frame row 2r + 1
        EXPECT_EQ(hostLog.pixelValues[(size_t)r * 20 * 3], expected) << "row " << r;
        EXPECT_EQ(hostLog.pixelValues[((size_t)r * 20 + 19) * 3], expected) << "row " << r;
    }
}

// Chroma filters on one column / one row with a step in it, against the
// taps written out by hand, edges repeating the outermost sample.
int Tap(const std::vector<int> &s, int k)
{
    return s[(size_t)std::clamp(k, 0, (int)s.size() - 1)];
}
int Round(int sum)
{
    // The taps are scaled by 256, so 128 is the half that rounds to nearest: a sum of 200 gives 1.
    // Negative taps can push a sum below 0 or above 255, hence the clamp.
    return std::clamp((sum + 128) >> 8, 0, 255);
}

TEST_F(PixelOutput, HorizontalFilterBothModes)
{
    Geometry(16, 16, 2, 0);
    // Hard steps between 0 and 255 make the negative taps overshoot, so the clamping is exercised
    // along with the weights.
    std::vector<int> row = {0, 0, 0, 255, 255, 10, 200, 90};  // w = 8
    std::vector<unsigned char> src((size_t)8 * 16), dst((size_t)16 * 16);
    for (int y = 0; y < 16; y++)
        std::copy(row.begin(), row.end(), src.begin() + y * 8);
    for (int mpeg2 : {0, 1}) {
        frame.mpeg2 = mpeg2;
        UpsampleHorizontal(frame, src.data(), dst.data());
        for (int i = 0; i < 8; i++) {
            auto s = [&](int d) { return Tap(row, i + d); };
            // With mpeg2 set, the even columns are plain copies and only the odd ones are
            // interpolated, with symmetric taps. Without it both are interpolated, and the odd
            // taps are the even ones mirrored.
            int even = mpeg2 ? s(0)
                             : Round(5 * s(-3) - 21 * s(-2) + 70 * s(-1) + 228 * s(0) - 37 * s(1) + 11 * s(2));
            // For column 5 with mpeg2 set, i is 2 and the sum is 159 * 255 - 52 * 255 + 21 * 10 =
            // 27495, which rounds to 107.
            int odd = mpeg2 ? Round(21 * s(-2) - 52 * s(-1) + 159 * s(0) + 159 * s(1) - 52 * s(2) + 21 * s(3))
                            : Round(11 * s(-2) - 37 * s(-1) + 228 * s(0) + 70 * s(1) - 21 * s(2) + 5 * s(3));
            // Looks at the last of the 16 rows, so an error in stepping from row to row adds up
            // and shows here.
            EXPECT_EQ(dst[(size_t)15 * 16 + 2 * i], even) << "mpeg2 " << mpeg2 << " column " << 2 * i;
            EXPECT_EQ(dst[(size_t)15 * 16 + 2 * i + 1], odd) << "mpeg2 " << mpeg2 << " column " << 2 * i + 1;
        }
    }
    // A flat row stays flat up to the edges (the taps add up to 256).
    std::fill(src.begin(), src.end(), 77);
    UpsampleHorizontal(frame, src.data(), dst.data());
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](unsigned char v) { return v == 77; }));
}

TEST_F(PixelOutput, VerticalFilterFrameAndFieldModes)
{
    Geometry(16, 32, 1, 1);  // chroma 8 x 16, h = 16 rows
    const int w = 8, h = 16;
    std::vector<int> column = {0, 255, 0, 255, 30, 40, 200, 210, 90, 10, 250, 250, 0, 0, 128, 255};
    std::vector<unsigned char> src((size_t)w * h), dst((size_t)w * 2 * h);
    for (int j = 0; j < h; j++)
        std::fill(src.begin() + j * w, src.begin() + (j + 1) * w, (unsigned char)column[(size_t)j]);
    // Reads the last column of output row r; all columns of the source are alike, so it stands for
    // the row. The name hides the fixture's own out in this test.
    auto out = [&](int r) { return (int)dst[(size_t)r * w + w - 1]; };

    frame.progressiveFrame = 1;
    UpsampleVertical(frame, src.data(), dst.data());
    for (int j = 0; j < h; j++) {
        auto s = [&](int d) { return Tap(column, j + d); };
        EXPECT_EQ(out(2 * j), Round(3 * s(-3) - 16 * s(-2) + 67 * s(-1) + 227 * s(0) - 32 * s(1) + 7 * s(2)));
        // These are the taps of the even row mirrored. For row 1 the samples 255, 0, 255 below the
        // first give 67 * 255 + 3 * 255 = 17850, which rounds to 70.
        EXPECT_EQ(out(2 * j + 1), Round(7 * s(-2) - 32 * s(-1) + 227 * s(0) + 67 * s(1) - 16 * s(2) + 3 * s(3)));
    }

    // Field mode: each field repeats its own outermost sample.
    frame.progressiveFrame = 0;
    UpsampleVertical(frame, src.data(), dst.data());
    // The arguments of t are even and those of b are odd, as j steps by two. Clamping to 0..14 and
    // 1..15 therefore always lands on a row of the same field.
    auto t = [&](int k) { return column[(size_t)std::clamp(k, 0, h - 2)]; };
    auto b = [&](int k) { return column[(size_t)std::clamp(k, 1, h - 1)]; };
    // Each pair of source rows gives four output rows: 2j and 2j + 2 from the top field, 2j + 1
    // and 2j + 3 from the bottom one. The bottom taps are the top taps mirrored, since the fields
    // lie at opposite offsets.
    for (int j = 0; j < h; j += 2) {
        EXPECT_EQ(out(2 * j), Round(t(j - 6) - 7 * t(j - 4) + 30 * t(j - 2) + 248 * t(j) - 21 * t(j + 2) + 5 * t(j + 4)));
        EXPECT_EQ(out(2 * j + 2),
                  Round(7 * t(j - 4) - 35 * t(j - 2) + 194 * t(j) + 110 * t(j + 2) - 24 * t(j + 4) + 4 * t(j + 6)));
        EXPECT_EQ(out(2 * j + 1),
                  Round(4 * b(j - 5) - 24 * b(j - 3) + 110 * b(j - 1) + 194 * b(j + 1) - 35 * b(j + 3) + 7 * b(j + 5)));
        EXPECT_EQ(out(2 * j + 3),
                  Round(5 * b(j - 3) - 21 * b(j - 1) + 248 * b(j + 1) + 30 * b(j + 3) - 7 * b(j + 5) + b(j + 7)));
    }
    // Fields kept apart: a top field of 0 and a bottom field of 255 stay so
    // in every row, also at the edges; the frame filter would mix them.
    for (int j = 0; j < h; j++)
        std::fill(src.begin() + j * w, src.begin() + (j + 1) * w, (unsigned char)(j % 2 ? 255 : 0));
    UpsampleVertical(frame, src.data(), dst.data());
    for (int r = 0; r < 2 * h; r++)
        EXPECT_EQ(out(r), r % 2 ? 255 : 0) << "row " << r;
}

// The conversion written out plainly, as whole planes: chroma to 4:4:4
// (vertical filter, then horizontal), then the matrix pixel by pixel. The
// pixel output must give exactly these bytes, row by row.
struct Plane {
    int w, h;
    std::vector<int> v;
    // Does no range check: the filters clamp the coordinate they move along, and the other one
    // comes from a loop over the plane.
    int at(int x, int y) const { return v[(size_t)y * w + x]; }
};

// Doubles the width and keeps the height. The taps are those of HorizontalFilterBothModes, here
// for whole planes.
Plane Horizontal(const Plane &s, bool mpeg2)
{
    Plane d{2 * s.w, s.h, std::vector<int>((size_t)4 * s.w * s.h)};
    for (int y = 0; y < s.h; y++)
        for (int i = 0; i < s.w; i++) {
            auto t = [&](int k) { return s.at(std::clamp(i + k, 0, s.w - 1), y); };
            int even = mpeg2 ? t(0) : Round(5 * t(-3) - 21 * t(-2) + 70 * t(-1) + 228 * t(0) - 37 * t(1) + 11 * t(2));
            int odd = mpeg2 ? Round(21 * t(-2) - 52 * t(-1) + 159 * t(0) + 159 * t(1) - 52 * t(2) + 21 * t(3))
                            : Round(11 * t(-2) - 37 * t(-1) + 228 * t(0) + 70 * t(1) - 21 * t(2) + 5 * t(3));
            d.v[(size_t)y * d.w + 2 * i] = even;
            d.v[(size_t)y * d.w + 2 * i + 1] = odd;
        }
    return d;
}

// Doubles the height. In field mode the source needs an even number of rows, because each step of
// j writes output rows up to 2j + 3.
Plane Vertical(const Plane &s, bool progressive)
{
    Plane d{s.w, 2 * s.h, std::vector<int>((size_t)2 * s.w * s.h)};
    int h = s.h;
    for (int x = 0; x < s.w; x++) {
        auto put = [&](int row, int value) { d.v[(size_t)row * d.w + x] = value; };
        if (progressive) {
            for (int j = 0; j < h; j++) {
                auto t = [&](int k) { return s.at(x, std::clamp(j + k, 0, h - 1)); };
                put(2 * j, Round(3 * t(-3) - 16 * t(-2) + 67 * t(-1) + 227 * t(0) - 32 * t(1) + 7 * t(2)));
                put(2 * j + 1, Round(7 * t(-2) - 32 * t(-1) + 227 * t(0) + 67 * t(1) - 16 * t(2) + 3 * t(3)));
            }
            continue;
        }
        auto t = [&](int k) { return s.at(x, std::clamp(k, 0, h - 2)); };
        auto b = [&](int k) { return s.at(x, std::clamp(k, 1, h - 1)); };
        for (int j = 0; j < h; j += 2) {
            put(2 * j, Round(t(j - 6) - 7 * t(j - 4) + 30 * t(j - 2) + 248 * t(j) - 21 * t(j + 2) + 5 * t(j + 4)));
            put(2 * j + 2, Round(7 * t(j - 4) - 35 * t(j - 2) + 194 * t(j) + 110 * t(j + 2) - 24 * t(j + 4) + 4 * t(j + 6)));
            put(2 * j + 1, Round(4 * b(j - 5) - 24 * b(j - 3) + 110 * b(j - 1) + 194 * b(j + 1) - 35 * b(j + 3) + 7 * b(j + 5)));
            put(2 * j + 3, Round(5 * b(j - 3) - 21 * b(j - 1) + 248 * b(j + 1) + 30 * b(j + 3) - 7 * b(j + 5) + b(j + 7)));
        }
    }
    return d;
}

// Red, green, blue of every pixel of the picture (width x height).
std::vector<int> ReferenceRgb(const DecoderFrame &f, int width, int height)
{
    auto plane = [&](const unsigned char *p, int w, int h) {
        return Plane{w, h, std::vector<int>(p, p + (size_t)w * h)};
    };
    Plane y = plane(f.planes[0], f.codedWidth, f.codedHeight);
    Plane cb = plane(f.planes[1], f.chromaWidth, f.chromaHeight), cr = plane(f.planes[2], f.chromaWidth, f.chromaHeight);
    // Format 1 lacks both rows and columns, format 2 only columns, and format 3 nothing. The
    // vertical step goes first, and the order matters: each filter rounds and clamps to 0..255, so
    // swapping them would change some bytes.
    if (f.chromaFormat == 1) {
        cb = Vertical(cb, f.progressiveFrame);
        cr = Vertical(cr, f.progressiveFrame);
    }
    if (f.chromaFormat != 3) {
        cb = Horizontal(cb, f.mpeg2);
        cr = Horizontal(cr, f.mpeg2);
    }
    // Columns are the weights of Cr in red, Cb in blue, Cb in green and Cr in green. The row is
    // matrixCoefficients itself, so callers must keep it within 0 to 7.
    const int table[8][4] = {{117504, 138453, 13954, 34903}, {117504, 138453, 13954, 34903},
                             {104597, 132201, 25675, 53279}, {104597, 132201, 25675, 53279},
                             {104448, 132798, 24759, 53109}, {104597, 132201, 25675, 53279},
                             {104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559}};
    const int *m = table[f.matrixCoefficients];
    auto clip = [](int v) { return std::clamp(v, 0, 255); };
    std::vector<int> rgb;
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            // Done in int, because the chroma differences and the sums can be negative before
            // clipping.
            int yy = 76309 * (y.at(c, r) - 16), u = cb.at(c, r) - 128, v = cr.at(c, r) - 128;
            rgb.push_back(clip((yy + m[0] * v + 32768) >> 16));
            rgb.push_back(clip((yy - m[2] * u - m[3] * v + 32768) >> 16));
            rgb.push_back(clip((yy + m[1] * u + 32786) >> 16));
        }
    return rgb;
}

TEST_F(PixelOutput, RowsAreThePlainConversionOfRandomPlanes)
{
    struct Case {
        int width, height, chroma, mpeg2, progressive, matrix;
    };
    // Covers all three chroma formats, both filter modes and both frame kinds, with sizes that are
    // not multiples of 16, down to 1 x 1, where most of the coded planes is padding.
    const Case cases[] = {
        {16, 16, 1, 0, 1, 5},    {20, 18, 1, 1, 1, 1},    {33, 17, 1, 1, 0, 5},   {350, 200, 1, 1, 0, 2},
        {720, 576, 1, 1, 0, 5},  {1920, 1080, 1, 1, 1, 1}, {1920, 1080, 1, 1, 0, 1}, {35, 35, 2, 1, 1, 4},
        {176, 143, 2, 1, 0, 7},  {17, 31, 3, 1, 1, 5},    {64, 63, 3, 1, 0, 0},   {1, 1, 1, 0, 1, 5},
        {7, 5, 2, 0, 1, 6},      {352, 288, 1, 0, 1, 5},
    };
    // The fixed seed gives the same planes on every run, so a failing case can be repeated.
    std::mt19937 random(16);
    for (const Case &c : cases) {
        Geometry(c.width, c.height, c.chroma, c.mpeg2);
        // Each field needs whole macroblock rows, so the frame is rounded to 32: a height of 200
        // becomes 224, where Geometry gave 208.
        if (!c.progressive)
            frame.codedHeight = (c.height + 31) / 32 * 32;  // a field picture's rows are macroblocks too
        // Must follow the new coded height, and come before Flat, which sizes the chroma planes
        // from it.
        frame.chromaHeight = c.chroma == 1 ? frame.codedHeight / 2 : frame.codedHeight;
        frame.progressiveFrame = c.progressive;
        frame.matrixCoefficients = c.matrix;
        Flat(0, 0, 0);
        for (auto *p : {&luma, &chromaB, &chromaR})
            for (unsigned char &v : *p)
                v = (unsigned char)random();
        // A fresh log has keepPixels off, so it is switched on again for each case.
        hostLog = HostLog();
        hostLog.keepPixels = true;
        int cw = frame.codedWidth;
        if (c.progressive) {
            DecoderFrameOut(nullptr, frame, 0, cw, c.height, 9);
        } else {  // as the decoder hands out an interlaced frame
            // Top field first, from row 0, then the bottom field from one coded row down, both
            // skipping every other row.
            DecoderFrameOut(nullptr, frame, 0, 2 * cw, c.height / 2, 9);
            DecoderFrameOut(nullptr, frame, cw, 2 * cw, c.height / 2, 9);
        }
        std::vector<int> want = ReferenceRgb(frame, c.width, c.height);
        ASSERT_EQ(hostLog.rows.size(), (size_t)c.height) << c.width << "x" << c.height;
        // Rows may arrive in any order, but none twice; with the row count checked above, this
        // means each row of the picture came exactly once.
        std::vector<bool> seen((size_t)c.height);
        for (size_t k = 0; k < hostLog.rows.size(); k++) {
            const HostLog::Row &r = hostLog.rows[k];
            ASSERT_TRUE(r.row >= 0 && r.row < c.height && !seen[(size_t)r.row]) << r.row;
            seen[(size_t)r.row] = true;
            // A progressive row carries field 0; in an interlaced frame even rows carry 1 and odd
            // rows 2.
            EXPECT_EQ(r.field, c.progressive ? 0 : 1 + r.row % 2);
            // The kept pixels lie in order of arrival, so k finds them, while the reference is in
            // picture order and is found by the row number.
            auto got = hostLog.pixelValues.begin() + (ptrdiff_t)(k * c.width * 3);
            auto expected = want.begin() + (ptrdiff_t)r.row * c.width * 3;
            ASSERT_TRUE(std::equal(expected, expected + c.width * 3, got))
                << c.width << "x" << c.height << " chroma " << c.chroma << " mpeg2 " << c.mpeg2 << " progressive "
                << c.progressive << ": row " << r.row;
        }
    }
}

}  // namespace

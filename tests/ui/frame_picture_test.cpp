// The frame picture: what a load and a click show, pixel for pixel against
// zunt-cli frame, on the screen too (also run with two device pixels per
// pixel), and the bitmaps a run makes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis.h"
#include "common/limit_memory.h"
#include "common/temp_file.h"
#include "dialog_harness.h"
#include "ui/app/frame_sink_host.h"
#include "present/frame_sink.h"

using namespace ui_test;

namespace {

// What the window shows of the picture control, in device pixels.
QImage OnScreen(CMainDlg &dlg, QSize size)
{
    QWidget *window = WidgetOf(dlg.m_hWnd);
    QWidget *picture = WidgetOf(dlg.m_picture.m_hWnd);
    QImage grabbed = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPointF origin = QPointF(picture->mapTo(window, QPoint(0, 0))) * grabbed.devicePixelRatio();
    QPoint start((int)std::ceil(origin.x() - 1e-9), (int)std::ceil(origin.y() - 1e-9));
    return grabbed.copy(QRect(start, size).intersected(grabbed.rect()));
}

void ExpectShows(CMainDlg &dlg, const QImage &reference, const char *what)
{
    ASSERT_FALSE(reference.isNull()) << what;
    QImage bitmap = PictureImage(dlg).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(bitmap, reference) << what << ": bitmap";
    // The window may cut off the bottom rows, as it does at 1 device pixel
    // per pixel with the frame's top-left corner at (7, 115) dialog units.
    QImage screen = OnScreen(dlg, reference.size());
    EXPECT_GE(screen.height(), std::min(200, reference.height())) << what;
    EXPECT_EQ(screen, reference.copy(QRect(QPoint(0, 0), screen.size()))) << what << ": screen";
}

}  // namespace

TEST(FramePicture, LoadShowsFrameZeroAndAClickShowsItsLine)
{
    struct Case {
        const char *file;
        int scrollTo;  // first visible line before the click
        int line;      // visible line clicked
        const char *status;  // after the click (types as ffprobe lists them)
    };
    // 350 pixels wide: rows that are no multiple of 4 bytes. A DVD file cut
    // inside a GOP: frame 0 is the first I-frame after its first sequence header.
    for (const Case &c : {Case{"sample.mpg", 0, 5, "Frame 5 of 100, B, 0:00:00.05"},
                         Case{"m2_350x200.m2v", 0, 7, "Frame 7 of 25, B, 0:00:00.07"},
                         Case{"ps2_cutpack.mpg", 0, 4, "Frame 4 of 13, B, 0:00:00.04"},
                         Case{"sample.mpg", 20, 3, "Frame 23 of 100, P, 0:00:00.23"}}) {
        std::string file = std::string(c.file) == "sample.mpg" ? SamplePath() : FixturePath(c.file);
        zunt_test::TempDir tmp;
        Harness h;
        CMainDlg dlg;
        h.Run(dlg, [&] {
            dlg.LoadVideo(file.c_str());
            ExpectShows(dlg, CliFrame(file, 0, tmp.File("0.tga")), c.file);
            DragThumb(dlg, c.scrollTo);
            ASSERT_EQ(dlg.m_list.m_nFirst, c.scrollTo);
            QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, c.line));
            int frame = c.scrollTo + c.line;
            EXPECT_EQ(dlg.m_list.m_nSelected, frame);
            ExpectShows(dlg, CliFrame(file, frame, tmp.File("n.tga")), c.file);
            EXPECT_EQ(TextOf(dlg, IDC_STATUS), c.status);
        });
    }
}

TEST(FramePicture, RunFromTenToTwelveShowsOnlyTwelveWithOneBitmap)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
        int w = dlg.m_pInfo->width, hgt = dlg.m_pInfo->height;
        int created = CreatedBitmapCount(), live = LiveBitmapCount();
        HBITMAP before = dlg.m_picture.GetBitmap();
        g_pMainDlg->m_frameSink.Receive(kHostShowFrame, CallbackArg(12), nullptr);
        g_pMainDlg->m_frameSink.Receive(kHostRunStart, CallbackArg(10), nullptr);
        std::vector<unsigned char> bytes((size_t)w * 3);
        for (int frame = 10; frame <= 12; frame++) {
            for (int i = 0; i < w; i++) {
                bytes[3 * i] = (unsigned char)(frame + 100);
                bytes[3 * i + 1] = (unsigned char)frame;
                bytes[3 * i + 2] = (unsigned char)(frame * 10);
            }
            for (int row = 0; row < hgt; row++) {
                HostRow r{frame, row, 0, bytes.data()};
                g_pMainDlg->m_frameSink.Receive(kHostRow, reinterpret_cast<char *>(&r), nullptr);
            }
        }
        EXPECT_EQ(CreatedBitmapCount(), created + 1);
        EXPECT_EQ(LiveBitmapCount(), live);  // the one shown before was deleted
        EXPECT_NE(dlg.m_picture.GetBitmap(), before);
        QImage shown = PictureImage(dlg);
        EXPECT_EQ(shown.pixel(0, 0), qRgb(120, 12, 112));
        EXPECT_EQ(shown.pixel(w - 1, hgt - 1), qRgb(120, 12, 112));
        // The control takes the bitmap's size, one pixel per device pixel.
        QSizeF covered = QSizeF(WidgetOf(dlg.m_picture.m_hWnd)->size()) * WidgetOf(dlg.m_hWnd)->devicePixelRatioF();
        EXPECT_GE(covered.width(), w);
        EXPECT_GE(covered.height(), hgt);
        EXPECT_LT(covered.width(), w + 4);
        EXPECT_LT(covered.height(), hgt + 4);
    });
}

TEST(FramePicture, MakeFrameBitmapReadsPackedRowsOfAnyWidth)
{
    // 3 x 2 pixels: 9 bytes a row, where a bitmap row has 12.
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    BITMAPINFOHEADER header{40, 3, -2, 1, 24, BI_RGB, 0, 1000, 1000, 0, 0};
    HBITMAP bitmap = MakeFrameBitmap(&header, pixels);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->image.pixel(2, 0), qRgb(9, 8, 7));
    EXPECT_EQ(bitmap->image.pixel(0, 1), qRgb(12, 11, 10));
    EXPECT_EQ(bitmap->image.pixel(2, 1), qRgb(18, 17, 16));
    DeleteObject(bitmap);
    EXPECT_EQ(MakeFrameBitmap(nullptr, pixels), nullptr);
}

// In a child whose address space ends 256 MB above what it uses now, a
// 20000 x 20000 picture (1.6 GB as an image) cannot be had.
void MakeBitmapWithLittleMemory()
{
    zunt_test::LimitMemory(256u << 20);
    BITMAPINFOHEADER header{40, 20000, -20000, 1, 24, BI_RGB, 0, 1000, 1000, 0, 0};
    exit(MakeFrameBitmap(&header, nullptr) == nullptr ? 0 : 3);
}

TEST(FramePicture, APictureTooLargeForTheMemoryGivesNoBitmap)
{
    EXPECT_EXIT(MakeBitmapWithLittleMemory(), testing::ExitedWithCode(0), "");
}

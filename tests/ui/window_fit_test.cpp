// The window's size and layout: the template's layout at its own size, the
// window grown after a load until the whole frame shows at 1:1 (within the
// screen's work area), a frame larger than that scrolled with the bars and
// by dragging, and the list taking the height the frame does not need.
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "common/run_command.h"
#include "common/temp_file.h"
#include "dialog_harness.h"
#include "ui/platform/child_window.h"
#include "ui/platform/platform_font.h"
#include "ui/platform/resources.h"

using namespace ui_test;

namespace {

// Where the template puts control id, in pixels of its font.
QRect TemplateRect(int id)
{
    const DialogResource &r = *FindDialogResource(IDD_MAIN);
    for (int i = 0; i < r.itemCount; i++)
        if (r.items[i].id == id)
            return DialogUnitsToPixels(DialogFont(r), r.items[i].x, r.items[i].y, r.items[i].cx, r.items[i].cy);
    return QRect();
}

QSize TemplateClient()
{
    const DialogResource &r = *FindDialogResource(IDD_MAIN);
    return DialogUnitsToPixels(DialogFont(r), 0, 0, r.cx, r.cy).size();
}

QWidget *View(CMainDlg &dlg) { return WidgetOf(dlg.m_view.m_hWnd); }
QWidget *Picture(CMainDlg &dlg) { return WidgetOf(dlg.m_picture.m_hWnd); }

// The picture's top-left corner in the dialog's coordinates.
QPoint PictureAt(CMainDlg &dlg) { return Picture(dlg)->mapTo(WidgetOf(dlg.m_hWnd), QPoint(0, 0)); }

// What the window shows of the frame: the view's area of a screenshot,
// with the frame's pixel at the view's corner.
QImage ViewImage(CMainDlg &dlg)
{
    QWidget *w = WidgetOf(dlg.m_hWnd);
    QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect view(View(dlg)->mapTo(w, QPoint(0, 0)), View(dlg)->size());
    QSize client = dlg.m_view.m_hWnd->ClientSize();
    return shot.copy(QRect(view.topLeft(), client));
}

std::vector<QScrollBar *> VisibleBars(CMainDlg &dlg)
{
    std::vector<QScrollBar *> bars;
    for (QScrollBar *b : View(dlg)->findChildren<QScrollBar *>())
        if (b->isVisible())
            bars.push_back(b);
    return bars;
}

// Every visible bar is on top where it stands: nothing paints over it.
void ExpectBarsOnTop(CMainDlg &dlg, const char *when)
{
    for (QScrollBar *b : VisibleBars(dlg)) {
        QPoint centre = b->geometry().center();
        EXPECT_EQ(View(dlg)->childAt(centre), b) << when;
    }
}

QScrollBar *BarOf(CMainDlg &dlg, Qt::Orientation o)
{
    for (QScrollBar *b : View(dlg)->findChildren<QScrollBar *>())
        if (b->orientation() == o)
            return b;
    return nullptr;
}

}  // namespace

TEST(WindowFit, TemplateLayoutAtTheTemplatesSize)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        // 176 x 144 fits the template's picture area: nothing moves.
        for (bool loaded : {false, true}) {
            if (loaded)
                dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
            EXPECT_EQ(WidgetOf(dlg.m_hWnd)->size(), TemplateClient()) << loaded;
            for (int id : {IDOK, IDC_SCROLLBAR, IDC_LOAD, IDC_INFO, IDC_LIST, IDC_DEMUX, IDC_STATUS})
                EXPECT_EQ(Control(dlg, id)->geometry(), TemplateRect(id)) << id << " loaded " << loaded;
            EXPECT_EQ(PictureAt(dlg), TemplateRect(IDC_PICTURE).topLeft()) << loaded;
            EXPECT_TRUE(VisibleBars(dlg).empty());
            EXPECT_EQ(dlg.m_list.VisibleLines(), 11);
        }
    });
}

TEST(WindowFit, GrowsAfterALoadUntilTheWholeFrameShows)
{
    zunt_test::TempDir tmp;
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());  // 352 x 288: 10 rows more than the template has room for
        QImage frame = CliFrame(SamplePath(), 0, tmp.File("0.tga"));
        QSize client = WidgetOf(dlg.m_hWnd)->size();
        QPoint at = PictureAt(dlg);
        EXPECT_EQ(at, TemplateRect(IDC_PICTURE).topLeft());
        // With the left margin below the frame too.
        EXPECT_EQ(client, QSize(TemplateClient().width(), at.y() + 288 + at.x()));
        EXPECT_TRUE(VisibleBars(dlg).empty());
        EXPECT_EQ(ViewImage(dlg).copy(0, 0, 352, 288), frame);
        EXPECT_EQ(dlg.m_list.VisibleLines(), 11);
        // A smaller frame next fits the window to it again, down to the
        // template's size and never below it, with the grip either.
        dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
        EXPECT_EQ(WidgetOf(dlg.m_hWnd)->size(), TemplateClient());
        WidgetOf(dlg.m_hWnd)->resize(50, 43);
        EXPECT_EQ(WidgetOf(dlg.m_hWnd)->size(), TemplateClient());
        for (int id : {IDOK, IDC_LOAD, IDC_INFO, IDC_DEMUX, IDC_STATUS})
            EXPECT_EQ(Control(dlg, id)->geometry(), TemplateRect(id)) << id;
    });
}

TEST(WindowFit, AFrameLargerThanTheScreenScrollsAndDrags)
{
    zunt_test::TempDir tmp;
    Harness h;
    CMainDlg dlg;
    // A broadcast HD frame, larger than the offscreen screen both ways.
    std::string file = tmp.File("hd.m2v");
    ASSERT_EQ(zunt_test::RunCommand("ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                                    "-frames:v 2 -c:v mpeg2video -q:v 20 -flags +ilme+ildct -top 1 -y " +
                                    zunt_test::Quote(file)).status, 0);
    const int W = 1920, H = 1080;
    h.Run(dlg, [&] {
        QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_LT(work.height(), H);
        ASSERT_LT(work.width(), W);
        dlg.LoadVideo(file.c_str());
        QImage frame = CliFrame(file, 0, tmp.File("0.tga"));
        ASSERT_EQ(frame.size(), QSize(W, H));
        QWidget *w = WidgetOf(dlg.m_hWnd);
        EXPECT_TRUE(work.contains(w->frameGeometry()));
        EXPECT_EQ(w->frameGeometry().size(), work.size()) << "as large as the work area allows";
        EXPECT_EQ(VisibleBars(dlg).size(), 2u);
        ExpectBarsOnTop(dlg, "after the load");
        QScrollBar *horz = BarOf(dlg, Qt::Horizontal), *vert = BarOf(dlg, Qt::Vertical);
        QSize client = dlg.m_view.m_hWnd->ClientSize();
        int cw = client.width(), ch = client.height();
        // The top-left corner, then the bottom-right one after both bars' ends.
        EXPECT_EQ(ViewImage(dlg), frame.copy(0, 0, cw, ch));
        horz->triggerAction(QAbstractSlider::SliderToMaximum);
        vert->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(dlg.m_view.Position(), CPoint(W - cw, H - ch));
        EXPECT_EQ(ViewImage(dlg), frame.copy(W - cw, H - ch, cw, ch));
        // Dragging the picture by (30, 40) shows what lay up and left of it.
        QPoint from = Picture(dlg)->mapFromGlobal(View(dlg)->mapToGlobal(QPoint(100, 100)));
        QPoint to = from + QPoint(30, 40);
        QTest::mousePress(Picture(dlg), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(Picture(dlg)->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Picture(dlg), &move);
        QTest::mouseRelease(Picture(dlg), Qt::LeftButton, {}, Picture(dlg)->mapFromGlobal(View(dlg)->mapToGlobal(QPoint(130, 140))));
        EXPECT_EQ(dlg.m_view.Position(), CPoint(W - cw - 30, H - ch - 40));
        EXPECT_EQ(horz->value(), W - cw - 30);
        EXPECT_EQ(vert->value(), H - ch - 40);
        EXPECT_EQ(ViewImage(dlg), frame.copy(W - cw - 30, H - ch - 40, cw, ch));
        ExpectBarsOnTop(dlg, "after a drag");
        // The thumb dragged to the top; the wheel over the picture scrolls
        // it by the platform's lines per notch (16 pixels a line).
        vert->setSliderDown(true);
        vert->setSliderPosition(0);
        vert->setSliderDown(false);
        EXPECT_EQ(dlg.m_view.Position(), CPoint(W - cw - 30, 0));
        QPoint over = View(dlg)->mapTo(w, QPoint(200, 200));
        QWheelEvent wheel(over, w->mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        EXPECT_EQ(dlg.m_view.Position(), CPoint(W - cw - 30, 2 * QApplication::wheelScrollLines() * 16));
        QWheelEvent back(over, w->mapToGlobal(over), QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &back);
        EXPECT_EQ(dlg.m_view.Position(), CPoint(W - cw - 30, 0));
        // With Shift the wheel scrolls sideways: down moves right, up left.
        QWheelEvent right(over, w->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &right);
        int step = QApplication::wheelScrollLines() * 16;
        EXPECT_EQ(dlg.m_view.Position(), CPoint(std::min(W - cw, W - cw - 30 + step), 0));
        QWheelEvent left(over, w->mapToGlobal(over), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ShiftModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &left);
        EXPECT_EQ(dlg.m_view.Position(), CPoint(std::max(0, std::min(W - cw, W - cw - 30 + step) - 2 * step), 0));
        horz->triggerAction(QAbstractSlider::SliderToMaximum);
        horz->setSliderDown(true);
        horz->setSliderPosition(W - cw - 30);
        horz->setSliderDown(false);
        ASSERT_EQ(dlg.m_view.Position(), CPoint(W - cw - 30, 0));
        EXPECT_EQ(VisibleBars(dlg).size(), 2u);
        ExpectBarsOnTop(dlg, "after the wheel");
        // Another frame of the same size keeps the place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(dlg.m_list.m_nSelected, 1);
        EXPECT_EQ(dlg.m_view.Position(), CPoint(W - cw - 30, 0));
        EXPECT_EQ(ViewImage(dlg), CliFrame(file, 1, tmp.File("1.tga")).copy(W - cw - 30, 0, cw, ch));
    });
}

TEST(WindowFit, TheListTakesTheHeightTheFrameDoesNotNeed)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        QWidget *w = WidgetOf(dlg.m_hWnd);
        QPoint picture = PictureAt(dlg);
        int listHeight = Control(dlg, IDC_LIST)->height();
        w->resize(w->width() + 50, w->height() + 120);
        // Ten lines more; the frame moves down with the status line.
        EXPECT_EQ(Control(dlg, IDC_LIST)->height(), listHeight + 120);
        EXPECT_EQ(dlg.m_list.VisibleLines(), 21);
        EXPECT_EQ(PictureAt(dlg), picture + QPoint(0, 120));
        // The status line widens with the window; the buttons keep to its right edge.
        EXPECT_EQ(Control(dlg, IDC_STATUS)->geometry(), TemplateRect(IDC_STATUS).translated(0, 120).adjusted(0, 0, 50, 0));
        for (int id : {IDOK, IDC_LOAD, IDC_INFO, IDC_DEMUX})
            EXPECT_EQ(Control(dlg, id)->geometry(), TemplateRect(id).translated(50, 0)) << id;
        int min = 0, max = 0;
        static_cast<CScrollBar *>(dlg.GetDlgItem(IDC_SCROLLBAR))->GetScrollRange(&min, &max);
        EXPECT_EQ(max, 100 - 21);
        // A page is what the list shows now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_EQ(dlg.m_list.m_nSelected, 21);
        EXPECT_EQ(dlg.m_list.m_nFirst, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        EXPECT_EQ(dlg.m_list.m_nFirst, 100 - 21);
        // Back to the fitted size: the template's layout again.
        w->resize(w->width() - 50, w->height() - 120);
        for (int id : {IDC_LIST, IDC_STATUS, IDOK, IDC_LOAD, IDC_INFO, IDC_DEMUX})
            EXPECT_EQ(Control(dlg, id)->geometry(), TemplateRect(id)) << id;
        EXPECT_EQ(dlg.m_list.m_nFirst, 79);
    });
}

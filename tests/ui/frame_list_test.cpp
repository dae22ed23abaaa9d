// The frame list: scrolling by line, page, thumb and wheel with the
// clamping rules, the selected line in red, clicks outside the lines.
#include <QWheelEvent>

#include "dialog_harness.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "present/frame_sink.h"

using namespace ui_test;
using namespace zunt_test;

namespace {

ScrollBarWidget *Bar(CMainDlg &dlg) { return dynamic_cast<ScrollBarWidget *>(Control(dlg, IDC_SCROLLBAR)); }

// Rows of the list's lines that hold red pixels, as visible line numbers.
std::vector<int> RedLines(CMainDlg &dlg)
{
    QImage image = WidgetOf(dlg.m_list.m_hWnd)->grab().toImage();
    qreal dpr = image.devicePixelRatio();
    std::vector<int> lines;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.green() < 80 && c.blue() < 80) {
                int line = (int)((y / dpr - 1) / 12);
                if (lines.empty() || lines.back() != line)
                    lines.push_back(line);
                break;
            }
        }
    return lines;
}

void Wheel(CMainDlg &dlg, QPoint at, int delta)
{
    QWidget *w = WidgetOf(dlg.m_hWnd);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(FrameList, ScrollsByLinePageAndThumbWithinTheRange)
{
    struct Case {
        int start;
        QAbstractSlider::SliderAction action;
        int first;
    };
    using A = QAbstractSlider;
    const Case cases[] = {
        {0, A::SliderSingleStepSub, 0},  {0, A::SliderSingleStepAdd, 1}, {3, A::SliderPageStepSub, 3},
        {7, A::SliderPageStepSub, 2},    {0, A::SliderPageStepAdd, 5},   {89, A::SliderSingleStepAdd, 89},
        {87, A::SliderPageStepAdd, 89},  {40, A::SliderToMinimum, 40},
    };
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());  // 100 lines: range 0..89
        int min = 0, max = 0;
        static_cast<CScrollBar *>(dlg.GetDlgItem(IDC_SCROLLBAR))->GetScrollRange(&min, &max);
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 89);
        for (const Case &c : cases) {
            DragThumb(dlg, c.start);
            ASSERT_EQ(dlg.m_list.m_nFirst, c.start);
            Bar(dlg)->triggerAction(c.action);
            EXPECT_EQ(dlg.m_list.m_nFirst, c.first) << "from " << c.start << " action " << c.action;
            EXPECT_EQ(Bar(dlg)->value(), c.first);
        }
        // The thumb dragged past the end stops at the range's end.
        DragThumb(dlg, 95);
        EXPECT_EQ(dlg.m_list.m_nFirst, 89);
    });
}

TEST(FrameList, FewerThanElevenLinesStayAtTheTop)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        for (int count : {11, 5}) {
            dlg.m_list.SetLineCount(count);
            for (auto action : {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepAdd}) {
                Bar(dlg)->triggerAction(action);
                EXPECT_EQ(dlg.m_list.m_nFirst, 0) << count;
            }
            DragThumb(dlg, 3);
            EXPECT_EQ(dlg.m_list.m_nFirst, 0) << count;
        }
    });
}

TEST(FrameList, NewDataSourceResetsTheBar)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        DragThumb(dlg, 30);
        dlg.LoadVideo(SamplePath().c_str());
        EXPECT_EQ(dlg.m_list.m_nFirst, 0);
        EXPECT_EQ(Bar(dlg)->value(), 0);
        Bar(dlg)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(dlg.m_list.m_nFirst, 1);
    });
}

// The platform's lines per notch (Qt's setting, as the desktop sets it).
TEST(FrameList, WheelOverTheListScrollsByTheLinesPerNotch)
{
    int saved = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(4);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        QPoint list = ListLinePoint(dlg, 3);
        Wheel(dlg, list, -240);
        EXPECT_EQ(dlg.m_list.m_nFirst, 8);
        Wheel(dlg, Control(dlg, IDC_SCROLLBAR)->geometry().center(), 120);
        EXPECT_EQ(dlg.m_list.m_nFirst, 4);
        // Half notches add up.
        Wheel(dlg, list, -60);
        EXPECT_EQ(dlg.m_list.m_nFirst, 4);
        Wheel(dlg, list, -60);
        EXPECT_EQ(dlg.m_list.m_nFirst, 8);
        Wheel(dlg, Control(dlg, IDC_LOAD)->geometry().center(), -120);
        EXPECT_EQ(dlg.m_list.m_nFirst, 8);
        // Up past the top stops there.
        Wheel(dlg, list, 360);
        EXPECT_EQ(dlg.m_list.m_nFirst, 0);
    });
    QApplication::setWheelScrollLines(saved);
}

// More pictures than 16 bits can number: the thumb's whole position counts
// (the scroll message holds only its low 16 bits).
TEST(FrameList, ThumbReachesLinesPast65535)
{
    zunt_test::TempDir tmp;
    Bytes stream = Cat({SequenceHeader(16, 16), Gop()});
    const int pictures = 70000;
    for (int i = 0; i < pictures; i++)
        Append(stream, Picture(i % 12 ? 2 : 1));
    std::string file = tmp.Write("long.m1v", stream);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(file.c_str());
        ASSERT_EQ(dlg.m_list.m_nCount, pictures);
        for (int to : {65535, 65536, 66000, 69989}) {
            DragThumb(dlg, to);
            EXPECT_EQ(dlg.m_list.m_nFirst, to);
        }
        // While the thumb is dragged the list follows it.
        Bar(dlg)->setSliderDown(true);
        Bar(dlg)->setSliderPosition(68000);
        EXPECT_EQ(dlg.m_list.m_nFirst, 68000);
        Bar(dlg)->setSliderDown(false);
        // Past the end it stops at the range's end, which the last line
        // fills.
        DragThumb(dlg, pictures);
        EXPECT_EQ(dlg.m_list.m_nFirst, pictures - 11);
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 10));
        EXPECT_EQ(dlg.m_list.m_nSelected, pictures - 1);
        EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), pictures - 1);
    });
}

TEST(FrameList, SelectedLineIsRedWhileVisible)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        EXPECT_EQ(RedLines(dlg), std::vector<int>{0});
        Bar(dlg)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_TRUE(RedLines(dlg).empty());
        Bar(dlg)->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(RedLines(dlg), std::vector<int>{0});
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 2));
        EXPECT_EQ(RedLines(dlg), std::vector<int>{2});
        EXPECT_EQ(dlg.m_list.m_nSelected, 2);
    });
}

TEST(FrameList, ClicksOnTheFirstPixelsAndBelowTheLastLine)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        QPoint top = WidgetOf(dlg.m_list.m_hWnd)->geometry().topLeft();
        DragThumb(dlg, 89);  // lines 89 to 99 visible
        // y 0 and 1 belong to the first visible line.
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, top + QPoint(30, 0));
        EXPECT_EQ(dlg.m_list.m_nSelected, 89);
        EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), 89);
        // The strip below line 99 holds no line: nothing is chosen.
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, top + QPoint(30, 2 + 12 * 11 + 2));
        EXPECT_EQ(dlg.m_list.m_nSelected, 89);
        EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), 89);
    });
}

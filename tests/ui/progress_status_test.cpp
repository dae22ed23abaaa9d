// Long operations in the window: the status line's percentage while the
// window keeps handling its messages, and Esc (or Exit) stopping a load, a
// split or a frame's calculation.
#include <QRegularExpression>
#include <filesystem>

#include "analysis/analysis.h"
#include "common/temp_file.h"
#include "dialog_harness.h"
#include "present/frame_sink.h"

using namespace ui_test;
namespace fs = std::filesystem;

namespace {

// A clip followed by 64 GB of holes: its load takes far longer than a test.
std::string EndlessLoad(const zunt_test::TempDir &tmp)
{
    std::string path = tmp.File("endless.m1v");
    fs::copy_file(FixturePath("m1_closed.m1v"), path);
    fs::resize_file(path, (uintmax_t)64 << 30);
    return path;
}

// Runs what after ms milliseconds, from within whatever loop runs then.
void After(int ms, std::function<void()> what) { QTimer::singleShot(ms, what); }

}  // namespace

TEST(ProgressStatus, LoadShowsItsPercentageAndEscOrExitStopsIt)
{
    zunt_test::TempDir tmp;
    std::string endless = EndlessLoad(tmp);
    for (bool exitButton : {false, true}) {
        Harness h;
        CMainDlg dlg;
        std::string during;
        bool open = false, ended = false;
        h.Run(dlg, [&] {
            dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
            // Looked at and stopped from inside the load.
            After(1500, [&] {
                during = TextOf(dlg, IDC_STATUS).toStdString();
                if (exitButton)
                    QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
                else
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
            EXPECT_EQ(dlg.LoadVideo(endless.c_str()), -1);
            open = WidgetOf(dlg.m_hWnd)->isVisible();
            // No file is loaded, nothing of the one before is shown.
            EXPECT_EQ(dlg.m_pInfo, nullptr);
            EXPECT_EQ(dlg.m_list.m_nCount, 0);
            EXPECT_EQ(dlg.m_picture.GetBitmap(), nullptr);
            EXPECT_EQ(WidgetOf(dlg.m_hWnd)->windowTitle(), "ZUNT V0.9");
            EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Loading cancelled");
            // Exit during the load ends the program once the load is over.
            QTest::qWait(50);
            ended = static_cast<DialogWidget *>(WidgetOf(dlg.m_hWnd))->Ended();
            if (!exitButton) {
                // The window goes on as after start-up.
                EXPECT_EQ(dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str()), 0);
                EXPECT_EQ(dlg.m_list.m_nCount, 50);
            }
        });
        EXPECT_TRUE(QRegularExpression("^Loading video \\.\\.\\. \\d{1,3} %$")
                        .match(QString::fromStdString(during))
                        .hasMatch())
            << during;
        EXPECT_TRUE(open);
        EXPECT_EQ(ended, exitButton);
        // A stop is no error.
        for (const Shown &box : h.Of(ModalRecord::MessageBox))
            EXPECT_EQ(box.record.caption, "Warning");
    }
}

TEST(ProgressStatus, EscStopsASplitAndAFrameCalculation)
{
    zunt_test::TempDir tmp;
    std::string clip = tmp.File("clip.mpg");
    fs::copy_file(SamplePath(), clip);
    // Outputs of an earlier split stay as they were.
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    tmp.Write("clip.m1v", kept);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        ASSERT_EQ(dlg.LoadVideo(clip.c_str()), 0);
        QImage frame0 = PictureImage(dlg);
        std::string status0 = TextOf(dlg, IDC_STATUS).toStdString();
        size_t boxes = h.Of(ModalRecord::MessageBox).size();

        // Esc waiting when the split starts (the earlier output may be
        // replaced): it stops at its first report.
        h.yesNoAnswers = {IDYES};
        After(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        QTest::mouseClick(Control(dlg, IDC_DEMUX), Qt::LeftButton);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Demultiplexing cancelled");
        EXPECT_EQ(zunt_test::ReadAll(tmp.File("clip.m1v")), kept);
        EXPECT_FALSE(fs::exists(tmp.File("clip.mp3")));

        // The same for a frame: frame 0 stays, with its line and status.
        After(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 9));
        EXPECT_EQ(dlg.m_list.m_nSelected, 0);
        EXPECT_EQ(PictureImage(dlg), frame0);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS).toStdString(), status0);
        EXPECT_EQ(h.Of(ModalRecord::MessageBox).size(), boxes);
        // Stopped after the list scrolled to the line asked for: it scrolls
        // back to the line of the frame shown.
        After(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        QTest::keyClick(WidgetOf(dlg.m_list.m_hWnd), Qt::Key_End);
        EXPECT_EQ(dlg.m_list.m_nSelected, 0);
        EXPECT_EQ(dlg.m_list.m_nFirst, 0);
        EXPECT_EQ(PictureImage(dlg), frame0);
        EXPECT_TRUE(WidgetOf(dlg.m_hWnd)->isVisible());
    });
}

TEST(ProgressStatus, StatusLineIsPaintedAsSoonAsItsTextIsSet)
{
    // Counts the status line's paints, without a pass through the loop.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        Control(dlg, IDC_STATUS)->installEventFilter(&paints);
        dlg.SetStatus("Loading video ...");
        EXPECT_EQ(paints.count, 1);
        Control(dlg, IDC_STATUS)->removeEventFilter(&paints);
    });
}

// Stepping through the frames from the keyboard: the arrows, the page keys,
// Home and End in the list (which has the focus after a load), the "Go to
// frame" box on Ctrl+G from any control; Enter and Esc, which never close
// the program; Exit, Alt+F4, the close box and Ctrl+Q, which do; Ctrl+O,
// Ctrl+S and Ctrl+C from any control.
#include <QClipboard>

#include "common/temp_file.h"
#include "dialog_harness.h"
#include "ui/app/goto_dlg.h"
#include "ui/platform/dialog_widget.h"
#include "present/frame_sink.h"

using namespace ui_test;

namespace {

void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Where the keyboard's keys go: the focus window.
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

}  // namespace

TEST(Keyboard, KeysMoveTheSelectionAndShowItsFrame)
{
    struct Case {
        Qt::Key key;
        int selected;  // afterwards
        int first;     // first visible line afterwards
    };
    // The sample: 100 lines, 11 of them visible.
    const Case steps[] = {
        {Qt::Key_Up, 0, 0},       {Qt::Key_Down, 1, 0},      {Qt::Key_Down, 2, 0},
        {Qt::Key_PageDown, 13, 3}, {Qt::Key_PageUp, 2, 2},   {Qt::Key_End, 99, 89},
        {Qt::Key_Down, 99, 89},   {Qt::Key_PageUp, 88, 88},  {Qt::Key_Home, 0, 0},
        {Qt::Key_PageUp, 0, 0},
    };
    zunt_test::TempDir tmp;
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        ASSERT_EQ(QApplication::focusWidget(), WidgetOf(dlg.m_list.m_hWnd)) << "the list has the focus after a load";
        for (const Case &c : steps) {
            Press(c.key);
            EXPECT_EQ(dlg.m_list.m_nSelected, c.selected) << c.key;
            EXPECT_EQ(dlg.m_list.m_nFirst, c.first) << c.key;
            EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), c.selected) << c.key;
        }
        // The frame a key chose is what the picture shows.
        Press(Qt::Key_End);
        EXPECT_EQ(PictureImage(dlg).convertToFormat(QImage::Format_RGB32),
                  CliFrame(SamplePath(), 99, tmp.File("99.tga")));
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Frame 99 of 100, P, 0:00:03.24");
        // Scrolled away, the next key brings the selection back into view.
        DragThumb(dlg, 0);
        Press(Qt::Key_Up);
        EXPECT_EQ(dlg.m_list.m_nSelected, 98);
        EXPECT_EQ(dlg.m_list.m_nFirst, 88);
        EXPECT_EQ(PictureImage(dlg).convertToFormat(QImage::Format_RGB32),
                  CliFrame(SamplePath(), 98, tmp.File("98.tga")));
    });
}

// A stray Enter or Esc (one that closed a box a moment ago) must not lose
// the user's place: from no control do they close the window. Enter still
// presses a focused button other than Exit.
TEST(Keyboard, EnterAndEscNeverCloseTheWindow)
{
    zunt_test::TempDir tmp;
    std::string clip = tmp.Write("clip.mpg", zunt_test::ReadAll(SamplePath()));  // Enter on Demux splits it
    Harness h;
    h.fileAnswers = {"", ""};
    CMainDlg dlg;
    bool open = true;
    int result = h.Run(dlg, [&] {
        Activate(dlg);
        for (int focus : {IDOK, IDC_INFO, IDC_DEMUX, IDC_LIST, IDC_LOAD}) {
            dlg.LoadVideo(clip.c_str());
            Control(dlg, focus)->setFocus();
            // To the control itself: a box that Enter opened may leave no focus.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(Control(dlg, focus), key);
            open = open && !static_cast<DialogWidget *>(dlg.m_hWnd)->Ended();
            EXPECT_TRUE(open) << "focus on " << focus;
        }
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(result, IDCANCEL);  // the harness's close box
    // Enter on Load opened the file dialog (Return, then the keypad's Enter);
    // on Info the sheet.
    EXPECT_EQ(h.Of(ModalRecord::FileDialog).size(), 2u);
    EXPECT_FALSE(h.Of(ModalRecord::Dialog).empty());
}

TEST(Keyboard, ExitAltF4TheCloseBoxAndCtrlQClose)
{
    enum Way { exitButton, altF4, closeBox, ctrlQ };
    for (Way way : {exitButton, altF4, closeBox, ctrlQ}) {
        Harness h;
        CMainDlg dlg;
        QTimer::singleShot(0, [&] {
            Activate(dlg);
            dlg.LoadVideo(SamplePath().c_str());
            switch (way) {
            case exitButton: QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton); break;
            case altF4: Press(Qt::Key_F4, Qt::AltModifier); break;
            case closeBox: CloseBox(dlg); break;
            case ctrlQ: Press(Qt::Key_Q, Qt::ControlModifier); break;
            }
            // Nothing else ends it here: a way that fails ends the loop with 42.
            if (dlg.m_hWnd && !static_cast<DialogWidget *>(dlg.m_hWnd)->Ended())
                dlg.EndDialog(42);
        });
        EXPECT_NE(dlg.DoModal(), 42) << way;
    }
}

TEST(Keyboard, CtrlOOpensCtrlSSavesCtrlCCopiesFromAnyControl)
{
    zunt_test::TempDir tmp;
    std::string clip = tmp.Write("my clip.m1v", zunt_test::ReadAll(FixturePath("m1_closed.m1v")));
    Harness h;
    h.fileAnswers = {clip, tmp.File("saved")};
    CMainDlg dlg;
    QImage copied;
    h.Run(dlg, [&] {
        Control(dlg, IDC_INFO)->setFocus();
        Press(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(dlg.m_list.m_nCount, 50);
        Press(Qt::Key_End);
        Control(dlg, IDC_DEMUX)->setFocus();
        Press(Qt::Key_S, Qt::ControlModifier);
        QApplication::clipboard()->clear();
        Press(Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->image();
    });
    std::vector<Shown> files = h.Of(ModalRecord::FileDialog);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].record.open);
    EXPECT_FALSE(files[1].record.open);
    // The source's folder and name, the frame shown, PNG first.
    EXPECT_EQ(files[1].record.initialDir, tmp.path());
    EXPECT_EQ(files[1].record.fileName, tmp.File("my clip_00049.png"));
    EXPECT_EQ(files[1].record.defaultExtension, "png");
    EXPECT_EQ(files[1].record.filter, "PNG Files (*.png)|*.png|TGA Files (*.tga)|*.tga|All Files (*)|*||");
    QImage frame = CliFrame(clip, 49, tmp.File("49.tga"));
    // A name typed without an extension gets the chosen filter's: PNG.
    EXPECT_EQ(QImage(QString::fromStdString(tmp.File("saved.png"))).convertToFormat(QImage::Format_RGB32), frame);
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), frame);
}

TEST(Keyboard, GoToFrameTakesANumberOrATimeAsTheLabelsWriteIt)
{
    struct Case {
        const char *typed;
        int selected;  // -1: the box says what it takes and stays open
    };
    const Case cases[] = {
        {"42", 42}, {"0:03:24", 99}, {"0:01:05", 30}, {" 7", 7}, {"100", -1}, {"0:04:00", -1}, {"x", -1}, {"", -1},
    };
    for (const Case &c : cases) {
        Harness h;
        bool asked = false;
        h.onDialog = [&](ModalRecord &r) {
            EXPECT_EQ(r.templateId, IDD_GOTO);
            EXPECT_EQ(r.caption, "Go to frame");
            asked = true;
            // The user types and presses OK; a refused text leaves the box
            // open, and it is cancelled.
            r.window->SetDlgItemText(IDC_GOTO_TEXT, c.typed);
            r.window->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return static_cast<DialogWidget *>(r.window->m_hWnd)->Ended() ? IDOK : IDCANCEL;
        };
        CMainDlg dlg;
        h.Run(dlg, [&] {
            dlg.LoadVideo(SamplePath().c_str());
            Press(Qt::Key_G);  // without Ctrl: nothing
            EXPECT_FALSE(asked);
            Press(Qt::Key_G, Qt::ControlModifier);
            EXPECT_TRUE(asked);
            EXPECT_EQ(dlg.m_list.m_nSelected, c.selected < 0 ? 0 : c.selected) << c.typed;
            EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), c.selected < 0 ? 0 : c.selected) << c.typed;
            int first = dlg.m_list.m_nFirst;
            EXPECT_TRUE(dlg.m_list.m_nSelected >= first && dlg.m_list.m_nSelected < first + 11) << c.typed;
        });
        std::vector<Shown> boxes = h.Of(ModalRecord::MessageBox);
        size_t refusals = 0;
        for (const Shown &b : boxes)
            refusals += b.record.caption == "Go to frame";
        EXPECT_EQ(refusals, c.selected < 0 ? 1u : 0u) << c.typed;
    }
}

TEST(Keyboard, CtrlGAsksWhicheverControlHasTheFocus)
{
    Harness h;
    int asked = 0;
    h.onDialog = [&](ModalRecord &r) {
        asked += r.templateId == IDD_GOTO;
        return IDCANCEL;
    };
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        for (int id : {IDC_LOAD, IDC_INFO, IDC_DEMUX, IDOK, IDC_LIST}) {
            int before = asked;
            Control(dlg, id)->setFocus();
            Press(Qt::Key_G, Qt::ControlModifier);
            EXPECT_EQ(asked, before + 1) << id;
        }
        // Ctrl+G is the window's: the button with the focus never saw it.
        EXPECT_FALSE(static_cast<DialogWidget *>(dlg.m_hWnd)->Ended());
    });
}

TEST(Keyboard, TabReachesTheListWhichShowsTheFocusAndAClickOnTheFrameGivesItBack)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        QWidget *list = WidgetOf(dlg.m_list.m_hWnd);
        QImage focused = list->grab().toImage();
        // Tab from the Exit button comes round to the list.
        Control(dlg, IDOK)->setFocus();
        QImage unfocused = list->grab().toImage();
        bool reached = false;
        for (int i = 0; i < 5 && !reached; i++) {
            Press(Qt::Key_Tab);
            reached = QApplication::focusWidget() == list;
        }
        EXPECT_TRUE(reached);
        // The mark: the selected line is framed while the list has the keys.
        EXPECT_NE(focused, unfocused);
        EXPECT_EQ(list->grab().toImage(), focused);
        // A click on the frame from a button hands the keys to the list.
        Control(dlg, IDC_LOAD)->setFocus();
        QTest::mouseClick(WidgetOf(dlg.m_picture.m_hWnd), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(QApplication::focusWidget(), list);
        Press(Qt::Key_Down);
        EXPECT_EQ(dlg.m_list.m_nSelected, 1);
    });
}

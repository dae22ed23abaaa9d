// The main dialog through the layer: start-up, loading by file dialog, drop
// and command line, the boxes, demultiplexing, closing and the about box.
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "analysis/analysis.h"
#include "common/temp_file.h"
#include "common/run_command.h"
#include "dialog_harness.h"
#include "ui/platform/message_box.h"
#include "present/build_version.h"
#include "ui/app/main_app.h"
#include "ui/app/resource.h"
#include "present/frame_sink.h"
#include "present/status_text.h"
#include "ui/platform/file_dialog.h"
#include "ui/platform/menu.h"

using namespace ui_test;
namespace fs = std::filesystem;

namespace {

// The program's application object for the tests (the real one lives in
// the executable's main.cpp).
CMainApp testApp;

// Plays a file manager's drag onto the middle of the dialog: first the enter event, then the drop.
// sendEvent delivers at once, so the load has been done when this returns and callers can check
// its result on the next line.
void Drop(CMainDlg &dlg, const std::vector<std::string> &paths)
{
    // The events keep just a pointer to this object. It may live on the stack because both are
    // delivered before the function ends.
    QMimeData mime;
    // The byte 0xE9 travels as %E9, while the slashes are exempt from the encoding and stay as
    // they are. Building the URL from a QString instead would lose bytes that are not valid UTF-8.
    QList<QUrl> urls;
    // As a file manager sends them: the name's bytes, percent-encoded.
    for (const std::string &p : paths)
        urls << QUrl::fromEncoded("file://" + QByteArray(p.c_str()).toPercentEncoding("/"));
    mime.setUrls(urls);
    QWidget *w = WidgetOf(dlg.m_hWnd);
    QPointF at(w->width() / 2.0, w->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // A failed ASSERT leaves this helper alone, without sending the drop; the calling test goes on
    // and fails at its own checks.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
}

// Creates the folder with its missing parents, replaces a file of that name and returns the path
// exactly as joined here, which tests compare byte for byte with the path the program kept. A
// failing file operation throws.
std::string CopyInto(const std::string &dir, const std::string &name, const std::string &source)
{
    fs::create_directories(dir);
    std::string to = dir + "/" + name;
    fs::copy_file(source, to, fs::copy_options::overwrite_existing);
    return to;
}

// A file the analysis refuses: a transport stream.
std::string TransportStream(const zunt_test::TempDir &tmp)
{
    // Four packets of 188 bytes, 752 in all, each opened by the sync byte 0x47 at offsets 0, 188,
    // 376 and 564. The rest is filler, so there is no video to find in it.
    std::vector<uint8_t> bytes(188 * 4, 0xFF);
    for (size_t i = 0; i < bytes.size(); i += 188)
        bytes[i] = 0x47;
    return tmp.Write("refused.ts", bytes);
}

}  // namespace

TEST(MainDialog, StartsEmptyWithItsLayoutTextsAndWindowMenu)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        QWidget *w = WidgetOf(dlg.m_hWnd);
        EXPECT_EQ(w->windowTitle(), "ZUNT V0.9");
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "use Load or Drag 'n Drop to load file");
        EXPECT_EQ(dlg.m_pInfo, nullptr);
        EXPECT_EQ(dlg.m_list.m_nCount, 0);
        EXPECT_EQ(dlg.m_picture.GetBitmap(), nullptr);
        EXPECT_FALSE(w->windowIcon().isNull());
        // The list stands directly left of its bar, with its top and height.
        QRect list = Control(dlg, IDC_LIST)->geometry(), bar = Control(dlg, IDC_SCROLLBAR)->geometry();
        // QRect::right() is the last column inside the rectangle, left + width - 1, so the
        // neighbour starts one further on: a list at 10 that is 100 wide ends at 109, and the bar
        // begins at 110.
        EXPECT_EQ(list.right() + 1, bar.left());
        EXPECT_EQ(list.top(), bar.top());
        EXPECT_EQ(list.height(), bar.height());
        // About 145 pixels high: room for the 11 lines the scroll range assumes.
        EXPECT_GE(list.height() - 4 - 10, 12 * 10 + 1);
        // The two bounds keep the height between 135 and 146 pixels. Less the 14, that leaves 121
        // to 132, and a twelfth of this, rounded up, is 11 throughout.
        EXPECT_LE(list.height() - 4 - 10, 12 * 11);
        EXPECT_EQ(QApplication::focusWidget(), Control(dlg, IDOK));
        for (int id : {IDOK, IDC_LOAD, IDC_INFO, IDC_DEMUX})
            EXPECT_NE(Control(dlg, id), nullptr) << id;
        EXPECT_EQ(TextOf(dlg, IDC_LOAD), "Load");
        EXPECT_EQ(TextOf(dlg, IDC_DEMUX), "Demux");

        const std::vector<CMenu::Item> &items = dlg.GetSystemMenu(FALSE)->Items();
        // Has to stop the lambda: with fewer than two items the unsigned size() - 2 below would
        // wrap round to a huge index.
        ASSERT_GE(items.size(), 2u);
        EXPECT_TRUE(items[items.size() - 2].flags & MF_SEPARATOR);
        EXPECT_EQ(items.back().text, "Inf&o about ZUNT ...");
        // The lowest of the ids 16 to 31, the range that
        // EverySystemCommandFrom16To31OpensTheAboutBox sends.
        EXPECT_EQ(items.back().id, 16u);
    });
}

TEST(MainDialog, LoadsThroughTheFileDialogWithItsFilterAndShowsTheWarning)
{
    zunt_test::TempDir tmp;
    std::string second = CopyInto(tmp.File("other folder"), "second.m1v", FixturePath("m1_closed.m1v"));
    Harness h;
    // One answer for each click on Load. The empty one cancels the third dialog, which is opened
    // just to record the folder it starts in after the second load.
    h.fileAnswers = {SamplePath(), second, ""};
    CMainDlg dlg;
    h.Run(dlg, [&] {
        QTest::mouseClick(Control(dlg, IDC_LOAD), Qt::LeftButton);
        ASSERT_NE(dlg.m_pInfo, nullptr);
        EXPECT_EQ(dlg.m_list.m_nCount, 100);
        EXPECT_EQ(dlg.m_list.m_nSelected, 0);
        EXPECT_NE(dlg.m_picture.GetBitmap(), nullptr);
        // Frame 0 is shown: the status line says which.
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Frame 0 of 100, I, 0:00:00.00");
        EXPECT_EQ(WidgetOf(dlg.m_hWnd)->windowTitle(), "ZUNT V0.9 - sample.mpg");
        QTest::mouseClick(Control(dlg, IDC_LOAD), Qt::LeftButton);
        EXPECT_EQ(WidgetOf(dlg.m_hWnd)->windowTitle(), "ZUNT V0.9 - second.m1v");
        QTest::mouseClick(Control(dlg, IDC_LOAD), Qt::LeftButton);
    });
    std::vector<Shown> files = h.Of(ModalRecord::FileDialog);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_TRUE(files[0].record.open);
    // "All Files" matches names without a dot too; only existing files are taken.
    EXPECT_EQ(files[0].record.filter,
              "MPEG Files (*.mpg;*.mpeg;*.m1v;*.m2v;*.mpv;*.m1p;*.vob;*.m2p;*.dat;*.ts;*.m2t;*.m2ts;*.mts;*.mod;*.tod)|"
              "*.mpg;*.mpeg;*.m1v;*.m2v;*.mpv;*.m1p;*.vob;*.m2p;*.dat;*.ts;*.m2t;*.m2ts;*.mts;*.mod;*.tod|"
              "All Files (*)|*||");
    EXPECT_EQ(files[0].record.flags, (DWORD)(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST));
    EXPECT_EQ(files[0].record.defaultExtension, "");
    // The working directory first, then the folder of the file loaded last.
    EXPECT_EQ(files[0].record.initialDir, "");
    EXPECT_EQ(fs::path(files[1].record.initialDir), fs::path(SamplePath()).parent_path());
    EXPECT_EQ(fs::path(files[2].record.initialDir), tmp.File("other folder"));
    // The sample has no sequence end code: a warning, with its blank.
    std::vector<Shown> boxes = h.Of(ModalRecord::MessageBox);
    // Two files were loaded; the cancelled third dialog adds no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].record.caption, "Warning");
    EXPECT_EQ(boxes[0].record.text, " Missing Endcode");
    // The status text recorded along with the box. It is not yet the line about frame 0, so the
    // warning comes up before that line is written.
    EXPECT_EQ(boxes[0].status, "Ready.");
}

TEST(MainDialog, CancelledFileDialogChangesNothing)
{
    Harness h;
    h.fileAnswers = {""};
    CMainDlg dlg;
    h.Run(dlg, [&] {
        QTest::mouseClick(Control(dlg, IDC_LOAD), Qt::LeftButton);
        EXPECT_EQ(dlg.m_pInfo, nullptr);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "use Load or Drag 'n Drop to load file");
    });
    EXPECT_TRUE(h.Of(ModalRecord::MessageBox).empty());
}

TEST(MainDialog, DropLoadsTheFirstFileOfPathsWithSpacesAndNonAsciiLetters)
{
    zunt_test::TempDir tmp;
    std::string first = CopyInto(tmp.File("a folder"), "Überblick ñ.m1v", FixturePath("m1_closed.m1v"));
    std::string second = CopyInto(tmp.File("a folder"), "second.m1v", FixturePath("m1_intra.m1v"));
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        // Both files can be loaded, so the path checked below tells which of the two was taken.
        Drop(dlg, {first, second});
        ASSERT_NE(dlg.m_pInfo, nullptr);
        // Fails too if the percent-encoding is not undone, since the blank and the accented
        // letters would then still be in their %XX form.
        EXPECT_STREQ(dlg.m_pInfo->path, first.c_str());
        EXPECT_EQ(dlg.m_list.m_nCount, 50);
        EXPECT_EQ(dlg.m_picture.GetBitmap() != nullptr, true);
    });
}

// The whole path loads, however long, and a name that is not UTF-8 ("café"
// in Latin-1) reaches the analysis as the bytes it is.
TEST(MainDialog, DroppedPathsAreTakenWholeAndAsTheirBytes)
{
    // Lengths this large are reached with nested folders, because common file systems limit a
    // single name to 255 bytes. The loop adds "/d" until 20 or 21 bytes are left for the slash and
    // the file name.
    for (size_t length : {297u, 298u, 700u}) {
        zunt_test::TempDir tmp;
        std::string dir = tmp.path();
        while (dir.size() + 1 + 20 < length)
            dir += "/d";
        // Takes off 1 for the slash and 4 for ".m1v". With length 297 and a folder grown to 276
        // bytes the name is 16 letters, and 276 + 1 + 16 + 4 is 297 again.
        std::string name(length - dir.size() - 1 - 4, 'n');
        std::string file = CopyInto(dir, name + ".m1v", FixturePath("m1_closed.m1v"));
        // Guards the arithmetic above: if it were off, the test would pass for a length other than
        // the one it names.
        ASSERT_EQ(file.size(), length);
        Harness h;
        CMainDlg dlg;
        h.Run(dlg, [&] { Drop(dlg, {file}); });
        // A warning about the clip is allowed, as the file still loads; a box with another caption
        // means that the path was not taken.
        for (const Shown &box : h.Of(ModalRecord::MessageBox))
            EXPECT_EQ(box.record.caption, "Warning") << length << ": " << box.record.text;
        // Read after h.Run has returned, through the global: what was loaded has to be still there
        // once the dialog has closed.
        EXPECT_STREQ(currentInfo->path, file.c_str()) << length;
        EXPECT_EQ(currentInfo->picCount, 50) << length;
    }
    zunt_test::TempDir tmp;
    // A hex escape swallows every hex digit that follows it. Here a blank and a dot end it; a
    // letter from a to f directly after \xe9 would change the byte.
    std::string latin1 = CopyInto(tmp.File("caf\xe9 folder"), "caf\xe9.m1v", FixturePath("m1_closed.m1v"));
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] { Drop(dlg, {latin1}); });
    EXPECT_TRUE(h.Of(ModalRecord::MessageBox).empty() || h.Of(ModalRecord::MessageBox)[0].record.caption == "Warning");
    EXPECT_STREQ(currentInfo->path, latin1.c_str());
    EXPECT_EQ(currentInfo->picCount, 50);
}

// What the file dialog gives as text is found again as the file's bytes.
TEST(FileDialog, RawPathFindsNamesThatAreNotUtf8)
{
    zunt_test::TempDir tmp;
    std::string file = CopyInto(tmp.File("caf\xe9"), "\xe0 la carte.m1v", FixturePath("m1_closed.m1v"));
    CopyInto(tmp.File("caf\xe9"), "plain.m1v", FixturePath("m1_closed.m1v"));
    QString shown = QFile::decodeName(file.c_str());
    // The precondition of this test. If Qt turned the text back into the same bytes, plain
    // encodeName would do and the checks below would prove nothing about RawPath.
    ASSERT_NE(QFile::encodeName(shown).toStdString(), file) << "the name survives Qt: no test";
    // The folder and the file name each hold a byte that the text has lost, so both parts of the
    // path have to be recovered. The next check has an intact name inside the damaged folder.
    EXPECT_EQ(RawPath(shown), file);
    EXPECT_EQ(RawPath(QFile::decodeName(tmp.File("caf\xe9/plain.m1v").c_str())), tmp.File("caf\xe9/plain.m1v"));
    // A new name for a save keeps its own bytes, in the folder found.
    EXPECT_EQ(RawPath(QFile::decodeName(tmp.File("caf\xe9").c_str()) + "/new.tga"), tmp.File("caf\xe9/new.tga"));
    // A relative path with nothing to recover comes back unchanged.
    EXPECT_EQ(RawPath(QStringLiteral("relative/name")), "relative/name");
}

TEST(MainDialog, CommandLineFileLoadsAtStartAsADrop)
{
    zunt_test::TempDir tmp;
    std::string file = CopyInto(tmp.File("with space"), "é.m1v", FixturePath("m1_closed.m1v"));
    Harness h;
    // Filled in by poll while the dialog is open, because the dialog has gone by the time
    // InitInstance returns. The -1 stays if the load never finishes.
    int loaded = -1;
    std::string status;
    h.onDialog = [](ModalRecord &) { return IDOK; };
    testApp.m_lpCmdLine = file.c_str();
    // Ends the dialog once the drop has been handled and frame 0 is shown
    // (an Esc before would stop the load or the frame's calculation).
    std::function<void()> poll = [&] {
        // The order matters: the dialog, its window and its info come into being one after the
        // other, and the status text can be read only when the window exists. The info alone is
        // not enough, as it can be there before frame 0 is shown.
        if (g_pMainDlg && g_pMainDlg->m_hWnd && g_pMainDlg->m_pInfo &&
            TextOf(*g_pMainDlg, IDC_STATUS).startsWith("Frame ")) {
            loaded = g_pMainDlg->m_list.m_nCount;
            status = TextOf(*g_pMainDlg, IDC_STATUS).toStdString();
            CloseBox(*g_pMainDlg);
        } else {
            // Tries again in 10 ms from the event loop, so the drop and the frame's calculation
            // can go on in between. The lambda names itself here, which is why poll is a
            // std::function and not auto.
            QTimer::singleShot(10, poll);
        }
    };
    // Has to be queued first: InitInstance runs the dialog itself and does not return until it is
    // closed, and the dialog's event loop is what fires this timer.
    QTimer::singleShot(0, poll);
    // By MFC's convention FALSE means that no main message loop is to follow: the dialog was the
    // whole program.
    EXPECT_FALSE(testApp.InitInstance());
    EXPECT_EQ(loaded, 50);
    EXPECT_EQ(status, "Frame 0 of 50, I, 0:00:00.00");
    // The dialog has ended, so the application object must not go on pointing to it.
    EXPECT_EQ(testApp.m_pMainWnd, nullptr);
}

TEST(MainDialog, ErrorBoxLeavesNoLinesAndClicksAreIgnored)
{
    zunt_test::TempDir tmp;
    std::string refused = TransportStream(tmp);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        EXPECT_EQ(dlg.LoadVideo(refused.c_str()), -1);
        EXPECT_EQ(dlg.m_list.m_nCount, 0);
        int toShow = 4711;
        g_pMainDlg->m_frameSink.Receive(kHostShowFrame, CallbackArg(toShow), nullptr);
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 0));
        EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), toShow);
        EXPECT_EQ(FrameBuffer, nullptr);
    });
    std::vector<Shown> boxes = h.Of(ModalRecord::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].record.caption, "Error");
    EXPECT_FALSE(boxes[0].record.text.empty());
    // The warning texts start with a blank, as in " Missing Endcode"; an error's text does not.
    EXPECT_NE(boxes[0].record.text[0], ' ');
    EXPECT_EQ(boxes[0].status, "Ready.");
}

TEST(MainDialog, FailedLoadAfterAGoodOneLeavesNothingOfTheFirstOnScreen)
{
    zunt_test::TempDir tmp;
    std::string refused = TransportStream(tmp);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
        // This and the next check make sure that there is something to lose. Without them the null
        // checks after the failed load would also pass if the first file had never been shown.
        ASSERT_NE(FrameBuffer, nullptr);
        ASSERT_NE(dlg.m_picture.GetBitmap(), nullptr);
        EXPECT_EQ(WidgetOf(dlg.m_hWnd)->windowTitle(), "ZUNT V0.9 - m1_closed.m1v");
        dlg.LoadVideo(refused.c_str());
        // The first file's buffer, frame and name have gone.
        EXPECT_EQ(FrameBuffer, nullptr);
        EXPECT_EQ(dlg.m_picture.GetBitmap(), nullptr);
        EXPECT_EQ(PictureImage(dlg), QImage());
        EXPECT_EQ(WidgetOf(dlg.m_hWnd)->windowTitle(), "ZUNT V0.9");
        // The info object itself stays after a failed load, unlike at start-up, where m_pInfo is
        // null. Code that needs pictures therefore cannot go by m_pInfo alone.
        EXPECT_EQ(dlg.m_pInfo->picIndex, nullptr);
        EXPECT_EQ(dlg.m_list.m_nCount, 0);
    });
}

TEST(MainDialog, DemuxSplitsASystemStreamAndReportsFailure)
{
    zunt_test::TempDir tmp;
    // Works on a copy because the outputs are written beside the source, under its name: clip.mpg
    // gives clip.m1v and clip.mp3.
    std::string clip = CopyInto(tmp.path(), "clip.mpg", SamplePath());
    // Named .mpv so that the video output, video.m1v, is a different file from the source and can
    // be put there beforehand.
    std::string elementary = CopyInto(tmp.path(), "video.mpv", FixturePath("m1_closed.m1v"));
    // An output of an earlier split that a failing one must leave alone.
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't', 0, 1, 2};
    tmp.Write("video.m1v", kept);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(clip.c_str());
        // Counted after the load, so that a warning shown by the load itself is left out.
        size_t before = h.shown.size();
        QTest::mouseClick(Control(dlg, IDC_DEMUX), Qt::LeftButton);
        EXPECT_EQ(h.shown.size(), before);
        uintmax_t video = fs::file_size(tmp.File("clip.m1v")), audio = fs::file_size(tmp.File("clip.mp3"));
        EXPECT_GT(video, 0u);
        EXPECT_GT(audio, 0u);
        // What was written, by the sizes on disk.
        EXPECT_EQ(TextOf(dlg, IDC_STATUS).toStdString(),
                  "Wrote clip.m1v (" + SizeText(video) + ") and clip.mp3 (" + SizeText(audio) + ")");

        dlg.LoadVideo(elementary.c_str());
        std::string frameStatus = TextOf(dlg, IDC_STATUS).toStdString();
        before = h.shown.size();
        QTest::mouseClick(Control(dlg, IDC_DEMUX), Qt::LeftButton);
        // Exactly one box, and it is the error: although video.m1v exists, the question whether to
        // replace it is not asked for a file that cannot be split.
        ASSERT_EQ(h.shown.size(), before + 1);
        EXPECT_EQ(h.shown.back().record.caption, "Error");
        EXPECT_FALSE(h.shown.back().record.text.empty());
        // The frame is still shown, and the status line says which.
        EXPECT_EQ(h.shown.back().status, frameStatus);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS).toStdString(), frameStatus);
        EXPECT_NE(dlg.m_pInfo, nullptr);
        EXPECT_EQ(zunt_test::ReadAll(tmp.File("video.m1v")), kept);
        EXPECT_FALSE(fs::exists(tmp.File("video.mp3")));
    });
}

TEST(MainDialog, AboutBoxThroughTheWindowMenuF1OrTheContextMenuAndNoButtonIsPressed)
{
    // The keys go where a user's keys go: to the control with the focus.
    // Exit has it at start-up (pressing it would end the program), Info
    // after a click on it (pressing it would open the sheet).
    enum Way { altSpace, f1, contextMenu };
    struct Case {
        Way way;
        int focus;
    };
    for (const Case &c : {Case{altSpace, IDOK}, Case{altSpace, IDC_INFO}, Case{f1, IDOK}, Case{f1, IDC_LOAD},
                          Case{contextMenu, IDOK}}) {
        SCOPED_TRACE(testing::Message() << "way " << c.way << ", focus " << c.focus);
        Harness h;
        // The command the menu reports as chosen. The two menus use different ids for the same
        // about box; F1 opens no menu and leaves the answer unused.
        h.menuAnswers = {c.way == altSpace ? (int)IDM_ABOUTBOX : (int)ID_APP_ABOUT};
        CMainDlg dlg;
        bool open = false;
        h.Run(dlg, [&] {
            Control(dlg, c.focus)->setFocus();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_EQ(focus, Control(dlg, c.focus));
            if (c.way == altSpace) {
                // Space presses a focused button in Qt, so with Alt held it has to reach the
                // window menu without pressing Exit or Info.
                QTest::keyClick(focus, Qt::Key_Space, Qt::AltModifier);
            } else if (c.way == f1) {
                QTest::keyClick(focus, Qt::Key_F1);
            } else {
                QWidget *w = WidgetOf(dlg.m_hWnd);
                QWidget *picture = WidgetOf(dlg.m_picture.m_hWnd);
                // The event goes to the dialog and not to the picture, so the picture's centre is
                // converted to the dialog's coordinates first, and then to the screen's.
                QPoint at = picture->mapTo(w, picture->rect().center());
                QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
                QApplication::sendEvent(w, &e);
            }
            // Taken before the harness closes the dialog. Had the key pressed Exit, the window
            // would no longer be visible here.
            open = dlg.m_hWnd && WidgetOf(dlg.m_hWnd)->isVisible();
        });
        EXPECT_TRUE(open);
        EXPECT_TRUE(h.Of(ModalRecord::FileDialog).empty());
        std::vector<Shown> menus = h.Of(ModalRecord::Menu);
        ASSERT_EQ(menus.size(), c.way == f1 ? 0u : 1u);
        if (!menus.empty()) {
            const std::vector<ShownMenuItem> &items = menus[0].record.items;
            ASSERT_FALSE(items.empty());
            EXPECT_EQ(items.back().text, "Inf&o about ZUNT ...");
            std::vector<std::string> texts;
            for (const ShownMenuItem &i : items)
                texts.push_back(i.text);
            // Close is what tells the two menus apart: the window menu has it, the context menu
            // does not, and both end with the about item.
            bool hasClose = std::find(texts.begin(), texts.end(), "&Close\tAlt+F4") != texts.end();
            EXPECT_EQ(hasClose, c.way == altSpace);
        }
        // The about box and nothing else: no sheet.
        std::vector<Shown> dialogs = h.Of(ModalRecord::Dialog);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].record.templateId, IDD_ABOUTBOX);
        EXPECT_EQ(dialogs[0].record.caption, "about ZUNT");
    }
}

TEST(MainDialog, EverySystemCommandFrom16To31OpensTheAboutBox)
{
    Harness h;
    std::vector<std::string> texts;
    h.onDialog = [&](ModalRecord &r) {
        // The about box's text and button, while it is open.
        for (QObject *child : WidgetOf(r.window->m_hWnd)->children())
            if (WindowObject *w = WindowOf(qobject_cast<QWidget *>(child)))
                texts.push_back(w->Text().toStdString());
        return IDOK;
    };
    CMainDlg dlg;
    h.Run(dlg, [&] {
        // Sends 16 ids below the range, the 16 in it and 16 above it. The low four bits of a
        // system command are reserved for the system, so 16 to 31 all become 16 once these are
        // masked off.
        for (UINT id = 0; id < 48; id++)
            dlg.SendMessage(WM_SYSCOMMAND, id, 0);
    });
    std::vector<Shown> dialogs = h.Of(ModalRecord::Dialog);
    EXPECT_EQ(dialogs.size(), 16u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("ZUNT Version ") + ZUNT_VERSION), texts.end());
    // The copyright, the licence's notice and the libraries in use, as
    // pkg-config and Qt itself name their versions.
    std::string libmpeg2 = zunt_test::RunCommand("pkg-config --modversion libmpeg2").out;
    // Cuts the line end that pkg-config prints. If the output is empty, npos + 1 is 0 and erase(0)
    // leaves an empty string, with no out-of-range error.
    libmpeg2.erase(libmpeg2.find_last_not_of("\n") + 1);
    // The notice is one text with several parts, found by its beginning; the parts are then looked
    // for inside it, wherever they stand. qVersion() gives the version of the Qt running, not the
    // one compiled against.
    auto notice = std::find_if(texts.begin(), texts.end(), [](const std::string &t) { return t.find("Copyright") == 0; });
    ASSERT_NE(notice, texts.end());
    for (std::string part : {std::string("ABSOLUTELY NO WARRANTY"), std::string("GNU General Public License"),
                             "libmpeg2 " + libmpeg2, std::string("Qt ") + qVersion(), std::string(kBuildVersion)})
        EXPECT_NE(notice->find(part), std::string::npos) << part << " not in " << *notice;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "OK"), texts.end());
}

TEST(MainDialog, DemuxAsksOnceBeforeReplacingOutputs)
{
    zunt_test::TempDir tmp;
    std::string clip = CopyInto(tmp.path(), "clip.mpg", SamplePath());
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    struct Case {
        std::vector<std::string> existing;
        const char *question;
    };
    const Case cases[] = {
        {{"clip.m1v"}, "clip.m1v exists. Replace it?"},
        {{"clip.m1v", "clip.mp3"}, "clip.m1v and clip.mp3 exist. Replace them?"},
    };
    for (const Case &c : cases) {
        for (int answer : {IDNO, IDYES}) {
            // Written anew in every round, since the round before has removed the outputs. The
            // four bytes are far smaller than a real output, so the size alone shows whether a
            // file was replaced.
            for (const std::string &name : c.existing)
                tmp.Write(name, kept);
            Harness h;
            h.yesNoAnswers = {answer};
            CMainDlg dlg;
            h.Run(dlg, [&] {
                dlg.LoadVideo(clip.c_str());
                std::string frameStatus = TextOf(dlg, IDC_STATUS).toStdString();
                size_t before = h.shown.size();
                QTest::mouseClick(Control(dlg, IDC_DEMUX), Qt::LeftButton);
                ASSERT_EQ(h.shown.size(), before + 1) << "one question, nothing else";
                EXPECT_EQ(h.shown.back().record.text, c.question);
                // The low four bits of a message box's type hold its set of buttons; the mask
                // leaves out the icon and other flags.
                EXPECT_EQ(h.shown.back().record.type & 0xF, (UINT)MB_YESNO);
                for (const std::string &name : c.existing) {
                    if (answer == IDNO)
                        EXPECT_EQ(zunt_test::ReadAll(tmp.File(name)), kept) << name;
                    else
                        EXPECT_GT(fs::file_size(tmp.File(name)), kept.size()) << name;
                }
                if (answer == IDNO) {
                    // After No, clip.mp3 is there only if the case had put it there: not in the
                    // first case, with one existing file, but in the second, with two. A refusal
                    // must not write the missing output either.
                    EXPECT_EQ(fs::exists(tmp.File("clip.mp3")), c.existing.size() == 2);
                    EXPECT_EQ(TextOf(dlg, IDC_STATUS).toStdString(), frameStatus);
                }
            });
            // Clears the way for the next round, and after the last one for the check without a
            // question. remove() just returns false for a file that is not there.
            fs::remove(tmp.File("clip.m1v"));
            fs::remove(tmp.File("clip.mp3"));
        }
    }
    // Nothing there: no question.
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(clip.c_str());
        size_t before = h.shown.size();
        QTest::mouseClick(Control(dlg, IDC_DEMUX), Qt::LeftButton);
        EXPECT_EQ(h.shown.size(), before);
        EXPECT_TRUE(fs::exists(tmp.File("clip.m1v")));
    });
}

TEST(MainDialog, AfterAFailedLoadDemuxHasNoFile)
{
    zunt_test::TempDir tmp;
    std::string refused = tmp.Write("refused.mpg", {'h', 'e', 'l', 'l', 'o', '\n'});
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        // A good file comes first, so that there is an earlier one Demux could wrongly fall back
        // on.
        dlg.LoadVideo(SamplePath().c_str());
        dlg.LoadVideo(refused.c_str());
        size_t before = h.shown.size();
        QTest::mouseClick(Control(dlg, IDC_DEMUX), Qt::LeftButton);
        ASSERT_EQ(h.shown.size(), before + 1);
        EXPECT_EQ(h.shown.back().record.text, "no file available");
        // The one entry is refused.mpg itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1) << "nothing written";
    });
}

// A window manager cuts a caption its box is too narrow for ("W...ng").
TEST(MessageBoxes, WideEnoughForTheirCaption)
{
    Harness h;
    for (const char *caption : {"Warning", "Error", "Go to frame"}) {
        // The text is a single letter, so that it cannot make the box wide enough by itself. The
        // box is never shown; its size hint is enough for the check.
        QMessageBox box(QMessageBox::NoIcon, caption, "x", QMessageBox::Ok);
        int narrow = box.sizeHint().width();
        WidenForCaption(box);
        int need = QFontMetrics(box.font()).horizontalAdvance(caption) + 160;
        EXPECT_GE(box.sizeHint().width(), need) << caption << " was " << narrow;
    }
}

// The range marks: [ and ] at the shown frame, the marked lines in the
// list's margin, the status line naming the marked range and the range a
// cut keeps, the context menu's range items, "Save range ..." with its
// suggested name writing what zunt-cli cut writes, and a load clearing it.
#include <QContextMenuEvent>
#include <filesystem>

#include "common/run_command.h"
#include "common/temp_file.h"
#include "dialog_harness.h"

using namespace ui_test;

namespace {

void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// Right-click on the dialog; returns the menu as shown.
ModalRecord ContextMenu(Harness &h, CMainDlg &dlg) { return RightClick(h, dlg); }

bool Enabled(const ModalRecord &menu, UINT id)
{
    for (const ShownMenuItem &item : menu.items)
        if (item.id == id)
            return !item.grayed;
    ADD_FAILURE() << "no menu item " << id;
    return false;
}

// The colour of the list's left margin at a line (counted from the first visible one).
QRgb MarginAt(CMainDlg &dlg, int visibleLine)
{
    QWidget *list = WidgetOf(dlg.m_list.m_hWnd);
    QImage image = list->grab().toImage();
    return image.pixel(8, visibleLine * 12 + 6);
}

}  // namespace

TEST(RangeMarks, BracketsMarkTheRangeAndSaveRangeWritesTheCut)
{
    zunt_test::TempDir tmp;
    std::string source = tmp.File("clip.m1v");
    std::filesystem::copy_file(FixturePath("m1_open.m1v"), source);
    std::string saved = tmp.File("saved.m1v");
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(source.c_str());
        ModalRecord menu = ContextMenu(h, dlg);
        EXPECT_TRUE(Enabled(menu, ID_RANGE_START));
        EXPECT_FALSE(Enabled(menu, ID_RANGE_SAVE));
        EXPECT_FALSE(Enabled(menu, ID_RANGE_CLEAR));
        QRgb unmarked = MarginAt(dlg, 2);

        dlg.m_list.SelectLine(14);
        Press(Qt::Key_BracketLeft);
        dlg.m_list.SelectLine(20);
        Press(Qt::Key_BracketRight);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Range 14-20, saves 12-21 (10 frames)");
        // Frames shown afterwards keep the range named.
        dlg.m_list.SelectLine(0);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS).toStdString(),
                  "Frame 0 of 50, I, 0:00:00.00; Range 14-20, saves 12-21 (10 frames)");
        dlg.m_list.SetFirstLine(12);
        // Lines 14-20 carry the mark, 12, 13 and 21 do not; the labels stay.
        EXPECT_EQ(MarginAt(dlg, 0), unmarked);
        EXPECT_EQ(MarginAt(dlg, 1), unmarked);
        EXPECT_NE(MarginAt(dlg, 2), unmarked);
        EXPECT_NE(MarginAt(dlg, 8), unmarked);
        EXPECT_EQ(MarginAt(dlg, 9), unmarked);

        h.menuAnswers.push_back(ID_RANGE_SAVE);
        h.fileAnswers.push_back(saved);
        menu = ContextMenu(h, dlg);
        EXPECT_TRUE(Enabled(menu, ID_RANGE_SAVE));
        std::vector<Shown> files = h.Of(ModalRecord::FileDialog);
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(files.back().record.fileName, tmp.File("clip_00012-00021.m1v"));
        EXPECT_EQ(files.back().record.initialDir, tmp.path());
        EXPECT_FALSE(files.back().record.open);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Wrote saved.m1v, kept frames 12-21 (10 frames)");

        // "Clear range" drops the marks; ] alone marks one frame.
        h.menuAnswers.push_back(ID_RANGE_CLEAR);
        ContextMenu(h, dlg);
        EXPECT_FALSE(dlg.HasRange());
        dlg.m_list.SelectLine(9);
        Press(Qt::Key_BracketRight);
        EXPECT_EQ(TextOf(dlg, IDC_STATUS), "Range 9-9, saves 0-9 (10 frames)");
        // Another file clears the marks.
        dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
        EXPECT_FALSE(dlg.HasRange());
        EXPECT_EQ(TextOf(dlg, IDC_STATUS).left(6), "Frame ");
    });
    // What the window saved is what zunt-cli cut saves.
    std::string cli = tmp.File("cli.m1v");
    zunt_test::CommandResult r = zunt_test::RunCommand(std::string(ZUNT_CLI) + " cut " + zunt_test::Quote(source) +
                                                       " 14 20 " + zunt_test::Quote(cli));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(zunt_test::ReadAll(saved).empty());
    EXPECT_EQ(zunt_test::ReadAll(saved), zunt_test::ReadAll(cli));
}

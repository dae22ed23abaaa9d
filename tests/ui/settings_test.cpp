// What the window remembers from one run to the next: the recent files on
// the context menu, the folder the file dialog starts in, the window's
// place and size, and "Show fields" — written to the settings file and read
// back by the next window.
#include <QContextMenuEvent>
#include <QSettings>
#include <filesystem>

#include "common/temp_file.h"
#include "dialog_harness.h"
#include "present/frame_sink.h"

using namespace ui_test;

namespace {

std::vector<ShownMenuItem> ContextMenu(Harness &h, CMainDlg &dlg) { return RightClick(h, dlg).items; }

std::vector<std::string> RecentItems(const std::vector<ShownMenuItem> &items)
{
    std::vector<std::string> texts;
    for (const ShownMenuItem &item : items)
        if (item.popup == "Recent")
            texts.push_back(item.text);
    return texts;
}

}  // namespace

TEST(Settings, RememberedByTheNextWindow)
{
    zunt_test::TempDir tmp;
    namespace fs = std::filesystem;
    fs::create_directories(tmp.File("one folder"));
    fs::create_directories(tmp.File("other"));
    std::string first = tmp.File("one folder/first.m1v"), second = tmp.File("other/fields.m2v");
    fs::copy_file(FixturePath("m1_closed.m1v"), first);
    fs::copy_file(FixturePath("m2_tff.m2v"), second);  // interlaced: "Show fields" is offered
    QRect place;
    {
        Harness h;
        CMainDlg dlg;
        h.Run(dlg, [&] {
            EXPECT_TRUE(RecentItems(ContextMenu(h, dlg)).empty());
            dlg.LoadVideo(first.c_str());
            dlg.LoadVideo(second.c_str());
            dlg.LoadVideo(first.c_str());   // to the front again, not twice
            dlg.LoadVideo(second.c_str());
            h.menuAnswers = {(int)ID_SHOW_FIELDS};
            ContextMenu(h, dlg);
            // Moved and made larger by the user.
            WidgetOf(dlg.m_hWnd)->setGeometry(WidgetOf(dlg.m_hWnd)->geometry().translated(31, 17).adjusted(0, 0, 60, 40));
            place = WidgetOf(dlg.m_hWnd)->frameGeometry();
        });
    }
    // Written to the settings file at once, as the desktop keeps them.
    EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::UserScope, "zunt", "zunt").value("View/ShowFields").toInt(), 1);

    Harness h(false);
    h.fileAnswers = {""};
    CMainDlg dlg;
    std::vector<std::string> recent;
    FieldLayout layout = FieldLayout::Woven;
    QRect restored;
    h.Run(dlg, [&] {
        layout = dlg.m_frameSink.GetFieldLayout();
        restored = WidgetOf(dlg.m_hWnd)->frameGeometry();
        recent = RecentItems(ContextMenu(h, dlg));
        QTest::mouseClick(Control(dlg, IDC_LOAD), Qt::LeftButton);
        // "Recent" loads the file it names.
        h.menuAnswers = {(int)ID_RECENT_FIRST + 1};
        ContextMenu(h, dlg);
        EXPECT_EQ(dlg.m_list.m_nCount, 50);
        EXPECT_EQ(RecentItems(ContextMenu(h, dlg)), (std::vector<std::string>{first, second}));
    });
    EXPECT_EQ(layout, FieldLayout::Stacked);
    EXPECT_EQ(restored, place);
    EXPECT_EQ(recent, (std::vector<std::string>{second, first}));
    // The open dialog starts where the last file came from.
    std::vector<Shown> files = h.Of(ModalRecord::FileDialog);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0].record.initialDir), fs::path(tmp.File("other")));
}

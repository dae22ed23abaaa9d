// The context menu's "Save frame ...": when it is offered, what it writes
// (PNG or TGA, by the name or the filter), and a failed write; its "Show
// fields" check item.
#include <QContextMenuEvent>

#include "common/temp_file.h"
#include "dialog_harness.h"
#include "present/frame_sink.h"

using namespace ui_test;

namespace {

// Right-click on the dialog; returns whether "Save TGA" was offered enabled.
bool SaveTgaEnabled(Harness &h, CMainDlg &dlg)
{
    QWidget *w = WidgetOf(dlg.m_hWnd);
    size_t before = h.Of(ModalRecord::Menu).size();
    ModalRecord menu = RightClick(h, dlg);
    EXPECT_EQ(h.Of(ModalRecord::Menu).size(), before + 1);
    if (menu.items.empty())
        return false;
    QPoint at(w->width() - 20, w->height() - 20);
    EXPECT_EQ(menu.items[0].text, "Save frame ...\tCtrl+S");
    EXPECT_EQ(menu.items[0].id, ID_SAVE_TGA);
    EXPECT_EQ(menu.at.x, w->mapToGlobal(at).x());
    return !menu.items[0].grayed;
}

// The two fields of a woven frame one above the other: the top field's
// rows (one more for an odd height) above the bottom field's.
QImage Stacked(const QImage &woven)
{
    QImage out(woven.size(), woven.format());
    int top = (woven.height() + 1) / 2;
    for (int y = 0; y < woven.height(); y++) {
        int from = y < top ? 2 * y : 2 * (y - top) + 1;
        memcpy(out.scanLine(y), woven.constScanLine(from), woven.bytesPerLine());
    }
    return out;
}

}  // namespace

TEST(SaveTga, OfferedExactlyWhileAFrameIsHeld)
{
    zunt_test::TempDir tmp;
    std::string refused = tmp.Write("refused.ts", std::vector<uint8_t>(188, 0x47));
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        EXPECT_FALSE(SaveTgaEnabled(h, dlg));
        dlg.LoadVideo(SamplePath().c_str());
        EXPECT_TRUE(SaveTgaEnabled(h, dlg));
        dlg.LoadVideo(refused.c_str());
        EXPECT_FALSE(SaveTgaEnabled(h, dlg));
    });
}

TEST(SaveTga, WritesTheShownFrameAsPngOrTgaAsZuntCliDoes)
{
    zunt_test::TempDir tmp;
    std::string cli = tmp.File("cli.tga");
    ASSERT_FALSE(CliFrame(FixturePath("m2_350x200.m2v"), 4, cli).isNull());
    const std::vector<uint8_t> tga = zunt_test::ReadAll(cli);
    struct Case {
        const char *typed;
        DWORD filter;       // chosen in the dialog: 1 PNG, 2 TGA, 3 all files
        const char *saved;  // the file written
        bool png;
    };
    const Case cases[] = {
        {"frame", 1, "frame.png", true},       // the name gets the filter's extension
        {"frame", 2, "frame.tga", false},
        {"frame.tga", 1, "frame.tga", false},  // the name's extension wins
        {"frame.PNG", 2, "frame.PNG", true},
        {"frame", 3, "frame.png", true},       // "*" names none: the default
    };
    for (const Case &c : cases) {
        zunt_test::TempDir out;
        Harness h;
        CMainDlg dlg;
        h.Run(dlg, [&] {
            dlg.LoadVideo(FixturePath("m2_350x200.m2v").c_str());
            QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 4));
            h.menuAnswers = {ID_SAVE_TGA};
            h.fileAnswers = {out.File(c.typed)};
            h.filterAnswers = {c.filter};
            ASSERT_TRUE(SaveTgaEnabled(h, dlg));
        });
        std::vector<Shown> files = h.Of(ModalRecord::FileDialog);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_FALSE(files[0].record.open);
        EXPECT_EQ(files[0].record.defaultExtension, "png");
        EXPECT_EQ(files[0].record.flags, (DWORD)(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
        // Beside the source, named after it and the frame.
        EXPECT_EQ(files[0].record.fileName, FixturePath("m2_350x200_00004.png"));
        std::vector<uint8_t> saved = zunt_test::ReadAll(out.File(c.saved));
        if (!c.png) {
            EXPECT_TRUE(saved == tga) << c.typed << " " << c.filter;
            continue;
        }
        // The PNG read back holds the TGA's pixels, in a tenth of the bytes or so.
        ASSERT_GT(saved.size(), 8u) << c.typed;
        EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "\x89PNG") << c.typed;
        EXPECT_LT(saved.size(), tga.size() / 2) << c.typed;
        EXPECT_EQ(QImage(QString::fromStdString(out.File(c.saved)), "PNG").convertToFormat(QImage::Format_RGB32),
                  ReadTga(cli).convertToFormat(QImage::Format_RGB32))
            << c.typed;
    }
}

TEST(SaveTga, FailedWriteIsReportedAndTheProgramGoesOn)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());
        size_t before = h.Of(ModalRecord::MessageBox).size();
        h.menuAnswers = {ID_SAVE_TGA};
        h.fileAnswers = {"/nonexistent-folder/frame.tga"};
        SaveTgaEnabled(h, dlg);
        std::vector<Shown> boxes = h.Of(ModalRecord::MessageBox);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_NE(boxes.back().record.text.find("/nonexistent-folder/frame.tga"), std::string::npos);
        // Still working: a click shows another frame.
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 1));
        EXPECT_EQ(g_pMainDlg->m_frameSink.FrameToShow(), 1);
    });
}

TEST(ShowFields, ChecksAndShowsTheFieldsStackedAndBack)
{
    zunt_test::TempDir tmp;
    std::string file = FixturePath("m2_tff.m2v");  // interlaced, 352 x 288
    QImage woven = CliFrame(file, 3, tmp.File("3.tga"));
    ASSERT_FALSE(woven.isNull());
    Harness h;
    CMainDlg dlg;
    std::vector<bool> checked;
    h.Run(dlg, [&] {
        dlg.LoadVideo(file.c_str());
        QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, 3));
        for (int i = 0; i < 2; i++) {
            h.menuAnswers = {(int)ID_SHOW_FIELDS};
            SaveTgaEnabled(h, dlg);
            const ModalRecord &menu = h.Of(ModalRecord::Menu).back().record;
            ASSERT_GE(menu.items.size(), 3u);
            EXPECT_EQ(menu.items[2].text, "Show fields");
            checked.push_back(menu.items[2].checked);
            EXPECT_FALSE(menu.items[2].grayed);
            QImage shown = PictureImage(dlg).convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(shown, i == 0 ? Stacked(woven) : woven) << i;
            EXPECT_EQ(dlg.m_list.m_nSelected, 3);
        }
    });
    EXPECT_EQ(checked, (std::vector<bool>{false, true}));
}

// Save TGA onto the loaded file is refused and the file stays as it was.
TEST(SaveTga, OntoTheLoadedFileIsRefused)
{
    zunt_test::TempDir tmp;
    const std::vector<uint8_t> clip = zunt_test::ReadAll(FixturePath("m1_closed.m1v"));
    std::string loaded = tmp.Write("clip.m1v", clip);
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(loaded.c_str());
        size_t before = h.Of(ModalRecord::MessageBox).size();
        h.menuAnswers = {ID_SAVE_TGA};
        h.fileAnswers = {loaded};
        ASSERT_TRUE(SaveTgaEnabled(h, dlg));
        std::vector<Shown> boxes = h.Of(ModalRecord::MessageBox);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_NE(boxes.back().record.text.find("output file would overwrite the source file"), std::string::npos);
    });
    EXPECT_TRUE(zunt_test::ReadAll(loaded) == clip);
}

// A progressive frame has no fields to show apart: the item is greyed.
TEST(ShowFields, GreyedForAProgressiveFrame)
{
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        for (const std::string &file : {SamplePath(), FixturePath("m2_prog.m2v"), FixturePath("m2_tff.m2v")}) {
            dlg.LoadVideo(file.c_str());
            SaveTgaEnabled(h, dlg);
            const ModalRecord &menu = h.Of(ModalRecord::Menu).back().record;
            ASSERT_GE(menu.items.size(), 3u);
            EXPECT_EQ(menu.items[2].text, "Show fields");
            EXPECT_EQ(menu.items[2].grayed, file != FixturePath("m2_tff.m2v")) << file;
        }
    });
}

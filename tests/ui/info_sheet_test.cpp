// The information sheet: caption, pages made when first shown, their texts
// with and without a record, and its buttons.
#include <QTabWidget>

#include "common/temp_file.h"

#include "dialog_harness.h"
#include "present/sheet_text.h"

using namespace ui_test;

namespace {

// What one opening of the sheet showed, copied out while it was open so that a test can check it
// after the sheet has closed.
struct Sheet {
    std::string caption;
    std::vector<std::string> tabs;
    std::vector<std::string> buttons;
    // Starts as true, so a handler that never ran fails the check for a page made late instead of
    // passing it.
    bool detailsMadeBeforeShown = true;
    std::vector<std::string> general, details;
};

std::vector<std::string> PageLines(QWidget *holder)
{
    std::vector<std::string> lines;
    for (QObject *child : holder->children())
        if (WindowObject *page = WindowOf(qobject_cast<QWidget *>(child)))
            for (int id = IDC_LINE1; id <= IDC_LINE4; id++)
                lines.push_back(TextOf(*page->Object(), id).toStdString());
    return lines;
}

// Clicks the info button and returns what the sheet showed. The sheet is modal, so its contents
// are gathered by the onDialog handler, which has to be set before the click. Call it from the
// steps given to Run, once any file is loaded.
Sheet OpenSheet(Harness &h, CMainDlg &dlg)
{
    Sheet s;
    h.onDialog = [&](ModalRecord &r) {
        s.caption = r.caption;
        QWidget *w = WidgetOf(r.window->m_hWnd);
        auto *tabs = w->findChild<QTabWidget *>();
        for (int i = 0; i < tabs->count(); i++)
            s.tabs.push_back(tabs->tabText(i).toStdString());
        // Looks only at direct children of the sheet, so a button inside a page would not be
        // listed.
        for (QObject *child : w->children())
            if (auto *b = dynamic_cast<ButtonWidget *>(child))
                s.buttons.push_back(b->text().toStdString());
        s.general = PageLines(tabs->widget(0));
        // Has to come before the switch to tab 1, because showing that tab is what makes its page.
        s.detailsMadeBeforeShown = !PageLines(tabs->widget(1)).empty();
        tabs->setCurrentIndex(1);
        s.details = PageLines(tabs->widget(1));
        return IDOK;
    };
    QTest::mouseClick(Control(dlg, IDC_INFO), Qt::LeftButton);
    return s;
}

// The four lines the formatter gives for a record and a page title, to compare a whole page with.
std::vector<std::string> Expected(const MpegInfo *info, const char *title)
{
    char lines[4][80];
    FormatSheetLines(lines, info, title);
    return {lines[0], lines[1], lines[2], lines[3]};
}

}  // namespace

TEST(InfoSheet, WithoutARecordShowsDotsUnderNoVideoLoaded)
{
    Harness h;
    CMainDlg dlg;
    Sheet s;
    h.Run(dlg, [&] { s = OpenSheet(h, dlg); });
    EXPECT_EQ(s.caption, "No video loaded!");
    EXPECT_EQ(s.tabs, (std::vector<std::string>{"General", "Details"}));
    EXPECT_EQ(s.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    // Exactly four lines also means that the tab holds a single page.
    EXPECT_EQ(s.general, std::vector<std::string>(4, "."));
    EXPECT_EQ(s.details, std::vector<std::string>(4, "."));
}

TEST(InfoSheet, PagesShowTheRecordWhenFirstShown)
{
    Harness h;
    CMainDlg dlg;
    Sheet s;
    h.Run(dlg, [&] {
        dlg.LoadVideo(SamplePath().c_str());
        s = OpenSheet(h, dlg);
    });
    EXPECT_EQ(s.caption, SamplePath());
    EXPECT_FALSE(s.detailsMadeBeforeShown);
    ASSERT_EQ(s.general.size(), 4u);
    EXPECT_EQ(s.general[0], "Width:         352");
    EXPECT_EQ(s.general[2], "Framerate: 25.00");
    ASSERT_EQ(s.details.size(), 4u);
    EXPECT_EQ(s.details[0], "Nr of Pics:         100");
    EXPECT_EQ(s.details[2], "Audio:\t\tyes");
    // Both pages end with the header's bit rate; Details adds the measured one.
    EXPECT_EQ(s.details[3], s.general[3] + ", measured 1640 kbit/s");
    // The literals above pin single lines; this compares all four with the formatter's output. The
    // record is read after Run has returned, while dlg still exists.
    EXPECT_EQ(s.general, Expected(currentInfo, "General"));
    EXPECT_EQ(s.details, Expected(currentInfo, "Details"));
}

TEST(InfoSheet, AfterAFailedLoadShowsNothingOfTheFileBefore)
{
    zunt_test::TempDir tmp;
    // Refused before any header is read: a text file, a transport stream, an empty file.
    for (const std::vector<uint8_t> &bytes :
         {std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}, std::vector<uint8_t>(188, 0x47), std::vector<uint8_t>{}}) {
        std::string refused = tmp.Write("refused.bin", bytes);
        Harness h;
        CMainDlg dlg;
        Sheet s;
        h.Run(dlg, [&] {
            // Loads a good file first, so that anything left over from it would show up as its
            // path or its numbers instead of the dots.
            dlg.LoadVideo(SamplePath().c_str());
            dlg.LoadVideo(refused.c_str());
            s = OpenSheet(h, dlg);
        });
        // As with no file at all: the failed one is not shown as if loaded.
        EXPECT_EQ(s.caption, "No video loaded!");
        EXPECT_EQ(s.general, (std::vector<std::string>{".", ".", ".", "."}));
        EXPECT_EQ(s.details, (std::vector<std::string>{".", ".", ".", "."}));
    }
}

// The "Details" page's fifth line names a transport stream's video PID; it
// is empty for the other kinds and on the "General" page.
TEST(InfoSheet, DetailsNameTheTransportStreamsVideoPid)
{
    // Naming the pair type once fixes the list's element type, so the other entries can be plain
    // braces.
    for (const auto &[file, line] : {std::pair<std::string, std::string>{"ts_m2ts.m2ts", "Transport stream, PID 0x1011"},
                                     {"ts_m2v_mp2.ts", "Transport stream, PID 0x0100"},
                                     {"ps2_dvd_ac3.mpg", ""}}) {
        Harness h;
        CMainDlg dlg;
        std::string general, details;
        h.onDialog = [&](ModalRecord &r) {
            auto *tabs = WidgetOf(r.window->m_hWnd)->findChild<QTabWidget *>();
            tabs->setCurrentIndex(1);
            for (int page = 0; page < 2; page++)
                for (QObject *child : tabs->widget(page)->children())
                    if (WindowObject *w = WindowOf(qobject_cast<QWidget *>(child)))
                        (page == 0 ? general : details) = TextOf(*w->Object(), IDC_LINE5).toStdString();
            return IDOK;
        };
        h.Run(dlg, [&] {
            dlg.LoadVideo(FixturePath(file).c_str());
            QTest::mouseClick(Control(dlg, IDC_INFO), Qt::LeftButton);
        });
        // The PID is shown with four hex digits, so 0x100 reads 0x0100.
        EXPECT_EQ(details, line) << file;
        EXPECT_EQ(general, "") << file;
    }
}

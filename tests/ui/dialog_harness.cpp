/*
 * Runs the main dialog in a test with nobody at the screen. A Harness installs an answerer that
 * replies to modal windows from queued answers or defaults and records each reply in shown, while
 * the main dialog itself is let through. Run starts the test's steps from inside the dialog's own
 * event loop and closes it afterwards. The free functions send input to the widgets or read back
 * texts and pictures, so they need a dialog whose window exists.
 */
#include "dialog_harness.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "common/temp_file.h"
#include "ui/platform/profile.h"
#include "ui/platform/recently_used.h"

namespace ui_test {

namespace {

// One Qt application for the whole test program.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so both must outlive this call.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication *app_ = nullptr;
};

// Registered during static initialisation, so the application exists before the first test;
// googletest owns and deletes the environment.
const testing::Environment *const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

Harness::Harness(bool freshSettings)
{
    // The settings of a test run live in a folder of their own, never the
    // user's; each harness starts from none unless it continues a run.
    static zunt_test::TempDir settings;
    // The folder is static, so a harness that passes false finds the settings its predecessor
    // left.
    if (freshSettings) {
        UseProfileFolder(settings.path());
        // The desktop's recent list too (recently-used.xbel there).
        setenv("XDG_DATA_HOME", settings.path().c_str(), 1);
        unlink(RecentListPath().c_str());
    }
    ModalHistory().clear();
    // The record is passed by reference: changes to its file name and filter are the reply, along
    // with the returned value.
    SetModalAnswerer([this](ModalRecord &r) -> std::optional<int> {
        if (r.kind == ModalRecord::Dialog && r.templateId == IDD_MAIN)
            return std::nullopt;
        // Read before the reply, so each entry holds the status line as it stood when the modal
        // window came up. Early windows may come before there is a main dialog.
        std::string status = g_pMainDlg && g_pMainDlg->m_hWnd ? TextOf(*g_pMainDlg, IDC_STATUS).toStdString() : "";
        std::optional<int> answer;
        std::string suggested = r.fileName;
        switch (r.kind) {
        case ModalRecord::MessageBox:
            // The low four bits select the buttons; masking them keeps an icon flag from hiding a
            // yes/no question.
            if ((r.type & 0xF) != MB_YESNO) {
                answer = IDOK;
            } else {
                answer = yesNoAnswers.empty() ? IDYES : yesNoAnswers.front();
                if (!yesNoAnswers.empty())
                    yesNoAnswers.pop_front();
            }
            break;
        case ModalRecord::FileDialog:
            // An empty string in the queue means cancel and is used up like a file name: "" then
            // "b.mpg" cancels the first dialog and picks b.mpg in the second.
            if (fileAnswers.empty() || fileAnswers.front().empty()) {
                answer = IDCANCEL;
            } else {
                r.fileName = fileAnswers.front();
                answer = IDOK;
            }
            if (!fileAnswers.empty())
                fileAnswers.pop_front();
            if (!filterAnswers.empty()) {
                r.filterIndex = filterAnswers.front();
                filterAnswers.pop_front();
            }
            break;
        case ModalRecord::Menu:
            answer = menuAnswers.empty() ? 0 : menuAnswers.front();
            if (!menuAnswers.empty())
                menuAnswers.pop_front();
            break;
        case ModalRecord::Dialog:
            answer = onDialog ? onDialog(r) : IDOK;
            break;
        }
        shown.push_back({r, status});
        // The record outlives the window, so the pointer is not kept.
        shown.back().record.window = nullptr;
        shown.back().record.fileName = suggested;  // what the dialog offered
        return answer;
    });
}

// The answerer holds this harness's address and must not outlive it.
Harness::~Harness() { SetModalAnswerer(nullptr); }

std::vector<Shown> Harness::Of(ModalRecord::Kind kind) const
{
    std::vector<Shown> result;
    for (const Shown &s : shown)
        if (s.record.kind == kind)
            result.push_back(s);
    return result;
}

int Harness::Run(CMainDlg &dlg, const std::function<void()> &steps)
{
    // The timer fires once DoModal runs its event loop. A failed ASSERT in steps leaves only that
    // function, so the dialog is still closed and DoModal can return. Steps may also have closed
    // it already, hence the check.
    QTimer::singleShot(0, [&dlg, steps] {
        Activate(dlg);
        steps();
        if (dlg.m_hWnd)
            CloseBox(dlg);
    });
    return dlg.DoModal();
}

ModalRecord RightClick(Harness &h, CMainDlg &dlg)
{
    QWidget *w = WidgetOf(dlg.m_hWnd);
    QPoint at(w->width() - 20, w->height() - 20);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    std::vector<Shown> menus = h.Of(ModalRecord::Menu);
    return menus.empty() ? ModalRecord(ModalRecord::Menu) : menus.back().record;
}

void CloseBox(CWnd &dlg)
{
    QCloseEvent e;
    QApplication::sendEvent(WidgetOf(dlg.m_hWnd), &e);
}

void Activate(CWnd &dlg)
{
    QWidget *w = WidgetOf(dlg.m_hWnd);
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

QWidget *Control(CWnd &dlg, int id)
{
    CWnd *item = dlg.GetDlgItem(id);
    return item ? WidgetOf(item->m_hWnd) : nullptr;
}

QString TextOf(CWnd &dlg, int id)
{
    CWnd *item = dlg.GetDlgItem(id);
    return item && item->m_hWnd ? item->m_hWnd->Text() : QString();
}

QImage PictureImage(CMainDlg &dlg)
{
    HBITMAP bitmap = dlg.m_picture.GetBitmap();
    return bitmap ? bitmap->image : QImage();
}

QPoint ListLinePoint(CMainDlg &dlg, int visibleLine)
{
    QWidget *list = WidgetOf(dlg.m_list.m_hWnd);
    return list->geometry().topLeft() + QPoint(30, 2 + 12 * visibleLine + 6);
}

void DragThumb(CMainDlg &dlg, int position)
{
    auto *bar = dynamic_cast<ScrollBarWidget *>(Control(dlg, IDC_SCROLLBAR));
    ASSERT_NE(bar, nullptr);
    // Tracking, then the release.
    bar->setSliderDown(true);
    // While the slider is held down, Qt reports this as a drag.
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
}

QImage ReadTga(const std::string &path)
{
    std::vector<uint8_t> bytes = zunt_test::ReadAll(path);
    if (bytes.size() < 18)
        return QImage();
    int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
    // Accepts just an 18-byte header plus three bytes a pixel: a 2 x 2 picture must be 30 bytes
    // long. Otherwise the result is a null image.
    if (bytes.size() != 18 + (size_t)width * height * 3)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    const uint8_t *p = bytes.data() + 18;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++, p += 3)
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    return image;
}

QImage CliFrame(const std::string &file, int frame, const std::string &out)
{
    std::string command = std::string(ZUNT_CLI) + " frame '" + file + "' " + std::to_string(frame) + " '" + out +
                          "' 2>/dev/null";
    // A failed command also gives a null image, so a leftover file at out is not read as the
    // result.
    if (system(command.c_str()) != 0)
        return QImage();
    return ReadTga(out);
}

}  // namespace ui_test

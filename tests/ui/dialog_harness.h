// Runs the main dialog modally on the offscreen platform with the test's
// steps inside its message loop, answering file dialogs, message boxes and
// menus as a user would.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/paths.h"

#include "ui/app/main_dlg.h"
#include "ui/app/resource.h"
#include "ui/platform/control_widgets.h"
#include "ui/platform/dialog_widget.h"
#include "ui/platform/gdi_objects.h"
#include "ui/platform/modal_answer.h"
#include "ui/platform/window_object.h"

namespace ui_test {

// What a box showed, with the status line at that moment.
struct Shown {
    ModalRecord record;
    std::string status;
};

class Harness {
public:
    // freshSettings: forget what an earlier harness's windows remembered.
    explicit Harness(bool freshSettings = true);
    ~Harness();

    // File names the file dialogs get, in order; an empty name cancels.
    std::deque<std::string> fileAnswers;
    // Filters chosen in the file dialogs (from 1), in order; none: as offered.
    std::deque<DWORD> filterAnswers;
    // Menu commands chosen, in order; 0 chooses nothing. Unanswered menus
    // choose nothing.
    std::deque<int> menuAnswers;
    // Answers to Yes/No boxes, in order (IDYES, IDNO); unanswered: IDYES.
    std::deque<int> yesNoAnswers;
    // Called for every other dialog (about box, property sheet) while it
    // is open; returns its result. Default: IDOK.
    std::function<int(ModalRecord &)> onDialog;
    std::vector<Shown> shown;

    std::vector<Shown> Of(ModalRecord::Kind kind) const;

    // Runs dlg modally; steps run inside its loop, then the close box ends
    // it unless the steps ended it. Returns DoModal's result.
    int Run(CMainDlg &dlg, const std::function<void()> &steps);
};

// A right-click near the dialog's bottom-right corner; the context menu as
// the harness recorded it (no items when none was shown).
ModalRecord RightClick(Harness &h, CMainDlg &dlg);
// A click on the window's close box, as the window manager sends it.
void CloseBox(CWnd &dlg);
// Makes the dialog the active window, as the window manager would.
void Activate(CWnd &dlg);
// Widget of a control of the dialog.
QWidget *Control(CWnd &dlg, int id);
QString TextOf(CWnd &dlg, int id);
// The image shown by the frame picture, in device pixels.
QImage PictureImage(CMainDlg &dlg);
// The point inside the dialog's client area at the list's line (line
// counted from the first visible one).
QPoint ListLinePoint(CMainDlg &dlg, int visibleLine);
// Drags the list's scroll bar thumb to position and lets it go.
void DragThumb(CMainDlg &dlg, int position);
// A QImage of width x height BGR pixels as a TGA written by zunt-cli frame.
QImage ReadTga(const std::string &path);
// Runs zunt-cli frame FILE N OUT and returns the TGA's image.
QImage CliFrame(const std::string &file, int frame, const std::string &out);

using zunt_test::FixturePath;
using zunt_test::SamplePath;

}  // namespace ui_test

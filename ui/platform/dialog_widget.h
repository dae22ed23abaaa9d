// The Qt widgets behind dialogs: top-level dialogs and the child dialogs
// that property pages are.
#pragma once

#include <QDialog>
#include <memory>

#include "ui/platform/menu.h"
#include "ui/platform/window_object.h"

class CDialog;
struct DialogResource;

// The bottom-right corner of a window with a sizing border (WS_THICKFRAME).
class SizeGrip : public QWidget {
public:
    explicit SizeGrip(QWidget *window);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_resizing = false;
    QPoint m_start;
    QSize m_size;
};

class DialogWidget : public QDialog, public WindowObject {
public:
    DialogWidget(QWidget *owner, const QString &caption, DWORD style, DWORD exStyle);
    ~DialogWidget() override;

    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CMenu *SystemMenu() override { return m_systemMenu.get(); }
    // Ends exec() with result, or makes a later exec() return at once.
    void End(int result);
    bool Ended() const { return m_ended; }
    int Result() const { return m_result; }

protected:
    // Keys the window itself handles whichever of its controls has the
    // focus, as the platform's default processing does: Alt+Space (window
    // menu), Alt+F4 (close) and F1 (WM_HELP to the dialog).
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void reject() override;

private:
    void ShowSystemMenu();
    int DefaultButtonId() const;
    std::unique_ptr<CMenu> m_systemMenu;
    SizeGrip *m_grip = nullptr;
    int m_wheelRest = 0;
    int m_translatedKey = 0;  // a key PreTranslateMessage took, until released
    bool m_ended = false;
    int m_result = 0;
};

// A dialog inside another window (a property page).
class ChildDialogWidget : public QWidget, public WindowObject {
public:
    ChildDialogWidget(QWidget *parent, DWORD style);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// Dialog units of a template's font, and the template's controls.
QFont DialogFont(const DialogResource &resource);
QRect DialogUnitsToPixels(const QFont &font, int x, int y, int cx, int cy);
void CreateDialogControls(QWidget *dialog, const DialogResource &resource);
// Focus to the first control with WS_TABSTOP.
void FocusFirstTabStop(QWidget *dialog);
// Runs a built dialog window modally for dlg (the answerer may answer it
// instead) and destroys the window afterwards.
int RunModalWindow(CWnd *dlg, DialogWidget *window, UINT templateId, BOOL (*init)(CWnd *));

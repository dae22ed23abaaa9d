// The Qt widgets behind the controls.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "ui/platform/window_object.h"

struct DialogItem;

// Static control: text, white rectangle, icon or bitmap.
class StaticWidget : public QWidget, public WindowObject {
public:
    StaticWidget(QWidget *parent, const DialogItem &item);
    ~StaticWidget() override;
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetText(const QString &text) override;
    QString Text() const override { return m_text; }
    HBITMAP Bitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent *e) override;
    // Keys reach a static that has the focus when it asks for them.
    void keyPressEvent(QKeyEvent *e) override;
    // WM_SETFOCUS and WM_KILLFOCUS, with the window on the other side.
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    CWnd *MakeWrapper() override;

private:
    void PaintNative();
    void FitToImage();
    QString m_text;
    HBITMAP m_bitmap = nullptr;
    HICON m_icon = nullptr;
};

class ButtonWidget : public QPushButton, public WindowObject {
public:
    ButtonWidget(QWidget *parent, const DialogItem &item);
    void SetText(const QString &text) override { setText(text); }
    QString Text() const override { return text(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    CWnd *MakeWrapper() override;
};

class EditWidget : public QLineEdit, public WindowObject {
public:
    EditWidget(QWidget *parent, const DialogItem &item);
    void SetText(const QString &text) override { setText(text); }
    QString Text() const override { return text(); }

protected:
    CWnd *MakeWrapper() override;
};

class GroupWidget : public QGroupBox, public WindowObject {
public:
    GroupWidget(QWidget *parent, const DialogItem &item);
    void SetText(const QString &text) override { setTitle(text); }
    QString Text() const override { return title(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    CWnd *MakeWrapper() override;
};

// A Qt scroll bar that never moves by itself: every user action goes to
// notify as the platform's scroll code (SB_THUMBTRACK with the thumb's place
// while it is dragged), and the thumb goes back to position() unless the
// handler moved it.
void ActLikeThePlatform(QScrollBar *bar, const std::function<void(UINT, int)> &notify,
                        const std::function<int()> &position);

// The bar never moves by itself: every user action becomes WM_VSCROLL to
// the parent, and only SBM_SETPOS moves the thumb, as on the platform.
class ScrollBarWidget : public QScrollBar, public WindowObject {
public:
    ScrollBarWidget(QWidget *parent, const DialogItem &item);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    CWnd *MakeWrapper() override;

private:
    void Notify(UINT code, int pos);
    int m_min = 0, m_max = 0, m_pos = 0;
};

// A plain child window made at run time (CWnd::CreateEx), with the window
// scroll bars that WS_HSCROLL and WS_VSCROLL give it. Like the platform's
// they appear only while their range is larger than their page, take their
// room from the client area, and report to the window itself (WM_HSCROLL,
// WM_VSCROLL); only SetScrollInfo moves their thumbs.
#pragma once

#include <QScrollBar>
#include <QWidget>

#include "ui/platform/window_object.h"

class ChildWindowWidget : public QWidget, public WindowObject {
public:
    ChildWindowWidget(QWidget *parent, int id, DWORD style);

    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Less the scroll bars shown.
    QSize ClientSize() const override;

    // nBar SB_HORZ or SB_VERT.
    int SetScrollInfo(int nBar, const SCROLLINFO &info);
    bool GetScrollInfo(int nBar, SCROLLINFO *info) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void childEvent(QChildEvent *e) override;

private:
    struct Bar {
        QScrollBar *widget = nullptr;
        int min = 0, max = 0, pos = 0;
        UINT page = 0;
        int Last() const { return page > 0 ? max - (int)page + 1 : max; }
        bool Needed() const { return widget && Last() > min; }
    };
    Bar &BarOf(int nBar) { return nBar == SB_HORZ ? m_horz : m_vert; }
    const Bar &BarOf(int nBar) const { return nBar == SB_HORZ ? m_horz : m_vert; }
    void MakeBar(Bar &bar, Qt::Orientation orientation, UINT message);
    void PlaceBars();
    void RaiseBars();
    void Notify(UINT message, UINT code, int pos);
    Bar m_horz, m_vert;
    QWidget *m_corner = nullptr;  // the square between two bars
};

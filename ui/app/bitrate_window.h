// The "Bitrate" window (context menu and Ctrl+B): the loaded file's bitrate
// plot, the limit line's rate, and a click in the plot shows that frame in
// the main window; the shown frame is marked.
#pragma once

#include <QWidget>

#include "present/bitrate.h"
#include "ui/plot/bitrate_plot.h"

class QDoubleSpinBox;
class QLabel;
class QTimer;

// The plot itself: a click picks the picture under it.
class BitratePlotView : public QWidget {
public:
    explicit BitratePlotView(QWidget *parent);
    BitrateProfile profile;
    BitratePlotOptions options;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class BitrateWindow : public QWidget {
public:
    // The one window, made at the first call.
    static BitrateWindow *Instance();
    // Measures the loaded record again and shows the window.
    void ShowFor(const MpegInfo *info);
    BitratePlotView *Plot() const { return plot_; }

private:
    BitrateWindow();
    // Follows the main window: a new file, another shown frame.
    void Follow();
    void Measure(const MpegInfo *info);

    BitratePlotView *plot_;
    QDoubleSpinBox *limit_;
    QLabel *summary_;
    QTimer *follow_;
    const void *measured_ = nullptr;  // the sizes array measured; a new load makes a new one
    int measuredCount_ = -1;
};

/*
 * Plots the loaded file's bitrate in a window of its own and keeps it in step with the main
 * window. ShowFor measures the record, marks the selected frame and starts a timer; from then on
 * Follow compares the main dialog's record and selection with what was last plotted, and measures
 * or repaints only on a difference. The plot view holds the profile and options it paints from, so
 * whoever changes them must also call update(). A click goes the other way: it selects a line in
 * the main list, which decodes and shows that frame.
 */
#include "ui/app/bitrate_window.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/app/main_dlg.h"

namespace {

// DVD video's highest video rate, the usual limit to check against.
constexpr double kDvdLimit = 9.8;

// Takes bits per second and drops the decimals: 9800000 becomes "9800 kbit/s".
QString Kbit(double rate) { return QString::number(rate / 1000, 'f', 0) + " kbit/s"; }

}  // namespace

BitratePlotView::BitratePlotView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(360, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

void BitratePlotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawBitratePlot(painter, QRectF(rect()), profile, options);
}

void BitratePlotView::mousePressEvent(QMouseEvent *event)
{
    int picture = PlotPictureAt(profile, QRectF(rect()), event->position().x());
    if (picture < 0 || event->button() != Qt::LeftButton || !g_pMainDlg || !g_pMainDlg->m_pInfo)
        return;
    // The main window's list shows it, as a click on its line does.
    g_pMainDlg->m_list.SelectLine(FrameOfPicture(profile, picture));
    // Read back from the list, not taken from the click: SelectLine limits the line to the list,
    // and a cancelled decode returns to the frame shown before.
    options.markedFrame = g_pMainDlg->m_list.m_nSelected;
    update();
}

BitrateWindow *BitrateWindow::Instance()
{
    // Closing the window only hides it, as it is not set to delete itself, so this pointer stays
    // good and the limit chosen is still there at the next call.
    static BitrateWindow *window = new BitrateWindow;
    return window;
}

BitrateWindow::BitrateWindow() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle("Bitrate");
    // Without this an open bitrate window would keep the application running after the main window
    // has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel("&Limit:");
    limit_ = new QDoubleSpinBox;
    limit_->setRange(0, 1000);
    limit_->setDecimals(2);
    limit_->setSingleStep(0.1);
    limit_->setSuffix(" Mbit/s");
    limit_->setSpecialValueText("none");
    limit_->setValue(kDvdLimit);
    limit_->setToolTip("A level line at this rate (9.8 Mbit/s: DVD video); 0 for none");
    label->setBuddy(limit_);
    summary_ = new QLabel;
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setWordWrap(true);  // a narrow window keeps all of it
    top->addWidget(label);
    top->addWidget(limit_);
    top->addSpacing(12);
    top->addWidget(summary_, 1);
    plot_ = new BitratePlotView(this);
    // Set by hand because valueChanged is connected only further down, after the box got its
    // value. The box holds Mbit/s, the plot bits per second: 9.8 becomes 9800000.
    plot_->options.limit = kDvdLimit * 1e6;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(plot_, 1);
    resize(960, 420);
    connect(limit_, &QDoubleSpinBox::valueChanged, this, [this](double mbit) {
        plot_->options.limit = mbit * 1e6;
        plot_->update();
    });
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // The main window has no signal for a new file or frame: a look ten
    // times a second costs nothing and keeps the main window's code apart.
    follow_ = new QTimer(this);
    follow_->setInterval(100);
    connect(follow_, &QTimer::timeout, this, [this] { Follow(); });
}

void BitrateWindow::Measure(const MpegInfo *info)
{
    plot_->profile = MeasureBitrate(info);
    // The array's address and the picture count together identify what was measured. With no
    // record they are null and -1, the same values Follow compares with, so an empty main window
    // is not measured again at each tick.
    measured_ = info ? info->picSize : nullptr;
    measuredCount_ = info ? info->picCount : -1;
    const BitrateProfile &p = plot_->profile;
    // Must come before the summary, which indexes sizes and types with the largest picture.
    if (p.pictures == 0) {
        summary_->setText("No pictures to measure");
    } else {
        int largest = p.largestPicture;
        summary_->setText(QString("Average %1, peak second %2, peak GOP %3; largest picture %4 bytes (frame %5, %6)")
                              .arg(Kbit(p.average), Kbit(p.peakSecond), Kbit(p.peakGop))
                              .arg(p.sizes[largest])
                              .arg(FrameOfPicture(p, largest))
                              .arg(QChar(p.types[largest])));
    }
    QString name = info && info->path[0] ? QString::fromLocal8Bit(info->path).section('/', -1) : QString();
    setWindowTitle(name.isEmpty() ? "Bitrate" : "Bitrate - " + name);
}

void BitrateWindow::Follow()
{
    // The timer is not stopped when the window closes; a hidden window just skips the work, and
    // ShowFor measures afresh.
    if (!isVisible() || !g_pMainDlg)
        return;
    const MpegInfo *info = g_pMainDlg->m_pInfo;
    if ((info ? info->picSize : nullptr) != measured_ || (info ? info->picCount : -1) != measuredCount_) {
        Measure(info);
        plot_->update();
    }
    int shown = info ? g_pMainDlg->m_list.m_nSelected : -1;
    if (shown != plot_->options.markedFrame) {
        plot_->options.markedFrame = shown;
        plot_->update();
    }
}

void BitrateWindow::ShowFor(const MpegInfo *info)
{
    Measure(info);
    plot_->options.markedFrame = info && g_pMainDlg ? g_pMainDlg->m_list.m_nSelected : -1;
    plot_->update();
    follow_->start();
    show();
    raise();
    activateWindow();
}

void CMainDlg::OnBitrate() { BitrateWindow::Instance()->ShowFor(m_pInfo); }

/*
 * Draws a bitrate profile with a QPainter and maps a horizontal position on that drawing back to a
 * picture. DrawBitratePlot chooses the two vertical scales, packs them with the plot area into a
 * Scale and hands that to the helpers, which paint from back to front: bars, axes, rate curve,
 * labelled levels, marker, legend. PlotPictureAt rebuilds the same horizontal mapping from the
 * same rectangle, so drawing and hit testing have to keep sharing BitratePlotArea, ColumnPictures
 * and LargestOf. No state is kept between calls.
 */
#include "ui/plot/bitrate_plot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Text and margins in logical pixels: the painter's device scales them at
// 200 %.
constexpr double kText = 12;

// 1, 2 or 5 times a power of ten, at least v.
double NiceCeil(double v)
{
    // Zero, negative and NaN inputs all end here; the result is a divisor in Scale, so it must not
    // be zero.
    if (!(v > 0))
        return 1;
    // For v = 8.64e6, p is 1e6; 1e6, 2e6 and 5e6 are too small, so 1e7 is returned. The factor
    // just below one keeps rounding error from lifting a v meant to be 2e6 up to 5e6.
    double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v * 0.999999)
            return m * p;
    return 10 * p;
}

// Maps pictures, bit rates and bytes to painter coordinates. The picture count and both tops are
// divisors, so the callers build a Scale only once the count is known to be positive. Picture
// positions may be fractional: X(i) is the left edge of bar i, X(i + 0.5) its centre. Heights are
// subtracted from the bottom because y grows downwards.
struct Scale {
    QRectF area;
    int pictures;
    double rateTop;  // bit/s at the area's top
    double sizeTop;  // bytes at the area's top

    double X(double picture) const { return area.left() + picture * area.width() / pictures; }
    double RateY(double rate) const { return area.bottom() - rate / rateTop * area.height(); }
    double SizeY(double bytes) const { return area.bottom() - bytes / sizeTop * area.height(); }
};

// The first and the end column of the plot area.
int Columns(const QRectF &area) { return std::max(1, (int)std::floor(area.width())); }

// Pictures [first, end) whose bar's centre falls in pixel column c.
void ColumnPictures(const Scale &s, int c, int *first, int *end)
{
    // Bar i has its centre at (i + 0.5) / perColumn, hence the 0.5 below. With 1000 pictures on
    // 400 pixels perColumn is 2.5: column 0 gets pictures 0 and 1, column 1 gets 2 to 4. One
    // column's end is the next one's first, so no picture is counted twice.
    double perColumn = s.pictures / s.area.width();
    *first = (int)std::ceil(c * perColumn - 0.5);
    *end = (int)std::ceil((c + 1) * perColumn - 0.5);
    *first = std::clamp(*first, 0, s.pictures);
    *end = std::clamp(*end, *first, s.pictures);
}

int LargestOf(const BitrateProfile &p, int first, int end)
{
    // The range must not be empty, which callers check first. Of equal sizes the earliest picture
    // wins, so a bar's colour and the picture found under it agree.
    int best = first;
    for (int i = first + 1; i < end; i++)
        if (p.sizes[i] > p.sizes[best])
            best = i;
    return best;
}

void Bars(QPainter &painter, const Scale &s, const BitrateProfile &p)
{
    // PlotPictureAt branches on the same width of 2; change both together, or a click finds
    // another picture than the one drawn.
    double width = s.area.width() / s.pictures;
    painter.setPen(Qt::NoPen);
    if (width >= 2) {
        // A gap of a pixel between bars that are wide enough to show it.
        double gap = width >= 4 ? 1 : 0;
        for (int i = 0; i < s.pictures; i++) {
            QRectF bar(QPointF(s.X(i) + gap / 2, s.SizeY(p.sizes[i])), QPointF(s.X(i + 1) - gap / 2, s.area.bottom()));
            painter.fillRect(bar, PlotTypeColour(TypeSlot(p.types[i])));
        }
        return;
    }
    // Narrow bars: each pixel column shows the largest picture of those it covers.
    int columns = Columns(s.area);
    for (int c = 0; c < columns; c++) {
        int first, end;
        ColumnPictures(s, c, &first, &end);
        // Between 1 and 2 pixels per bar some columns hold no bar centre: with 300 pictures on 400
        // pixels, column 1 stays empty.
        if (first >= end)
            continue;
        int i = LargestOf(p, first, end);
        double x = s.area.left() + c;
        painter.fillRect(QRectF(QPointF(x, s.SizeY(p.sizes[i])), QPointF(x + 1, s.area.bottom())),
                         PlotTypeColour(TypeSlot(p.types[i])));
    }
}

QString Mbit(double rate) { return QString::number(rate / 1e6, 'f', 2) + " Mbit/s"; }

// A horizontal line across the area with its label above its right end;
// labels of close lines stand side by side, not over each other (taken
// holds the labels drawn so far).
void Level(QPainter &painter, const Scale &s, double rate, const QColor &colour, Qt::PenStyle style,
           const QString &label, std::vector<QRectF> *taken)
{
    // A limit of 0 means no line and ends here.
    if (!(rate > 0) || rate > s.rateTop)
        return;
    double y = s.RateY(rate);
    painter.setPen(QPen(colour, 1.5, style));
    painter.drawLine(QPointF(s.area.left(), y), QPointF(s.area.right(), y));
    QFontMetricsF metrics(painter.font());
    double w = metrics.horizontalAdvance(label);
    QRectF back(s.area.right() - w - 6, y - 3 - metrics.ascent(), w + 4, metrics.height());
    // Moving left of one label can run into another that was already tested, so the scan repeats
    // until a whole pass moves nothing. Each move goes strictly left, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRectF &t : *taken)
            if (back.intersects(t)) {
                back.moveRight(t.left() - 10);
                moved = true;
            }
    }
    taken->push_back(back);
    // The translucent white keeps the text readable over the bars.
    painter.fillRect(back, QColor(255, 255, 255, 200));
    painter.setPen(colour);
    painter.drawText(QPointF(back.left() + 2, y - 3), label);
}

// The step of the time axis's labels: at least minGap pixels apart.
double TimeStep(const Scale &s, double fps, double minGap)
{
    // 9000 pictures at 25 per second are 360 s; on 720 pixels that is 2 pixels per second, so a
    // minGap of 70 rejects 30 s (60 pixels) and takes 60 s. Beyond an hour the step is a whole
    // number of hours.
    double pixelsPerSecond = s.area.width() / (s.pictures / fps);
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0})
        if (step * pixelsPerSecond >= minGap)
            return step;
    return 3600 * std::ceil(minGap / (3600 * pixelsPerSecond));
}

void Axes(QPainter &painter, const Scale &s, const BitrateProfile &p)
{
    QFontMetricsF metrics(painter.font());
    // Rate grid and its labels on the left, sizes on the right.
    for (int k = 0; k <= 4; k++) {
        // Both scales start at zero and fill the same height, so one y serves the rate label and
        // the size label: a rateTop of 10e6 gives 0, 2.5, 5, 7.5 and 10.
        double rate = s.rateTop * k / 4;
        double y = s.RateY(rate);
        painter.setPen(QPen(QColor(225, 225, 225), 1));
        if (k > 0 && k < 4)
            painter.drawLine(QPointF(s.area.left(), y), QPointF(s.area.right(), y));
        painter.setPen(QColor(60, 60, 60));
        QString left = QString::number(rate / 1e6, 'g', 3);
        painter.drawText(QPointF(s.area.left() - 6 - metrics.horizontalAdvance(left), y + metrics.ascent() / 2 - 1),
                         left);
        QString right = QString::number(s.sizeTop * k / 4 / 1000, 'g', 3);
        painter.drawText(QPointF(s.area.right() + 6, y + metrics.ascent() / 2 - 1), right);
    }
    // The rotation turns about the translated origin, so the title is centred by starting half its
    // width before 0; restore drops the transform before anything else is drawn.
    painter.save();
    painter.translate(s.area.left() - 4.2 * kText, s.area.center().y());
    painter.rotate(-90);
    QString rateTitle = "Mbit/s per second";
    painter.drawText(QPointF(-metrics.horizontalAdvance(rateTitle) / 2, 0), rateTitle);
    painter.restore();
    painter.save();
    painter.translate(s.area.right() + 4.6 * kText, s.area.center().y());
    painter.rotate(90);
    QString sizeTitle = "picture kB";
    painter.drawText(QPointF(-metrics.horizontalAdvance(sizeTitle) / 2, 0), sizeTitle);
    painter.restore();

    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(s.area);

    // GOP starts as ticks under the time axis.
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    for (const BitrateSpan &g : p.gops) {
        // Half a pixel past a whole number is a pixel's centre, so the thin line falls on one
        // column.
        double x = std::floor(s.X(g.firstPicture)) + 0.5;
        painter.drawLine(QPointF(x, s.area.bottom() + 1), QPointF(x, s.area.bottom() + 5));
    }
    // Time labels.
    double step = TimeStep(s, p.frameRate, metrics.horizontalAdvance("0:00:00") * 1.6);
    painter.setPen(QColor(60, 60, 60));
    // The small allowance keeps the last label when rounding puts t just above the duration.
    for (double t = 0; t <= p.duration + 1e-9; t += step) {
        double x = s.X(t * p.frameRate);
        painter.drawLine(QPointF(x, s.area.bottom() + 5), QPointF(x, s.area.bottom() + 8));
        QString label = PlotTime(t);
        double w = metrics.horizontalAdvance(label);
        // A label near the right end is shifted left so that it stays within the margin.
        painter.drawText(QPointF(std::min(x - w / 2, s.area.right() + 4 * kText - w), s.area.bottom() + 8 + metrics.ascent()),
                         label);
    }
}

void RateLine(QPainter &painter, const Scale &s, const BitrateProfile &p)
{
    QPainterPath path;
    bool first = true;
    for (const BitrateSpan &sec : p.seconds) {
        // Each second is a flat run over its own pictures, and lineTo(from) adds the vertical step
        // from the previous one. A second with fewer pictures gets a shorter run.
        double y = s.RateY(sec.bitRate);
        QPointF from(s.X(sec.firstPicture), y), to(s.X(sec.firstPicture + sec.pictures), y);
        if (first)
            path.moveTo(from);
        else
            path.lineTo(from);
        path.lineTo(to);
        first = false;
    }
    painter.setPen(QPen(QColor(20, 20, 20), 2));
    // drawPath also fills with the current brush; without this the open curve could be filled.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void Legend(QPainter &painter, const QRectF &whole, const Scale &s)
{
    QFontMetricsF metrics(painter.font());
    double x = s.area.left();
    double y = whole.top() + 4 + metrics.ascent();
    const char *names[3] = {"I", "P", "B"};
    for (int slot = 0; slot < 3; slot++) {
        painter.fillRect(QRectF(x, y - metrics.ascent() + 2, kText, kText - 2), PlotTypeColour(slot));
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(QPointF(x + kText + 4, y), names[slot]);
        // The width of "B" serves for all three entries, which spaces the swatches evenly.
        x += kText + 4 + metrics.horizontalAdvance("B") + 14;
    }
    painter.setPen(QPen(QColor(20, 20, 20), 2));
    painter.drawLine(QPointF(x, y - metrics.ascent() / 2), QPointF(x + 2 * kText, y - metrics.ascent() / 2));
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(QPointF(x + 2 * kText + 6, y), "bit rate per second; bars: picture sizes; ticks: GOPs");
}

}  // namespace

// Bars and legend both take their colours here, so the slot order must match the names array in
// Legend.
QColor PlotTypeColour(int slot)
{
    switch (slot) {
    case 0: return QColor(220, 50, 47);    // I
    case 1: return QColor(38, 139, 210);   // P
    case 2: return QColor(133, 173, 60);   // B
    default: return QColor(150, 150, 150);
    }
}

QString PlotTime(double seconds)
{
    // Part seconds are dropped, not rounded: 59.7 shows 0:00:59. The small addition keeps a 60
    // that was computed as slightly less from showing as 59.
    long t = std::lround(std::floor(seconds + 1e-9));
    return QString::asprintf("%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
}

QRectF BitratePlotArea(const QRectF &whole)
{
    // The margins hold the labels, titles and legend: 72 pixels left and right, 30 above, 31.2
    // below. An 800 by 400 rectangle leaves 656 by 338.8. When too little is left the whole
    // rectangle is used, at least 10 by 10, so that the width can be divided by.
    QRectF area = whole.adjusted(6 * kText, 2.5 * kText, -6 * kText, -2.6 * kText);
    if (area.width() < 10 || area.height() < 10)
        return QRectF(whole.topLeft(), QSizeF(std::max(10.0, whole.width()), std::max(10.0, whole.height())));
    return area;
}

void DrawBitratePlot(QPainter &painter, const QRectF &whole, const BitrateProfile &p, const BitratePlotOptions &options)
{
    painter.save();
    painter.fillRect(whole, Qt::white);
    QFont font = painter.font();
    font.setPixelSize((int)kText);
    painter.setFont(font);
    // This must come before Scale is built, which divides by the picture count; the early return
    // needs its own restore.
    if (p.pictures <= 0) {
        painter.setPen(QColor(60, 60, 60));
        painter.drawText(whole, Qt::AlignCenter, "No pictures to plot");
        painter.restore();
        return;
    }
    double secondTop = 0;
    for (const BitrateSpan &sec : p.seconds)
        secondTop = std::max(secondTop, sec.bitRate);
    // The top covers the seconds, the peak and the limit, so none is cut off: 8 Mbit/s becomes
    // 8.64 with headroom and then 10. A negative largestPicture means there is none to index.
    Scale s{BitratePlotArea(whole), p.pictures,
            NiceCeil(std::max({secondTop, p.peakSecond, options.limit}) * 1.08),
            NiceCeil(p.largestPicture >= 0 ? p.sizes[p.largestPicture] * 1.05 : 1)};

    Bars(painter, s, p);
    Axes(painter, s, p);
    RateLine(painter, s, p);
    std::vector<QRectF> labels;
    // The order decides who keeps the place at the right end: the limit first, then peak and
    // average move left if they collide.
    Level(painter, s, options.limit, QColor(190, 0, 150), Qt::SolidLine, "limit " + Mbit(options.limit), &labels);
    Level(painter, s, p.peakSecond, QColor(200, 110, 0), Qt::DashLine, "peak " + Mbit(p.peakSecond), &labels);
    Level(painter, s, p.average, QColor(90, 90, 90), Qt::DashLine, "average " + Mbit(p.average), &labels);
    if (options.markedFrame >= 0 && options.markedFrame < (int)p.pictureOf.size()) {
        // Frame numbers and picture positions differ, so the frame is translated before it is
        // placed at the centre of its bar.
        int picture = p.pictureOf[options.markedFrame];
        double x = std::floor(s.X(picture + 0.5)) + 0.5;
        painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, s.area.top()), QPointF(x, s.area.bottom()));
        QPainterPath mark;
        mark.moveTo(x - 5, s.area.top() - 7);
        mark.lineTo(x + 5, s.area.top() - 7);
        mark.lineTo(x, s.area.top() - 1);
        mark.closeSubpath();
        painter.fillPath(mark, QColor(0, 0, 0));
    }
    Legend(painter, whole, s);
    painter.restore();
}

int PlotPictureAt(const BitrateProfile &p, const QRectF &whole, double x)
{
    QRectF area = BitratePlotArea(whole);
    if (p.pictures <= 0 || x < area.left() || x >= area.right())
        return -1;
    // Only the horizontal mapping is used here, so the two tops are arbitrary non-zero values.
    Scale s{area, p.pictures, 1, 1};
    if (area.width() / p.pictures >= 2)
        return std::clamp((int)std::floor((x - area.left()) * p.pictures / area.width()), 0, p.pictures - 1);
    int c = std::clamp((int)std::floor(x - area.left()), 0, Columns(area) - 1), first, end;
    ColumnPictures(s, c, &first, &end);
    if (first >= end)  // a column between two bars: the nearer one
        return std::clamp((int)std::floor((x - area.left()) * p.pictures / area.width()), 0, p.pictures - 1);
    return LargestOf(p, first, end);
}

// The bitrate plot: picture sizes as bars coloured by type, the bit rate
// per second as a line, GOP starts as ticks under the time axis, the
// average, the peak second and a chosen limit as labelled lines, the shown
// frame marked. One drawing for the window and the PNG file.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "present/bitrate.h"
#include "ui/plot/bitrate_plot_options.h"

// The bars' colours, by TypeSlot (I, P, B), and for other types.
QColor PlotTypeColour(int slot);

// Where the bars and lines go inside the whole plot's rectangle.
QRectF BitratePlotArea(const QRectF &whole);

void DrawBitratePlot(QPainter &painter, const QRectF &whole, const BitrateProfile &profile,
                     const BitratePlotOptions &options);

// The picture (coding order) whose bar covers x, the largest of those that
// share x's pixel column when bars are narrower than a pixel; -1 outside
// the plot area.
int PlotPictureAt(const BitrateProfile &profile, const QRectF &whole, double x);

// "h:mm:ss" of a time in seconds.
QString PlotTime(double seconds);

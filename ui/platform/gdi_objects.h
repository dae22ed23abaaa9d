// The objects behind GDI handles (Qt side).
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <memory>

#include "ui/platform/win_types.h"

struct GdiObject {
    virtual ~GdiObject() = default;
};

struct BrushObject : GdiObject {
    QColor color;
};

struct FontObject : GdiObject {
    QFont font;
};

// A bitmap in device pixels.
struct BitmapObject : GdiObject {
    QImage image;
};

struct IconObject {
    QIcon icon;
};

class CFont;

struct DeviceContext {
    std::unique_ptr<QPainter> painter;  // null where nothing may be drawn
    qreal devicePixelRatio = 1.0;
    QColor textColor = Qt::black;
    FontObject *font = nullptr;
    CFont *selectedFont = nullptr;
};

// Bitmaps made and deleted so far; for tests.
int LiveBitmapCount();
int CreatedBitmapCount();

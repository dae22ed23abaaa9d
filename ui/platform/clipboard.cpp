#include "ui/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

bool SetClipboardImage(const unsigned char *pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // Qt's BGR888 is the frame buffer's byte order; the copy owns its pixels.
    QImage image(pixels, width, height, width * 3, QImage::Format_BGR888);
    QGuiApplication::clipboard()->setImage(image.copy());
    return true;
}

#include "ui/plot/bitrate_png.h"

#include <QGuiApplication>
#include <QImage>

#include <cstring>
#include <memory>

#include "ui/plot/bitrate_plot.h"

namespace {

// Qt's own notes (a missing runtime folder and the like) are not the
// user's business in zunt-cli.
void Silent(QtMsgType, const QMessageLogContext &, const QString &) {}

// Text needs a Gui application; without one (zunt-cli) an offscreen one is
// made, so that no display is needed or touched.
void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    qInstallMessageHandler(Silent);
    static int argc = 3;
    static char name[] = "zunt-cli", option[] = "-platform", platform[] = "offscreen";
    static char *argv[] = {name, option, platform, nullptr};
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char *
ZuntDrawBitratePixels(const BitrateProfile *profile, int width, int height, const BitratePlotOptions *options,
                      unsigned char *bgr)
{
    EnsureGuiApplication();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return "no memory for the plot";
    {
        QPainter painter(&image);
        DrawBitratePlot(painter, QRectF(0, 0, width, height), *profile, *options);
    }
    QImage rows = image.convertToFormat(QImage::Format_BGR888);
    if (rows.isNull())
        return "no memory for the plot";
    for (int y = 0; y < height; y++)
        memcpy(bgr + (size_t)y * (size_t)width * 3, rows.constScanLine(y), (size_t)width * 3);
    return nullptr;
}

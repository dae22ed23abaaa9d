#include "ui/plot/bitrate_png.h"

#include <QGuiApplication>
#include <QImage>

#include <cstring>
#include <memory>
#include <vector>

#include "present/image_writer.h"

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

const char *SaveBitratePng(const char *path, const BitrateProfile &profile, int width, int height,
                           const BitratePlotOptions &options, int sourceFd)
{
    EnsureGuiApplication();
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        DrawBitratePlot(painter, QRectF(0, 0, width, height), profile, options);
    }
    // The writer takes rows of blue, green, red without padding.
    QImage rows = image.convertToFormat(QImage::Format_BGR888);
    std::vector<unsigned char> pixels((size_t)width * (size_t)height * 3);
    for (int y = 0; y < height; y++)
        memcpy(pixels.data() + (size_t)y * (size_t)width * 3, rows.constScanLine(y), (size_t)width * 3);
    return WritePng(path, pixels.data(), width, height, sourceFd);
}

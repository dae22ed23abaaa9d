/*
 * Builds Qt icons from icon resources drawn as rows of characters. LoadIconResource decodes every
 * image of a group into one icon and caches it by id, so later calls for that id return the same
 * object.
 */
#include "ui/platform/icons.h"

#include <QImage>
#include <QPixmap>
#include <map>
#include <memory>

#include "ui/platform/gdi_objects.h"
#include "ui/platform/resources.h"

// The standard 16-colour palette.
static const QRgb kPalette[16] = {
    qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

static QImage Decode(const IconImageResource &r)
{
    QImage image(r.width, r.height, QImage::Format_ARGB32);
    for (int y = 0; y < r.height; y++) {
        const char *row = r.rows[y];
        for (int x = 0; x < r.width; x++) {
            char c = row[x];
            // The digits 0-9 and a-f pick a palette entry and other characters become transparent:
            // 'c' gives 12, which is (0, 0, 255).
            int index = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            image.setPixel(x, y, index < 0 ? qRgba(0, 0, 0, 0) : kPalette[index]);
        }
    }
    return image;
}

HICON LoadIconResource(UINT id)
{
    static std::map<UINT, std::unique_ptr<IconObject>> loaded;
    auto it = loaded.find(id);
    if (it != loaded.end())
        return it->second.get();
    const IconResource *r = FindIconResource(id);
    if (!r)
        return nullptr;
    auto icon = std::make_unique<IconObject>();
    for (int i = 0; i < r->imageCount; i++)
        icon->icon.addPixmap(QPixmap::fromImage(Decode(r->images[i])));
    // The map keeps ownership and callers borrow the pointer, which stays valid as more icons are
    // added.
    return (loaded[id] = std::move(icon)).get();
}

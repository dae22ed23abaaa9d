// Looks at a screenshot of the main window: which of the status texts the
// status line shows, whether each button shows its own text, and whether
// the frame picture shows a TGA image pixel for pixel. The references are
// drawn by the layer's own controls on the same display.
//
// e2e_check SHOT.png X Y status TEXT
// e2e_check SHOT.png X Y progress TEXT   (TEXT followed by "N %")
// e2e_check SHOT.png X Y buttons
// e2e_check SHOT.png X Y frame REF.tga      (all of it, at the picture's place)
// e2e_check SHOT.png X Y frame REF.tga top-left   (what the picture's view shows of it)
// e2e_check SHOT.png X Y frame REF.tga bottom-right W H   (scrolled to its end,
//                                            in a window of W x H)
// e2e_check SHOT.png X Y where-list     (prints the list's position)
#include <QApplication>
#include <QImage>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ui/app/resource.h"
#include "ui/platform/control_widgets.h"
#include "ui/platform/dialog_widget.h"
#include "ui/platform/resources.h"

namespace {

const DialogItem *Item(int id)
{
    const DialogResource *r = FindDialogResource(IDD_MAIN);
    for (int i = 0; i < r->itemCount; i++)
        if (r->items[i].id == id)
            return &r->items[i];
    return nullptr;
}

QRect PixelRect(const DialogItem &item)
{
    return DialogUnitsToPixels(DialogFont(*FindDialogResource(IDD_MAIN)), item.x, item.y, item.cx, item.cy);
}

// The control as the layer draws it, with another text.
QImage Render(const DialogItem &item, const char *text)
{
    DialogItem copy = item;
    copy.text = text;
    QWidget parent;
    parent.setFont(DialogFont(*FindDialogResource(IDD_MAIN)));
    QWidget *w = item.kind == ControlKind::Button ? static_cast<QWidget *>(new ButtonWidget(&parent, copy))
                                                  : new StaticWidget(&parent, copy);
    w->resize(PixelRect(item).size());
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

double Difference(const QImage &a, const QImage &b)
{
    double sum = 0;
    int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return w && h ? sum / (w * h * 3.0) : 1e9;
}

// The text among candidates whose rendering is nearest to the region.
int Nearest(const QImage &region, const DialogItem &item, const std::vector<const char *> &candidates, double *best)
{
    int nearest = -1;
    *best = 1e9;
    for (size_t i = 0; i < candidates.size(); i++) {
        double d = Difference(region, Render(item, candidates[i]));
        if (d < *best) {
            *best = d;
            nearest = (int)i;
        }
    }
    return nearest;
}

QImage ReadTga(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 18)
        return QImage();
    int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
    if (b.size() != 18 + (size_t)w * h * 3)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    const unsigned char *p = b.data() + 18;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++, p += 3)
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    return image;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    QImage shot = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
    QPoint window(atoi(argv[2]), atoi(argv[3]));
    std::string what = argv[4];
    if (shot.isNull())
        return 2;

    if (what == "status" && argc == 6) {
        std::vector<const char *> texts = {"Ready.", "Loading video ...", "Calculating frame ...",
                                           "Demultiplexing video/audio ...",
                                           "use Load or Drag 'n Drop to load file", "Static", ""};
        // A frame's own status text, told apart from the fixed ones.
        if (std::find_if(texts.begin(), texts.end(), [&](const char *t) { return std::string(t) == argv[5]; }) ==
            texts.end())
            texts.push_back(argv[5]);
        const DialogItem &item = *Item(IDC_STATUS);
        QImage region = shot.copy(PixelRect(item).translated(window));
        double best;
        int n = Nearest(region, item, texts, &best);
        printf("status line: nearest \"%s\" (mean difference %.2f)\n", texts[n], best);
        return std::string(texts[n]) == argv[5] && best < 8.0 ? 0 : 1;
    }
    if (what == "progress" && argc == 6) {
        // TEXT with a percentage, told apart from TEXT alone and the others.
        std::vector<std::string> texts = {"Ready.", argv[5], "Loading cancelled"};
        for (int percent = 0; percent <= 100; percent++)
            texts.push_back(std::string(argv[5]) + " " + std::to_string(percent) + " %");
        std::vector<const char *> candidates;
        for (const std::string &t : texts)
            candidates.push_back(t.c_str());
        const DialogItem &item = *Item(IDC_STATUS);
        QImage region = shot.copy(PixelRect(item).translated(window));
        double best;
        int n = Nearest(region, item, candidates, &best);
        printf("status line: nearest \"%s\" (mean difference %.2f)\n", candidates[n], best);
        return n >= 3 && best < 8.0 ? 0 : 1;
    }
    if (what == "buttons") {
        static const std::vector<const char *> texts = {"Exit", "Load", "Info", "Demux"};
        static const int ids[] = {IDOK, IDC_LOAD, IDC_INFO, IDC_DEMUX};
        int failed = 0;
        for (size_t i = 0; i < texts.size(); i++) {
            const DialogItem &item = *Item(ids[i]);
            QImage region = shot.copy(PixelRect(item).translated(window));
            double best;
            int n = Nearest(region, item, texts, &best);
            printf("button %s: nearest \"%s\" (mean difference %.2f)\n", texts[i], texts[n], best);
            failed += n != (int)i || best > 12.0;
        }
        return failed ? 1 : 0;
    }
    if (what == "frame" && argc >= 6) {
        QImage reference = ReadTga(argv[5]);
        if (reference.isNull())
            return 2;
        std::string part = argc >= 7 ? argv[6] : "all";
        QPoint picture = PixelRect(*Item(IDC_PICTURE)).topLeft();
        // The view reaches from the picture's corner to the window's edges,
        // less its scroll bars.
        int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QRect compared(QPoint(0, 0), reference.size());  // in the frame
        QPoint at = window + picture;                     // its first pixel on the screen
        if (part == "top-left") {
            compared.setSize(QSize(std::min(reference.width(), shot.width() - at.x() - bar),
                                   std::min(reference.height(), shot.height() - at.y() - bar)));
        } else if (part == "bottom-right" && argc == 9) {
            QPoint end = window + QPoint(atoi(argv[7]) - bar, atoi(argv[8]) - bar);  // past the view's last pixel
            QSize shown(end.x() - at.x(), end.y() - at.y());
            compared = QRect(QPoint(reference.width() - shown.width(), reference.height() - shown.height()), shown);
            at = end - QPoint(shown.width(), shown.height());
        } else if (part != "all") {
            return 2;
        }
        if (compared.isEmpty() || !shot.rect().contains(QRect(at, compared.size())))
            return 1;
        long differing = 0;
        for (int y = 0; y < compared.height(); y++)
            for (int x = 0; x < compared.width(); x++)
                differing += shot.pixel(at + QPoint(x, y)) != reference.pixel(compared.topLeft() + QPoint(x, y));
        printf("frame picture (%s): %ld of %d x %d pixels differ\n", part.c_str(), differing, compared.width(),
               compared.height());
        return differing == 0 ? 0 : 1;
    }
    // Both scroll bars of the frame's view on screen, at the window's right
    // and bottom edges: grey bars, not the picture painted over them.
    if (what == "bars" && argc == 7) {
        int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QPoint picture = window + PixelRect(*Item(IDC_PICTURE)).topLeft();
        QPoint end = window + QPoint(atoi(argv[5]), atoi(argv[6]));
        QRect vertical(QPoint(end.x() - bar, picture.y()), QPoint(end.x() - 1, end.y() - bar - 1));
        QRect horizontal(QPoint(picture.x(), end.y() - bar), QPoint(end.x() - bar - 1, end.y() - 1));
        int failed = 0;
        for (const QRect &r : {vertical, horizontal}) {
            if (r.isEmpty() || !shot.rect().contains(r))
                return 1;
            long grey = 0, all = 0;
            for (int y = r.top(); y <= r.bottom(); y++)
                for (int x = r.left(); x <= r.right(); x++, all++) {
                    QRgb p = shot.pixel(x, y);
                    int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
                    grey += hi - lo <= 12;
                }
            printf("scroll bar %dx%d at %d,%d: %ld of %ld pixels grey\n", r.width(), r.height(), r.x(), r.y(), grey,
                   all);
            failed += grey * 100 < all * 95;
        }
        return failed ? 1 : 0;
    }
    if (what == "where-list") {
        QPoint list = PixelRect(*Item(IDC_LIST)).topLeft();
        printf("%d %d\n", list.x(), list.y());
        return 0;
    }
    return 2;
}

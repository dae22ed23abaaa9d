// The bitrate plot where a user sees it: the PNG of zunt-cli bitrate --png
// and the "Bitrate" window. I-pictures are the key packets of ffprobe's
// reading (coding order) and the I letters of its frame types (display
// order); a bar stands for a picture, a click on it shows that frame.
#include <QImage>

#include "common/expected.h"
#include "common/probed_packets.h"
#include "common/run_command.h"
#include "common/temp_file.h"

#include "dialog_harness.h"
#include "ui/app/bitrate_window.h"

using namespace ui_test;
using namespace zunt_test;

namespace {

// Per packet of the video stream, whether ffprobe calls it a key packet.
std::vector<bool> KeyPackets(const std::string &path)
{
    std::vector<bool> keys;
    for (const ProbedPacket &p : ProbedVideoPackets(path))
        keys.push_back(p.key);
    return keys;
}

// The middle of picture i's bar, two pixels above the time axis.
QPoint BarFoot(const QRectF &whole, int i, int pictures)
{
    QRectF area = BitratePlotArea(whole);
    return QPoint((int)(area.left() + (i + 0.5) * area.width() / pictures), (int)area.bottom() - 2);
}

Fixture Named(const std::string &name)
{
    for (const Fixture &f : LoadFixtures())
        if (f.name == name)
            return f;
    ADD_FAILURE() << name << " not in expected.txt";
    return {};
}

TEST(BitratePng, BarsAreColouredByTypeAtEachPicturesPlace)
{
    TempDir tmp;
    // A DVD program stream, an MPEG-1 system stream, open GOPs.
    for (const char *name : {"mj_dvd.mpg", "ps1_p2048.mpg", "m1_open.m1v"}) {
        SCOPED_TRACE(name);
        std::string png = tmp.File(std::string(name) + ".png");
        CommandResult r = RunCommand(std::string(ZUNT_CLI) + " bitrate --png " + Quote(png) + " " +
                                     Quote(FixturePath(name)));
        ASSERT_EQ(r.status, 0) << r.err;
        QImage image(QString::fromStdString(png));
        ASSERT_EQ(image.size(), QSize(1280, 480));
        std::vector<bool> keys = KeyPackets(FixturePath(name));
        ASSERT_FALSE(keys.empty());
        QRgb intra = PlotTypeColour(0).rgb();
        for (int i = 0; i < (int)keys.size(); i++) {
            QRgb seen = image.pixel(BarFoot(QRectF(0, 0, 1280, 480), i, (int)keys.size())) & 0xFFFFFF;
            if (keys[i])
                EXPECT_EQ(seen, intra & 0xFFFFFF) << "picture " << i;
            else
                EXPECT_NE(seen, intra & 0xFFFFFF) << "picture " << i;
        }
    }
}

TEST(BitrateWindow, CtrlBOpensItAndAClickOnAnIBarShowsThatFrame)
{
    // Open GOPs: the second GOP's I-picture comes tenth in coding order and
    // is shown twelfth, after the two B-pictures that precede it.
    Fixture f = Named("m1_open.m1v");
    std::vector<bool> keys = KeyPackets(f.Path());
    std::string displayed = f.Get("ffprobe");
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(f.Path().c_str());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
        BitrateWindow *window = BitrateWindow::Instance();
        ASSERT_TRUE(window->isVisible());
        window->resize(900, 420);
        QApplication::processEvents();
        BitratePlotView *plot = window->Plot();
        ASSERT_EQ(plot->profile.pictures, (int)keys.size());
        // The shown frame (the first, after the load) is marked.
        EXPECT_EQ(plot->options.markedFrame, 0);
        int nth = 0;
        for (int i = 0; i < (int)keys.size(); i++) {
            if (!keys[i])
                continue;
            nth++;
            if (i == 0)
                continue;
            size_t frame = 0;
            for (int seen = 0; frame < displayed.size(); frame++)
                if (displayed[frame] == 'I' && ++seen == nth)
                    break;
            ASSERT_LT(frame, displayed.size());
            QPoint at = BarFoot(QRectF(plot->rect()), i, (int)keys.size());
            // The grab is in device pixels (twice the size at 200 %).
            QImage shown = plot->grab().toImage();
            QPoint device = (QPointF(at) * shown.devicePixelRatio()).toPoint();
            EXPECT_EQ(shown.pixel(device) & 0xFFFFFF, PlotTypeColour(0).rgb() & 0xFFFFFF);
            QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_EQ(dlg.m_list.m_nSelected, (int)frame) << "I-picture " << i;
            EXPECT_NE(TextOf(dlg, IDC_STATUS).indexOf(", I, "), -1) << TextOf(dlg, IDC_STATUS).toStdString();
            EXPECT_EQ(plot->options.markedFrame, (int)frame);
        }
        EXPECT_GE(nth, 3);
        // Resized with its window: the plot fills it.
        window->resize(500, 300);
        QApplication::processEvents();
        EXPECT_LT(plot->width(), 500);
        EXPECT_GT(plot->width(), 400);
        window->close();
    });
}

}  // namespace

// Stepping and playing from the keyboard, whichever control has the focus:
// Left and Right a frame, Ctrl+Left and Ctrl+Right the I-frame before and
// after, Space plays from the shown frame and stops, Esc stops, and play
// ends at the last frame. The picture is what zunt-cli frame writes, the
// I-frames are where ffprobe sees them.
#include <string>

#include "common/expected.h"
#include "common/temp_file.h"
#include "dialog_harness.h"
#include "present/frame_label.h"
#include "present/frame_sink.h"
#include "ui/app/frame_sink_host.h"
#include "ui/platform/dialog_widget.h"

using namespace ui_test;

namespace {

void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

zunt_test::Fixture FixtureNamed(const std::string &name)
{
    for (const zunt_test::Fixture &f : zunt_test::LoadFixtures())
        if (f.name == name)
            return f;
    ADD_FAILURE() << name << " is not in expected.txt";
    return {};
}

// A clock that moves by a whole number of frame periods each time play
// looks at it, so that what play shows does not depend on the machine.
double fakeNow;
double fakeStep;
double FakeClock()
{
    double now = fakeNow;
    fakeNow += fakeStep;
    return now;
}

// Lets the play timer run until play stops (or the bound of looks).
void PlayOut(CMainDlg &dlg, int looks)
{
    for (int i = 0; i < looks && dlg.m_player.Playing(); i++)
        QTest::qWait(dlg.m_player.TickMilliseconds() + 1);
}

TEST(Stepping, ArrowsAndCtrlArrowsFromAnyControl)
{
    // m1_open: open GOPs, so the I-frames on screen (ffprobe's order) are
    // not at the index entries of the I-pictures.
    zunt_test::Fixture f = FixtureNamed("m1_open.m1v");
    const std::string types = f.Get("ffprobe");
    ASSERT_EQ(types.size(), 50u);
    auto nextI = [&](int from, int step) {
        for (int k = from + step; k >= 0 && k < (int)types.size(); k += step)
            if (types[(size_t)k] == 'I')
                return k;
        return from;  // none: the selection stays
    };
    zunt_test::TempDir tmp;
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(f.Path().c_str());
        struct Step {
            int focus;  // the control with the focus
            Qt::Key key;
            Qt::KeyboardModifiers mods;
        };
        const Step steps[] = {
            {IDC_LIST, Qt::Key_Left, Qt::NoModifier},      {IDC_LOAD, Qt::Key_Right, Qt::NoModifier},
            {IDC_INFO, Qt::Key_Right, Qt::NoModifier},     {IDOK, Qt::Key_Right, Qt::ControlModifier},
            {IDC_DEMUX, Qt::Key_Right, Qt::ControlModifier}, {IDC_LIST, Qt::Key_Left, Qt::NoModifier},
            {IDC_LOAD, Qt::Key_Left, Qt::ControlModifier}, {IDC_LIST, Qt::Key_Left, Qt::ControlModifier},
            {IDC_LIST, Qt::Key_Left, Qt::ControlModifier}, {IDC_LIST, Qt::Key_End, Qt::NoModifier},
            {IDC_LIST, Qt::Key_Right, Qt::NoModifier},     {IDC_INFO, Qt::Key_Right, Qt::ControlModifier},
            {IDC_INFO, Qt::Key_Left, Qt::ControlModifier},
        };
        int expected = 0;
        for (const Step &s : steps) {
            bool ctrl = s.mods & Qt::ControlModifier;
            int step = s.key == Qt::Key_Right ? 1 : -1;
            if (s.key == Qt::Key_End)
                expected = 49;
            else if (ctrl)
                expected = nextI(expected, step);
            else
                expected = std::clamp(expected + step, 0, 49);
            Control(dlg, s.focus)->setFocus();
            Press(s.key, s.mods);
            std::string at = "focus " + std::to_string(s.focus) + (ctrl ? " Ctrl+" : " ") +
                             std::to_string(s.key) + ", expected frame " + std::to_string(expected);
            EXPECT_EQ(dlg.m_list.m_nSelected, expected) << at;
            EXPECT_EQ(dlg.m_nShownFrame, expected) << at;
            EXPECT_EQ(PictureImage(dlg).convertToFormat(QImage::Format_RGB32),
                      CliFrame(f.Path(), expected, tmp.File("f.tga")))
                << at;
        }
        // The buttons with the focus never took the keys.
        EXPECT_FALSE(static_cast<DialogWidget *>(dlg.m_hWnd)->Ended());
    });
}

// A transport stream that lost packets in reference pictures after its
// first GOP: stepping through it (the run goes on) shows for each frame the
// picture zunt-cli frame makes of it alone (a run from its restart picture).
TEST(Stepping, ADamagedStreamShowsEachFrameAsZuntCliFrameDoes)
{
    zunt_test::Fixture f = FixtureNamed("ts_lostref.ts");
    ASSERT_TRUE(f.Has("damaged"));
    int frames = (int)f.Int("pics");
    zunt_test::TempDir tmp;
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(f.Path().c_str());
        for (int n = 0; n < frames; n++) {
            if (n > 0)
                Press(Qt::Key_Right, Qt::NoModifier);
            ASSERT_EQ(dlg.m_nShownFrame, n);
            EXPECT_EQ(PictureImage(dlg).convertToFormat(QImage::Format_RGB32),
                      CliFrame(f.Path(), n, tmp.File("f.tga")))
                << "frame " << n;
        }
    });
}

TEST(Playing, SpaceAndEscStopAndTheListAndStatusFollow)
{
    zunt_test::TempDir tmp;
    for (Qt::Key stop : {Qt::Key_Space, Qt::Key_Escape}) {
        Harness h;
        CMainDlg dlg;
        h.Run(dlg, [&] {
            dlg.LoadVideo(SamplePath().c_str());  // 100 frames at 25 a second
            Press(Qt::Key_Right);
            Press(Qt::Key_Right);
            fakeNow = 1000;
            fakeStep = 1 / 25.0;  // one frame a look
            dlg.m_player.m_pClock = FakeClock;
            Control(dlg, IDC_LOAD)->setFocus();  // Space is not the button's
            Press(Qt::Key_Space);
            ASSERT_TRUE(dlg.m_player.Playing());
            PlayOut(dlg, 6);
            Press(stop);
            EXPECT_FALSE(dlg.m_player.Playing()) << stop;
            int at = dlg.m_list.m_nSelected;
            EXPECT_GT(at, 2);
            EXPECT_EQ(dlg.m_player.Skipped(), 0);
            // Stopped: nothing moves any more, and the window is still open.
            PlayOut(dlg, 3);
            QTest::qWait(50);
            EXPECT_EQ(dlg.m_list.m_nSelected, at);
            EXPECT_FALSE(static_cast<DialogWidget *>(dlg.m_hWnd)->Ended());
            EXPECT_EQ(dlg.m_nShownFrame, at);
            char status[80];
            FormatFrameStatus(status, dlg.m_pInfo, at);
            EXPECT_EQ(TextOf(dlg, IDC_STATUS).toStdString(), status);
            EXPECT_EQ(PictureImage(dlg).convertToFormat(QImage::Format_RGB32),
                      CliFrame(SamplePath(), at, tmp.File("f.tga")));
        });
        dlg.m_player.m_pClock = CFramePlayer::SteadySeconds;
    }
}

TEST(Playing, PlayEndsAtTheLastFrameAndSkipsFramesNotTheClock)
{
    zunt_test::TempDir tmp;
    Harness h;
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(FixturePath("m1_closed.m1v").c_str());  // 50 frames at 25 a second
        fakeNow = 0;
        fakeStep = 3 / 25.0;  // the screen keeps up with every third frame
        dlg.m_player.m_pClock = FakeClock;
        Press(Qt::Key_Space);
        PlayOut(dlg, 100);
        EXPECT_FALSE(dlg.m_player.Playing());
        EXPECT_EQ(dlg.m_list.m_nSelected, 49);
        EXPECT_EQ(dlg.m_nShownFrame, 49);
        EXPECT_GT(dlg.m_player.Skipped(), 20);
        EXPECT_EQ(PictureImage(dlg).convertToFormat(QImage::Format_RGB32),
                  CliFrame(FixturePath("m1_closed.m1v"), 49, tmp.File("f.tga")));
        // At the last frame Space has nothing to play.
        Press(Qt::Key_Space);
        EXPECT_FALSE(dlg.m_player.Playing());
    });
    dlg.m_player.m_pClock = CFramePlayer::SteadySeconds;
}

}  // namespace

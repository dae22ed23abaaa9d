// Damaged files in the window: every frame of a damaged program stream is
// shown, and a fatal decoder error ends the run, not the program.
#include <algorithm>

#include "common/damaged_vob.h"
#include "common/run_command.h"
#include "common/temp_file.h"
#include "dialog_harness.h"
#include "present/frame_sink.h"
#include "ui/app/frame_sink_host.h"

using namespace ui_test;

namespace {

// A click on line n of the list, scrolled so that the line is visible.
void ClickLine(CMainDlg &dlg, int n)
{
    dlg.m_list.SetFirstLine(n);
    QTest::mouseClick(WidgetOf(dlg.m_hWnd), Qt::LeftButton, {}, ListLinePoint(dlg, n - dlg.m_list.m_nFirst));
}

// An MPEG-2 stream whose last picture holds a picture temporal scalable
// extension among its slices, which the decoder refuses.
std::vector<uint8_t> ScalableAtTheEnd(const std::string &source)
{
    std::vector<uint8_t> b = zunt_test::ReadAll(source);
    const uint8_t picture[4] = {0, 0, 1, 0};
    auto last = std::find_end(b.begin(), b.end(), picture, picture + 4);
    const uint8_t slice[4] = {0, 0, 1, 1};
    auto s = std::search(last, b.end(), slice, slice + 4);
    if (s + 24 <= b.end()) {
        const uint8_t extension[8] = {0, 0, 1, 0xB5, 0xA0, 0, 0, 0};
        std::copy(extension, extension + 8, s + 16);
    }
    return b;
}

}  // namespace

TEST(DamagedFiles, EveryFrameOfADamagedProgramStreamIsShown)
{
    zunt_test::TempDir tmp;
    std::string vob = tmp.Write("damaged.vob", zunt_test::DamagedVob());
    Harness h;
    CMainDlg dlg;
    std::vector<int> missing;
    h.Run(dlg, [&] {
        ASSERT_EQ(dlg.LoadVideo(vob.c_str()), 0);
        ASSERT_GE(dlg.m_list.m_nCount, zunt_test::kDamagedVobFrames);
        for (int n = 0; n < dlg.m_list.m_nCount; n++) {
            ClickLine(dlg, n);
            if (dlg.m_nShownFrame != n || g_pMainDlg->m_frameSink.Width() != zunt_test::kDamagedVobWidth ||
                g_pMainDlg->m_frameSink.Height() != zunt_test::kDamagedVobHeight)
                missing.push_back(n);
        }
    });
    EXPECT_TRUE(missing.empty()) << missing.size() << " frames not shown, the first " << missing[0];
    for (const Shown &box : h.Of(ModalRecord::MessageBox))
        EXPECT_EQ(box.record.caption, "Warning") << box.record.text;
}

TEST(DamagedFiles, AFatalDecoderErrorEndsTheRunAndTheFileStaysLoaded)
{
    zunt_test::TempDir tmp;
    std::string file = tmp.Write("scalable.m2v", ScalableAtTheEnd(FixturePath("m2_prog.m2v")));
    Harness h;
    CMainDlg dlg;
    int last = -1;
    h.Run(dlg, [&] {
        ASSERT_EQ(dlg.LoadVideo(file.c_str()), 0);
        last = dlg.m_list.m_nCount - 1;
        size_t boxes = h.Of(ModalRecord::MessageBox).size();
        ClickLine(dlg, last);
        std::vector<Shown> shown = h.Of(ModalRecord::MessageBox);
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_EQ(shown.back().record.caption, "Error");
        EXPECT_EQ(shown.back().record.text, "temporal scalability not supported\n");
        // Still loaded: other frames are shown, the same one fails again.
        EXPECT_EQ(dlg.m_list.m_nCount, last + 1);
        ClickLine(dlg, 0);
        EXPECT_EQ(dlg.m_nShownFrame, 0);
        ClickLine(dlg, 1);
        EXPECT_EQ(dlg.m_nShownFrame, 1);
        ClickLine(dlg, last);
        EXPECT_EQ(h.Of(ModalRecord::MessageBox).size(), boxes + 2);
    });
    // zunt-cli still ends with status 1 for that frame, and 0 for the first.
    std::string cli = std::string(ZUNT_CLI) + " frame " + zunt_test::Quote(file) + " ";
    zunt_test::CommandResult r = zunt_test::RunCommand(cli + std::to_string(last) + " " + zunt_test::Quote(tmp.File("l.tga")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("temporal scalability not supported"), std::string::npos) << r.err;
    EXPECT_EQ(zunt_test::RunCommand(cli + "0 " + zunt_test::Quote(tmp.File("0.tga"))).status, 0);
}

#include "ui/app/frame_sink_host.h"

#include <cstring>
#include <new>
#include <vector>

#include "ui/app/main_dlg.h"
#include "base/hooks.h"
#include "present/frame_sink.h"

BITMAPINFOHEADER FrameBitmapHeader;

void InitFrameBitmapHeader()
{
    FrameBitmapHeader = BITMAPINFOHEADER{40, 32, -16, 1, 24, BI_RGB, 0, 1000, 1000, 0, 0};
}

HBITMAP MakeFrameBitmap(const BITMAPINFOHEADER *header, const unsigned char *pixels)
{
    if (!header)
        return nullptr;
    // Bitmap rows fill multiples of 4 bytes, the frame buffer's are packed:
    // other widths get a padded copy, so nothing past the buffer is read.
    std::vector<unsigned char> padded;
    size_t packed = (size_t)(header->biWidth > 0 ? header->biWidth : 0) * 3;
    size_t stride = (packed + 3) & ~(size_t)3;
    if (pixels && stride != packed) {
        size_t rows = (size_t)(header->biHeight < 0 ? -(long long)header->biHeight : header->biHeight);
        try {
            padded.assign(stride * rows, 0);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        for (size_t y = 0; y < rows; y++)
            memcpy(padded.data() + y * stride, pixels + y * packed, packed);
        pixels = padded.data();
    }
    HDC hdc = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(hdc, header, CBM_INIT, pixels, reinterpret_cast<const BITMAPINFO *>(header),
                                    DIB_RGB_COLORS);
    ReleaseDC(nullptr, hdc);
    return bitmap;
}

namespace {

void ShowFrame(void *, int frame)
{
    FrameBitmapHeader.biWidth = g_pMainDlg->m_frameSink.Width();
    FrameBitmapHeader.biHeight = -g_pMainDlg->m_frameSink.Height();
    HBITMAP bitmap = MakeFrameBitmap(&FrameBitmapHeader, FrameBuffer);
    CRect before, after;
    g_pMainDlg->m_picture.GetWindowRect(&before);
    HBITMAP previous = g_pMainDlg->m_picture.SetBitmap(bitmap);
    g_pMainDlg->m_picture.GetWindowRect(&after);
    // The static took the bitmap's size; the view's bars follow it.
    bool resized = !previous || before.Width() != after.Width() || before.Height() != after.Height();
    if (previous)
        DeleteObject(previous);
    if (resized)
        g_pMainDlg->PictureChanged();
    g_pMainDlg->m_nShownFrame = bitmap ? frame : -1;
    g_pMainDlg->UpdateWindow();
    // The frame is in the buffer (and can be saved) but cannot be shown:
    // the picture is left empty rather than showing another frame.
    if (!bitmap)
        g_pMainDlg->MessageBox("Not enough memory to show the frame", "Error", MB_OK);
}

void ShowMessage(void *, const char *text, const char *caption)
{
    g_pMainDlg->MessageBox(text, caption, MB_OK);
}

}  // namespace

void InstallWindowHooks()
{
    // The platform-free sink assembles the pixels; these show its results.
    Hooks().frameShown = {ShowFrame};
    Hooks().messageBox = {ShowMessage};
}

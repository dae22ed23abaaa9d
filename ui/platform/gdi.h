// Drawing: device contexts, brushes, fonts, text output, icons and
// device-independent bitmaps.
#pragma once

#include "ui/platform/win_types.h"

class CWnd;

// ---- device-independent bitmaps ------------------------------------------
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows stored top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD CBM_INIT = 0x04;
constexpr UINT DIB_RGB_COLORS = 0;

// The screen's device context; release it with ReleaseDC.
HDC GetDC(CWnd *pWnd);
int ReleaseDC(CWnd *pWnd, HDC hDC);
// A device-dependent bitmap compatible with hdc, initialised (CBM_INIT)
// from 24-bit bits whose rows are padded to multiples of 4 bytes.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                       const BITMAPINFO *pbmi, UINT iUsage);
BOOL DeleteObject(HGDIOBJ ho);
BOOL DeleteObject(HBITMAP hbm);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);

// ---- GDI objects -----------------------------------------------------------
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject &) = delete;
    CGdiObject &operator=(const CGdiObject &) = delete;
    BOOL DeleteObject();
    HGDIOBJ m_hObject = nullptr;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
};

class CFont : public CGdiObject {
public:
    // nPointSize in tenths of a point, for the resolution of pDC.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, class CDC *pDC = nullptr);
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC() = default;
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }

    void FillRect(const RECT *lpRect, CBrush *pBrush);
    CFont *SelectObject(CFont *pFont);
    COLORREF SetTextColor(COLORREF crColor);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    // The dotted rectangle that marks the control with the keyboard.
    void DrawFocusRect(const RECT *lpRect);
};

// Valid drawing only inside WM_PAINT, as on the platform: elsewhere the
// update region is empty and nothing is drawn.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd *pWnd);
    ~CPaintDC() override;
};

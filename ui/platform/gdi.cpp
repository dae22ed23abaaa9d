/*
 * Implements GDI-style drawing on top of Qt. A context from GetDC carries a pixel ratio but no
 * painter, so text drawn on it has no effect; CPaintDC attaches a painter, and only while its
 * window is painting. Brushes, fonts and bitmaps are heap objects that the global DeleteObject
 * frees, keeping the live bitmap count in step with CreateDIBitmap. CBrush and CFont own their
 * object, while a context merely borrows the selected font, which must therefore outlive its use
 * there.
 */
#include "ui/platform/gdi.h"

#include <new>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/platform/gdi_objects.h"
#include "ui/platform/platform_font.h"
#include "ui/platform/window_object.h"

static int s_liveBitmaps = 0;
static int s_createdBitmaps = 0;

int LiveBitmapCount() { return s_liveBitmaps; }
int CreatedBitmapCount() { return s_createdBitmaps; }

HDC GetDC(CWnd *pWnd)
{
    auto *dc = new DeviceContext;
    QWidget *w = pWnd ? WidgetOf(pWnd->m_hWnd) : nullptr;
    // The window's own ratio comes first, as it may be on a screen scaled differently from the
    // primary one. With neither a widget nor a screen the ratio stays 1.0.
    if (w)
        dc->devicePixelRatio = w->devicePixelRatioF();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        dc->devicePixelRatio = s->devicePixelRatio();
    return dc;
}

int ReleaseDC(CWnd *, HDC hDC)
{
    delete hDC;
    return 1;
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER *h, DWORD flInit, const void *pjBits, const BITMAPINFO *,
                       UINT iUsage)
{
    // A negative height passes this test because it marks rows stored top-down; only a height of
    // zero is refused.
    if (!h || h->biBitCount != 24 || h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0 ||
        iUsage != DIB_RGB_COLORS)
        return nullptr;
    int width = h->biWidth;
    int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // A picture too large for the memory at hand (or for Qt) is no bitmap.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return nullptr;
    auto *bitmap = new (std::nothrow) BitmapObject;
    if (!bitmap)
        return nullptr;
    bitmap->image = std::move(image);
    // A new QImage holds undefined pixels, so the fill gives the bitmap defined contents when no
    // bits are supplied.
    bitmap->image.fill(Qt::black);
    if ((flInit & CBM_INIT) && pjBits) {
        // Each row of a device-independent bitmap fills a multiple of 4 bytes.
        size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
        // At a width of 5 a row has 15 bytes of pixels, and (15 + 3) with the low two bits cleared
        // gives a stride of 16, so one padding byte is passed over.
        const BYTE *bits = static_cast<const BYTE *>(pjBits);
        for (int y = 0; y < height; y++) {
            // With a positive height the last stored row is the top one: for a height of 3, y = 0
            // reads row 2.
            const BYTE *src = bits + stride * (size_t)(h->biHeight < 0 ? y : height - 1 - y);
            QRgb *dst = reinterpret_cast<QRgb *>(bitmap->image.scanLine(y));
            for (int x = 0; x < width; x++, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        }
    }
    s_liveBitmaps++;
    s_createdBitmaps++;
    return bitmap;
}

BOOL DeleteObject(HGDIOBJ ho)
{
    if (!ho)
        return FALSE;
    // The type has to be tested before the delete, while the object still exists.
    if (dynamic_cast<BitmapObject *>(ho))
        s_liveBitmaps--;
    delete ho;
    return TRUE;
}

// The cast selects the overload above; without it this function would call itself.
BOOL DeleteObject(HBITMAP hbm) { return DeleteObject(static_cast<HGDIOBJ>(hbm)); }

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    if (!hdc || !lpString || c < 0)
        return FALSE;
    if (!hdc->painter)
        return TRUE;
    QPainter &p = *hdc->painter;
    // Set before the metrics are taken below, since the ascent must come from the font that draws
    // the text.
    if (hdc->font)
        p.setFont(hdc->font->font);
    p.setPen(hdc->textColor);
    // y is the top of the character cell.
    p.drawText(QPoint(x, y + QFontMetrics(p.font()).ascent()), QString::fromLocal8Bit(lpString, c));
    return TRUE;
}

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    ::DeleteObject(m_hObject);
    // Clearing the handle lets the destructor run after an explicit call without freeing the
    // object twice.
    m_hObject = nullptr;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    // Frees the previous brush, so one CBrush can be given a new colour repeatedly without
    // leaking.
    DeleteObject();
    auto *b = new BrushObject;
    b->color = QColor(GetRValue(crColor), GetGValue(crColor), GetBValue(crColor));
    m_hObject = b;
    return TRUE;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC *)
{
    DeleteObject();
    auto *f = new FontObject;
    // Tenths of a point become points: 85 gives 8.5.
    f->font = PlatformFont(lpszFaceName, nPointSize / 10.0);
    m_hObject = f;
    return TRUE;
}

void CDC::FillRect(const RECT *r, CBrush *pBrush)
{
    if (!m_hDC || !m_hDC->painter || !r || !pBrush || !pBrush->m_hObject)
        return;
    // The cast is unchecked, so the handle must be a BrushObject. A rectangle from left 10 to
    // right 20 fills columns 10 to 19, because this QRect constructor includes its second corner.
    auto *b = static_cast<BrushObject *>(pBrush->m_hObject);
    // The right and bottom edges are not part of the rectangle.
    m_hDC->painter->fillRect(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)), b->color);
}

void CDC::DrawFocusRect(const RECT *r)
{
    if (!m_hDC || !m_hDC->painter || !r)
        return;
    QPainter &p = *m_hDC->painter;
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)));
    p.restore();
}

CFont *CDC::SelectObject(CFont *pFont)
{
    if (!m_hDC)
        return nullptr;
    CFont *old = m_hDC->selectedFont;
    // The wrapper is kept to be returned by the next call, the Qt font for TextOutA. The latter is
    // read now, so a font created anew in the same CFont has to be selected again.
    m_hDC->selectedFont = pFont;
    m_hDC->font = pFont ? static_cast<FontObject *>(pFont->m_hObject) : nullptr;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    if (!m_hDC)
        return 0;
    QColor old = m_hDC->textColor;
    m_hDC->textColor = QColor(GetRValue(crColor), GetGValue(crColor), GetBValue(crColor));
    return RGB(old.red(), old.green(), old.blue());
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (!m_hDC || !hIcon)
        return FALSE;
    if (m_hDC->painter)
        hIcon->icon.paint(m_hDC->painter.get(), QRect(x, y, 32, 32));
    return TRUE;
}

CPaintDC::CPaintDC(CWnd *pWnd)
{
    m_hDC = new DeviceContext;
    WindowObject *w = pWnd ? pWnd->m_hWnd : nullptr;
    // Qt lets a widget be painted only during its paint event. Otherwise the context exists
    // without a painter and the drawing methods do nothing.
    if (w && w->InPaint()) {
        m_hDC->painter = std::make_unique<QPainter>(w->Widget());
        m_hDC->devicePixelRatio = w->Widget()->devicePixelRatioF();
        QPoint o = w->ClientOrigin();
        // Translating first puts the clip rectangle in client coordinates, so (0, 0) is the client
        // area's corner and not the widget's.
        m_hDC->painter->translate(o);
        m_hDC->painter->setClipRect(QRect(QPoint(0, 0), w->ClientSize()));
        m_hDC->painter->setFont(w->Widget()->font());
    }
}

CPaintDC::~CPaintDC()
{
    // This also destroys the painter, which ends painting on the widget; the base class does not
    // free the context.
    delete m_hDC;
}

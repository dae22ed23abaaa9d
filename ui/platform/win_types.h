// Basic types of the window-system layer: the integer types, points and
// rectangles, handles and a small string class that the dialogs use.
#pragma once

#include <cstdint>
#include <string>

typedef int BOOL;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef const char *LPCSTR;
typedef const char *LPCTSTR;
typedef char *LPSTR;
typedef char *LPTSTR;
typedef DWORD COLORREF;

constexpr COLORREF RGB(int r, int g, int b)
{
    return (COLORREF)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr WORD LOWORD(uintptr_t v) { return (WORD)(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return (WORD)((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) { return (LPARAM)(uint32_t)((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return (WPARAM)(uint32_t)((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
// Coordinates travel as signed 16-bit halves.
constexpr int GET_X_LPARAM(LPARAM v) { return (int16_t)(v & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM v) { return (int16_t)((v >> 16) & 0xFFFF); }

// Handles are pointers to the layer's own objects.
class WindowObject;
typedef WindowObject *HWND;
struct IconObject;
typedef IconObject *HICON;
typedef IconObject *HCURSOR;
struct BitmapObject;
typedef BitmapObject *HBITMAP;
struct DropObject;
typedef DropObject *HDROP;
struct DeviceContext;
typedef DeviceContext *HDC;
struct GdiObject;
typedef GdiObject *HGDIOBJ;

struct POINT {
    LONG x, y;
};
struct RECT {
    LONG left, top, right, bottom;
};
// One key of an accelerator table: the virtual key with its modifiers
// (FVIRTKEY | FCONTROL ...) and the command it sends as WM_COMMAND.
struct ACCEL {
    unsigned char fVirt;
    unsigned short key;
    unsigned short cmd;
};
struct AcceleratorTable;
typedef const AcceleratorTable *HACCEL;
// A message as the message loop hands it to PreTranslateMessage.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// What WM_GETMINMAXINFO asks a top-level window: its tracking limits, as
// outer (frame) sizes.
struct MINMAXINFO {
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    explicit CPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
    bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
};

struct SIZE {
    LONG cx, cy;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
    bool operator==(const CSize &o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    void OffsetRect(int x, int y)
    {
        left += x;
        right += x;
        top += y;
        bottom += y;
    }
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    operator RECT *() { return this; }
    operator const RECT *() const { return this; }
};

// Just enough of a string class for resource strings and file names.
class CString {
public:
    CString() = default;
    CString(LPCTSTR s) : m_str(s ? s : "") {}
    CString(const std::string &s) : m_str(s) {}
    BOOL LoadString(UINT id);
    BOOL IsEmpty() const { return m_str.empty(); }
    int GetLength() const { return (int)m_str.size(); }
    operator LPCTSTR() const { return m_str.c_str(); }
    bool operator==(LPCTSTR s) const { return m_str == (s ? s : ""); }

private:
    std::string m_str;
};

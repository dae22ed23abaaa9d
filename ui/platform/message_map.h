// Message maps: per-class tables that route a window's messages to its
// On... handlers, searched from the class up through its bases.
#pragma once

#include "ui/platform/win_messages.h"

// Forward declarations are enough for the types here, but the macros below call CWnd::FromHandle
// and cast to CScrollBar, so a source file using those needs the full classes.
class CWnd;
class CScrollBar;

// A plain function pointer, which the lambdas in the macros convert to because they capture
// nothing.
typedef LRESULT (*MessageHandler)(CWnd *wnd, WPARAM wParam, LPARAM lParam);

// One row of a class's table. The rows are constant data and hold no window; the handler receives
// the window on each call.
struct MessageMapEntry {
    UINT message;  // 0 ends the table
    UINT code;     // WM_COMMAND: notification code (0 for menus and BN_CLICKED)
    UINT id;       // WM_COMMAND: command or control id
    MessageHandler handler;
};

struct MessageMap {
    // A function and not a pointer to the map, so a base class's table is built when first asked
    // for and does not depend on initialisation order between source files.
    const MessageMap *(*base)();  // null for the root
    const MessageMapEntry *entries;
};

// The static function names one class's own table, so a derived map can link to it; the virtual
// one finds the table of the object's actual class. Members declared after this macro are
// protected unless a new access specifier follows.
#define DECLARE_MESSAGE_MAP() \
protected: \
    static const MessageMap *GetThisMessageMap(); \
    const MessageMap *GetMessageMap() const override;

// Leaves a function and an array open that END_MESSAGE_MAP closes, so the two must be used as a
// pair with only entry macros between them. The ThisClass typedef is local to the function, which
// lets the same entry macros serve every class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const MessageMap *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap *theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        static_assert(sizeof(ThisClass) > 0); \
        static const MessageMapEntry entries[] = {

// The zero row ends the table, as entries carry no count. The base class must have a
// GetThisMessageMap of its own for the link to compile.
#define END_MESSAGE_MAP() \
            {0, 0, 0, nullptr}}; \
        static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map; \
    }

// The cast to ThisClass is unchecked here and in the macros below, so a table may only be used
// with windows of its own class.
#define ON_WM_PAINT() \
    {WM_PAINT, 0, 0, [](CWnd *w, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnPaint(); return 0; }},
#define ON_WM_CONTEXTMENU() \
    {WM_CONTEXTMENU, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnContextMenu(CWnd::FromHandle((HWND)wp), CPoint(lp)); return 0; }},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnSysCommand((UINT)wp, lp); return 0; }},
// The handler's icon is the answer to the message, so it is passed back and not replaced by 0.
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, [](CWnd *w, WPARAM, LPARAM) -> LRESULT { \
         return (LRESULT)static_cast<ThisClass *>(w)->OnQueryDragIcon(); }},
// wParam packs the scroll code in its low word and the position in its high word, so a position
// has 16 bits; lParam is the scroll bar's handle.
#define ON_WM_VSCROLL() \
    {WM_VSCROLL, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnVScroll(LOWORD(wp), HIWORD(wp), \
             static_cast<CScrollBar *>(CWnd::FromHandle((HWND)lp))); return 0; }},
#define ON_WM_LBUTTONDOWN() \
    {WM_LBUTTONDOWN, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnLButtonDown((UINT)wp, CPoint(lp)); return 0; }},
#define ON_WM_MOUSEMOVE() \
    {WM_MOUSEMOVE, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnMouseMove((UINT)wp, CPoint(lp)); return 0; }},
// The high word is read as signed, since the wheel turns both ways: 0xFF88 is -120, not 65416.
#define ON_WM_MOUSEWHEEL() \
    {WM_MOUSEWHEEL, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         return static_cast<ThisClass *>(w)->OnMouseWheel(LOWORD(wp), (short)HIWORD(wp), CPoint(lp)); }},
// lParam carries a pointer, so the structure must stay alive until the handler returns.
#define ON_WM_HELPINFO() \
    {WM_HELP, 0, 0, [](CWnd *w, WPARAM, LPARAM lp) -> LRESULT { \
         return static_cast<ThisClass *>(w)->OnHelpInfo(reinterpret_cast<HELPINFO *>(lp)); }},
// lParam packs width and height: 0x01E00280 arrives as 640 by 480.
#define ON_WM_SIZE() \
    {WM_SIZE, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnSize((UINT)wp, LOWORD(lp), HIWORD(lp)); return 0; }},
#define ON_WM_SETFOCUS() \
    {WM_SETFOCUS, 0, 0, [](CWnd *w, WPARAM wp, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnSetFocus(CWnd::FromHandle((HWND)wp)); return 0; }},
#define ON_WM_KILLFOCUS() \
    {WM_KILLFOCUS, 0, 0, [](CWnd *w, WPARAM wp, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnKillFocus(CWnd::FromHandle((HWND)wp)); return 0; }},
// The handler writes its limits into the sender's structure, so the return value carries nothing.
#define ON_WM_GETMINMAXINFO() \
    {WM_GETMINMAXINFO, 0, 0, [](CWnd *w, WPARAM, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO *>(lp)); return 0; }},
#define ON_WM_HSCROLL() \
    {WM_HSCROLL, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnHScroll(LOWORD(wp), HIWORD(wp), \
             static_cast<CScrollBar *>(CWnd::FromHandle((HWND)lp))); return 0; }},
#define ON_WM_LBUTTONUP() \
    {WM_LBUTTONUP, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnLButtonUp((UINT)wp, CPoint(lp)); return 0; }},
// The low word is the repeat count and the high word the flags; an auto-repeated key from
// DeliverKeyDown arrives as 1 and 0x4000.
#define ON_WM_KEYDOWN() \
    {WM_KEYDOWN, 0, 0, [](CWnd *w, WPARAM wp, LPARAM lp) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnKeyDown((UINT)wp, LOWORD(lp), HIWORD(lp)); return 0; }},
// The returned bits are what DeliverKeyDown tests before it sends WM_KEYDOWN.
#define ON_WM_GETDLGCODE() \
    {WM_GETDLGCODE, 0, 0, [](CWnd *w, WPARAM, LPARAM) -> LRESULT { \
         return (LRESULT)static_cast<ThisClass *>(w)->OnGetDlgCode(); }},
#define ON_WM_TIMER() \
    {WM_TIMER, 0, 0, [](CWnd *w, WPARAM wp, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->OnTimer((UINT_PTR)wp); return 0; }},
// The handler gets no arguments, so commands sharing one function cannot be told apart in it.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, (UINT)(id), [](CWnd *w, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->memberFxn(); return 0; }},
#define ON_STN_CLICKED(id, memberFxn) \
    {WM_COMMAND, STN_CLICKED, (UINT)(id), [](CWnd *w, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->memberFxn(); return 0; }},
// BN_CLICKED is 0, so this makes the same row as ON_COMMAND for the same id.
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, (UINT)(id), [](CWnd *w, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass *>(w)->memberFxn(); return 0; }},

// Message numbers, notification and command codes, and the style bits of
// windows, controls, menus and dialogs, with the values of the platform the
// dialogs were written for.
#pragma once

#include "ui/platform/win_types.h"

// ---- window messages ---------------------------------------------------
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_DROPFILES = 0x0233;

// ---- control messages --------------------------------------------------
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_BITMAP = 0;
constexpr WPARAM IMAGE_ICON = 1;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// ---- notification and command codes ------------------------------------
constexpr UINT BN_CLICKED = 0;
// The same number as BN_CLICKED, and a menu command has code 0 too, so the code in WM_COMMAND
// cannot tell them apart. The id or the control handle in lParam has to.
constexpr UINT STN_CLICKED = 0;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
// The scroll bar is a control of its own. CWnd turns calls with this value into SBM_ messages,
// while SetScrollInfo and GetScrollInfo take SB_HORZ and SB_VERT to the bars of a child window.
constexpr int SB_CTL = 2;
// Horizontal bars send the same numbers: SB_LINEUP then means one line left and SB_BOTTOM the far
// right end.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
// Sent when the dragged thumb is let go; SB_THUMBTRACK comes repeatedly while it is still moving.
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;
// What SCROLLINFO carries: all 32 bits of the positions, where WM_VSCROLL
// has room for only 16 of the thumb's.
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Adds up to 0x17. SIF_DISABLENOSCROLL stays out because it tells the bar how to behave and names
// no field to fetch.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// fMask says which of the fields count. By the platform's convention nMax is inclusive and a bar
// with a page stops at nMax - nPage + 1: range 0 to 99 with page 10 ends at position 90.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO *LPSCROLLINFO;
// The SC_ values are multiples of 16, as the platform keeps the low four bits of WM_SYSCOMMAND's
// wParam for itself. Compare wParam & 0xFFF0 with them.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr UINT MB_OK = 0;
// The buttons are a number in the low four bits and the icon one in the next four, so MB_YESNO |
// MB_ICONQUESTION is 0x24.
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
// One notch of the wheel. Finer wheels send parts of it, so a handler has to add them up: four
// messages of 30 make one notch.
constexpr int WHEEL_DELTA = 120;
// Stands in place of a line count and means one page per notch. Test for it before multiplying,
// and as a UINT, since it becomes -1 in an int.
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFF;
// WM_GETDLGCODE answers: the keys a control handles itself instead of the
// dialog (arrows move the focus, Enter and Esc end the dialog otherwise).
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
// Virtual key codes.
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_ESCAPE = 0x1B;
// Page Up; VK_NEXT is Page Down.
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_F1 = 0x70;  // F1..F12: 0x70..0x7B
constexpr UINT VK_OEM_4 = 0xDB;  // [ on a US keyboard
constexpr UINT VK_OEM_6 = 0xDD;  // ]
// Accelerator flags (ACCEL::fVirt).
constexpr unsigned char FVIRTKEY = 0x01;
// Modifiers are added to FVIRTKEY: Ctrl+Shift with a virtual key is 0x01 | 0x04 | 0x08 = 0x0D.
constexpr unsigned char FSHIFT = 0x04;
constexpr unsigned char FCONTROL = 0x08;
constexpr unsigned char FALT = 0x10;
// SystemParametersInfo actions.
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

// ---- window styles -----------------------------------------------------
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// Two bits, one of them WS_BORDER. A test for a caption must compare style & WS_CAPTION with
// WS_CAPTION itself, as a plain border already makes the result nonzero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// This bit and WS_TABSTOP's are also WS_MINIMIZEBOX and WS_MAXIMIZEBOX. Know whether the style
// belongs to a control or a captioned window before testing them.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;  // on windows with a caption
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// ---- control styles ----------------------------------------------------
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_WHITERECT = 0x0006;
constexpr DWORD SS_BITMAP = 0x000E;
// The type is a number and not a set of flags: SS_BITMAP (0x0E) contains all the bits of
// SS_WHITERECT (0x06). Mask the style first, then compare for equality.
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_REALSIZEIMAGE = 0x0800;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_GROUPBOX = 0x0007;
// As with SS_TYPEMASK, compare after masking: BS_GROUPBOX (7) includes the bit of BS_DEFPUSHBUTTON
// (1).
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

// ---- menus -------------------------------------------------------------
constexpr UINT MF_STRING = 0x0000;
// Zero, so it cannot be tested with &: an item is enabled when neither MF_GRAYED nor MF_DISABLED
// is set. MF_BYCOMMAND and MF_UNCHECKED likewise mean that the opposite bit is absent.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;

// ---- common dialogs and property sheets --------------------------------
constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
constexpr DWORD OFN_HIDEREADONLY = 0x0004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSP_HASHELP = 0x0020;

// What WM_HELP carries (F1): the window that had the focus and the mouse.
constexpr int HELPINFO_WINDOW = 1;
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HWND hItemHandle;
    UINT_PTR dwContextId;
    POINT MousePos;
};

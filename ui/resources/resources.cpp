// The window program's resources: dialog templates (dialog units), the
// popup menu, the string table and the icon group.
#include "ui/app/resource.h"
#include "ui/platform/resources.h"
#include "ui/platform/win_messages.h"

namespace {

// BS_PUSHBUTTON is zero in Win32, so an ordinary button needs no style bit but the tab stop; the
// default button adds BS_DEFPUSHBUTTON itself.
constexpr DWORD kPush = WS_TABSTOP;

// Each row gives kind, id, text, x, y, width, height, style and, for an icon control, the icon's
// id. Some positions depend on each other: the list ends at 35 + 134 = 169, where the scroll bar
// starts with the same top and height, and the status text (13 to 260) lies inside the group box
// (7 to 267). Id 1 is IDOK in Win32. Controls with id -1 cannot be told apart by id.
const DialogItem kMainItems[] = {
    {ControlKind::Button, 1, "Exit", 217, 82, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {ControlKind::ScrollBar, IDC_SCROLLBAR, nullptr, 169, 7, 10, 89, SBS_VERT, 0},
    {ControlKind::Button, IDC_LOAD, "Load", 231, 7, 36, 14, kPush, 0},
    {ControlKind::Static, IDC_PICTURE, nullptr, 7, 115, 15, 13, SS_BITMAP | SS_NOTIFY | SS_REALSIZEIMAGE, 0},
    {ControlKind::Button, IDC_INFO, "Info", 231, 25, 36, 14, kPush, 0},
    {ControlKind::Static, IDC_LIST, "", 35, 7, 134, 89, SS_WHITERECT | WS_BORDER | WS_TABSTOP, 0},
    {ControlKind::Button, IDC_DEMUX, "Demux", 231, 45, 36, 14, kPush, 0},
    {ControlKind::Button, -1, nullptr, 7, 95, 260, 17, BS_GROUPBOX, 0},
    {ControlKind::Static, IDC_STATUS, "Static", 13, 102, 247, 8, SS_LEFT | WS_GROUP, 0},
};

// The version is the build's; the notice below it is filled in at run time
// (it names the toolkit's version in use).
const DialogItem kAboutItems[] = {
    {ControlKind::Static, -1, nullptr, 7, 7, 20, 20, SS_ICON, IDR_MAINFRAME},
    {ControlKind::Static, -1, "ZUNT Version " ZUNT_VERSION, 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX | WS_GROUP, 0},
    {ControlKind::Static, IDC_ABOUT_TEXT, "", 40, 24, 170, 96, SS_LEFT | SS_NOPREFIX | WS_GROUP, 0},
    {ControlKind::Button, 1, "OK", 178, 124, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0},
};

// Every line has an id of its own, so its text can be set separately. The lines are 8 units high
// and their tops are 8 or 9 apart, so a taller line would overlap the next.
const DialogItem kInfoItems[] = {
    {ControlKind::Static, IDC_LINE1, ".", 19, 19, 161, 8, SS_LEFT | WS_GROUP, 0},
    {ControlKind::Static, IDC_LINE2, ".", 19, 28, 161, 8, SS_LEFT | WS_GROUP, 0},
    {ControlKind::Static, IDC_LINE3, ".", 19, 36, 161, 8, SS_LEFT | WS_GROUP, 0},
    {ControlKind::Static, IDC_LINE4, ".", 19, 45, 161, 8, SS_LEFT | WS_GROUP, 0},
    {ControlKind::Static, IDC_LINE5, "", 19, 54, 161, 8, SS_LEFT | WS_GROUP, 0},
};

// By Win32 dialog convention the & key of a label moves the focus to the control after it, so the
// label must stay directly before the edit field. Enter goes to the default button and Esc to
// IDCANCEL. The edit field and Cancel both end at 153, which leaves a margin of 7 in the 160 wide
// dialog.
const DialogItem kGotoItems[] = {
    {ControlKind::Static, -1, "&Frame, m:ss:ff or h:mm:ss.ff:", 7, 7, 146, 8, SS_LEFT, 0},
    {ControlKind::Edit, IDC_GOTO_TEXT, "", 7, 18, 146, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {ControlKind::Button, IDOK, "OK", 49, 36, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {ControlKind::Button, IDCANCEL, "Cancel", 103, 36, 50, 14, WS_TABSTOP, 0},
};

// The length is deduced from the array's type, so counts follow when rows are added or removed; a
// plain pointer does not compile.
template <class T, int N>
constexpr int Count(const T (&)[N]) { return N; }

// The count beside each item array must come from that same array. WS_EX_ACCEPTFILES lets the main
// window take dropped files, and WS_DISABLED keeps the IDD_INFO window from taking input.
// ZUNT_VERSION has to be a string literal, because it is joined to the title by literal
// concatenation.
const DialogResource kDialogs[] = {
    {IDD_ABOUTBOX, 0, 0, 217, 145, "about ZUNT", "MS Sans Serif", 8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, kAboutItems, Count(kAboutItems)},
    {IDD_MAIN, 0, 0, 274, 286, "ZUNT V" ZUNT_VERSION, "MS Sans Serif", 8,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | DS_SETFONT,
     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES, kMainItems, Count(kMainItems)},
    {IDD_INFO, 0, 0, 186, 95, "General", "MS Sans Serif", 8,
     WS_POPUP | WS_DISABLED | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, kInfoItems,
     Count(kInfoItems)},
    {IDD_GOTO, 0, 0, 160, 57, "Go to frame", "MS Sans Serif", 8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, kGotoItems, Count(kGotoItems)},
};

// Filled with the files loaded last when the menu opens.
const MenuItemResource kRecentItems[] = {{nullptr, 0, nullptr, 0}};

// A row is text, command id, submenu and submenu length; a row without text or id divides the
// groups. "Recent" has a submenu of length 0, although its array holds one blank row, because C++
// has no empty arrays. The text after a tab is just a label: the keys themselves are bound in
// kMainKeys, so change both together.
const MenuItemResource kPopupItems[] = {
    {"Save frame ...\tCtrl+S", ID_SAVE_TGA, nullptr, 0},
    {"Copy frame\tCtrl+C", ID_COPY_FRAME, nullptr, 0},
    {"Show fields", ID_SHOW_FIELDS, nullptr, 0},
    {"&Bitrate ...\tCtrl+B", ID_BITRATE, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {"Set start\t[", ID_RANGE_START, nullptr, 0},
    {"Set end\t]", ID_RANGE_END, nullptr, 0},
    {"Clear range", ID_RANGE_CLEAR, nullptr, 0},
    {"Save range ...", ID_RANGE_SAVE, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {"Recent", 0, kRecentItems, 0},
    {"Inf&o about ZUNT ...", ID_APP_ABOUT, nullptr, 0},
};

// A Win32 menu resource is a bar, and a popup is shown from one of its submenus, so the commands
// sit one level down under a single row.
const MenuItemResource kPopupMenu[] = {
    {"_POPUP_", 0, kPopupItems, Count(kPopupItems)},
};

const MenuResource kMenus[] = {
    {IDR_POPUP, kPopupMenu, Count(kPopupMenu)},
};

// The main window's keys, whichever control has the focus.
const ACCEL kMainKeys[] = {
    {FVIRTKEY | FCONTROL, 'G', ID_GOTO_FRAME},
    {FVIRTKEY, VK_RIGHT, ID_NEXT_FRAME},
    {FVIRTKEY, VK_LEFT, ID_PREV_FRAME},
    {FVIRTKEY | FCONTROL, VK_RIGHT, ID_NEXT_IFRAME},
    {FVIRTKEY | FCONTROL, VK_LEFT, ID_PREV_IFRAME},
    {FVIRTKEY, VK_SPACE, ID_PLAY},
    {FVIRTKEY | FCONTROL, 'B', ID_BITRATE},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'Q', ID_APP_EXIT},
    {FVIRTKEY | FCONTROL, 'S', ID_SAVE_TGA},
    {FVIRTKEY | FCONTROL, 'C', ID_COPY_FRAME},
    {FVIRTKEY, VK_OEM_4, ID_RANGE_START},
    {FVIRTKEY, VK_OEM_6, ID_RANGE_END},
};

// The keys send the same command ids as the menu rows. Left and Right are listed with and without
// FCONTROL and send different commands. IDR_MAINFRAME also names the icon below, which does not
// clash because each kind of resource has its own table.
const AcceleratorTable kAccelerators[] = {
    {IDR_MAINFRAME, kMainKeys, Count(kMainKeys)},
};

// This text also stands in the last row of kPopupItems; a change to one has to be made in the
// other.
const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "Inf&o about ZUNT ..."},
};

// A film frame with a yellow Z on blue, in the 16 standard colours.
const char *const kIcon32[] = {
    "00000000000000000000000000000000",
    "0ff00000000000000000000000000ff0",
    "0ff0cccccccccccccccccccccccc0ff0",
    "0000cccccccccccccccccccccccc0000",
    "0000cccccccccccccccccccccccc0000",
    "0ff0ccbbbbbbbbbbbbbbbbbbbbcc0ff0",
    "0ff0ccbbbbbbbbbbbbbbbbbbbbcc0ff0",
    "0000ccbbbbbbbbbbbbbbbbbbbbcc0000",
    "0000cccccccccccccccccccbbbcc0000",
    "0ff0ccccccccccccccccccbbbbcc0ff0",
    "0ff0ccccccccccccccccbbbbcccc0ff0",
    "0000cccccccccccccccbbbbccccc0000",
    "0000ccccccccccccccbbbbcccccc0000",
    "0ff0cccccccccccccbbbbccccccc0ff0",
    "0ff0cccccccccccbbbbccccccccc0ff0",
    "0000ccccccccccbbbbcccccccccc0000",
    "0000cccccccccbbbbccccccccccc0000",
    "0ff0ccccccccbbbbcccccccccccc0ff0",
    "0ff0ccccccbbbbcccccccccccccc0ff0",
    "0000cccccbbbbccccccccccccccc0000",
    "0000ccccbbbbcccccccccccccccc0000",
    "0ff0cccbbbbccccccccccccccccc0ff0",
    "0ff0ccbbbccccccccccccccccccc0ff0",
    "0000ccbbcccccccccccccccccccc0000",
    "0000ccbbbbbbbbbbbbbbbbbbbbcc0000",
    "0ff0ccbbbbbbbbbbbbbbbbbbbbcc0ff0",
    "0ff0ccbbbbbbbbbbbbbbbbbbbbcc0ff0",
    "0000cccccccccccccccccccccccc0000",
    "0000cccccccccccccccccccccccc0000",
    "0ff0cccccccccccccccccccccccc0ff0",
    "0ff00000000000000000000000000ff0",
    "00000000000000000000000000000000",
};

// A separate small drawing with a thinner Z, one character per pixel. Keep 16 rows of 16
// characters.
const char *const kIcon16[] = {
    "0000000000000000",
    "0fccccccccccccf0",
    "00cbbbbbbbbbbc00",
    "00ccccccccccbc00",
    "0fcccccccccbccf0",
    "00ccccccccbccc00",
    "00cccccccbcccc00",
    "0fccccccbcccccf0",
    "00cccccbcccccc00",
    "00ccccbccccccc00",
    "0fcccbccccccccf0",
    "00ccbccccccccc00",
    "00cbcccccccccc00",
    "0fcbbbbbbbbbbcf0",
    "00cccccccccccc00",
    "0000000000000000",
};

// The sizes are written by hand and must match the drawings: the row arrays are passed on as
// pointers, which carry no length.
const IconImageResource kMainIconImages[] = {
    {32, 32, kIcon32},
    {16, 16, kIcon16},
};

// Both sizes share one id; the about box names the same id for its icon control.
const IconResource kIcons[] = {
    {IDR_MAINFRAME, kMainIconImages, Count(kMainIconImages)},
};

}  // namespace

// The tables above are local to this source, so other code reaches them through this object.
// Values are assigned by position, each table followed by its own count, so the order must follow
// the members of ResourceTable.
const ResourceTable g_resources = {
    kDialogs, Count(kDialogs), kMenus, Count(kMenus), kStrings, Count(kStrings), kIcons, Count(kIcons),
    kAccelerators, Count(kAccelerators),
};

// Resources are data addressed by number: dialog templates in dialog units,
// menus, strings and icon groups. The program supplies the table.
#pragma once

#include "ui/platform/win_types.h"

enum class ControlKind { Button, Static, ScrollBar, Edit };

struct DialogItem {
    ControlKind kind;
    int id;          // -1 for controls nobody addresses
    LPCTSTR text;    // null for none
    int x, y, cx, cy;
    DWORD style;     // WS_CHILD and WS_VISIBLE are implied
    UINT image;      // icon resource of an SS_ICON static, else 0
};

struct DialogResource {
    UINT id;
    int x, y, cx, cy;
    LPCTSTR caption;
    LPCTSTR fontFace;
    int fontPoints;
    DWORD style;
    DWORD exStyle;
    const DialogItem *items;
    int itemCount;
};

struct MenuItemResource {
    LPCTSTR text;                    // null for a separator
    UINT id;                         // command id; 0 for popups and separators
    const MenuItemResource *popup;   // items of a popup, else null
    int popupCount;
};

struct MenuResource {
    UINT id;
    const MenuItemResource *items;
    int itemCount;
};

struct StringResource {
    UINT id;
    LPCTSTR text;
};

// An icon image in 16 colours: one character per pixel, '0'..'9' and 'a'..'f'
// index the standard 16-colour palette, '.' is transparent.
struct IconImageResource {
    int width, height;
    const char *const *rows;
};

struct IconResource {
    UINT id;
    const IconImageResource *images;
    int imageCount;
};

// An accelerator table: the keys a window turns into commands before the
// focused control sees them (TranslateAccelerator).
struct AcceleratorTable {
    UINT id;
    const ACCEL *entries;
    int count;
};

struct ResourceTable {
    const DialogResource *dialogs;
    int dialogCount;
    const MenuResource *menus;
    int menuCount;
    const StringResource *strings;
    int stringCount;
    const IconResource *icons;
    int iconCount;
    const AcceleratorTable *accelerators;
    int acceleratorCount;
};

// Defined by the program.
extern const ResourceTable g_resources;

const DialogResource *FindDialogResource(UINT id);
const MenuResource *FindMenuResource(UINT id);
LPCTSTR FindStringResource(UINT id);
const IconResource *FindIconResource(UINT id);
const AcceleratorTable *FindAcceleratorResource(UINT id);

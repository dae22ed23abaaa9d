// Popup menus loaded from menu resources, and window (system) menus.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/platform/win_types.h"

class CWnd;

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu &) = delete;
    CMenu &operator=(const CMenu &) = delete;

    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();
    CMenu *GetSubMenu(int nPos) const;
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // Returns the item's previous MF_ state, or -1 when there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    // MF_CHECKED puts a check mark beside the item; returns the previous
    // state, or -1 when there is no such item.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    // Shows the menu at the screen point; the chosen command reaches pWnd
    // as WM_COMMAND (WM_SYSCOMMAND for a window menu).
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd *pWnd, const RECT *lpRect = nullptr);

    struct Item {
        std::string text;  // empty for a separator
        UINT id = 0;
        UINT flags = 0;    // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
        std::unique_ptr<CMenu> popup;
    };
    const std::vector<Item> &Items() const { return m_items; }
    // Window menus send their commands as WM_SYSCOMMAND.
    void MarkAsSystemMenu() { m_system = true; }

private:
    std::vector<Item> m_items;
    bool m_system = false;
};

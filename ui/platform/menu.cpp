/*
 * Keeps menus as plain item lists and builds a Qt menu from them only when one is shown. LoadMenu
 * fills the list from a resource, the Enable and Check methods change flags in it, and
 * TrackPopupMenu records it for the modal answerer, shows a QMenu if no answer comes, and delivers
 * the chosen command to the window. Submenus are CMenu objects owned by their item, so loading,
 * recording, building and checking all recurse.
 */
#include "ui/platform/menu.h"

#include <QAction>
#include <QMenu>

#include "ui/platform/modal_answer.h"
#include "ui/platform/resources.h"
#include "ui/platform/window_object.h"

CMenu::~CMenu() { DestroyMenu(); }

static void AddItems(CMenu &menu, const MenuItemResource *items, int count)
{
    for (int i = 0; i < count; i++) {
        const MenuItemResource &r = items[i];
        if (!r.text) {
            menu.AppendMenu(MF_SEPARATOR);
        } else if (r.popup) {
            // Each pass appends exactly one item, so i is also the position of the popup just
            // added. This needs the menu to be empty at the start, which LoadMenu ensures.
            menu.AppendMenu(MF_POPUP, 0, r.text);
            AddItems(*menu.GetSubMenu(i), r.popup, r.popupCount);
        } else {
            menu.AppendMenu(MF_STRING, r.id, r.text);
        }
    }
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    const MenuResource *r = FindMenuResource(nIDResource);
    if (!r)
        return FALSE;
    // Done only after the resource is found, so a failed load leaves the old items in place.
    DestroyMenu();
    AddItems(*this, r->items, r->itemCount);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    m_items.clear();
    return TRUE;
}

CMenu *CMenu::GetSubMenu(int nPos) const
{
    if (nPos < 0 || nPos >= (int)m_items.size())
        return nullptr;
    return m_items[nPos].popup.get();
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    Item item;
    item.flags = nFlags;
    if (!(nFlags & MF_SEPARATOR)) {
        item.text = lpszNewItem ? lpszNewItem : "";
        item.id = (UINT)nIDNewItem;
    }
    // The submenu starts empty and is filled through GetSubMenu. Being held by pointer, it keeps
    // its address when the vector grows.
    if (nFlags & MF_POPUP)
        item.popup = std::make_unique<CMenu>();
    m_items.push_back(std::move(item));
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    for (Item &item : m_items) {
        // Only this menu's own items are searched, not its submenus, and the first match wins.
        // Separators are skipped because their id is 0.
        if (!(item.flags & (MF_SEPARATOR | MF_POPUP)) && item.id == nIDEnableItem) {
            UINT before = item.flags & (MF_GRAYED | MF_DISABLED);
            // Replaces just the two enabling bits, so a check mark survives. An item that was
            // enabled returns 0, which differs from the -1 for no match.
            item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
            return before;
        }
    }
    return (UINT)-1;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    for (Item &item : m_items) {
        if (!(item.flags & (MF_SEPARATOR | MF_POPUP)) && item.id == nIDCheckItem) {
            UINT before = item.flags & MF_CHECKED;
            item.flags = (item.flags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
            return before;
        }
    }
    return (UINT)-1;
}

namespace {

void Record(const std::vector<CMenu::Item> &items, const std::string &popup, ModalRecord &record)
{
    for (const CMenu::Item &item : items) {
        record.items.push_back({item.text, item.id, (item.flags & (MF_GRAYED | MF_DISABLED)) != 0,
                                (item.flags & MF_CHECKED) != 0, popup});
        // A submenu's items follow directly after the item that opens it, labelled with that
        // item's text.
        if (item.popup)
            Record(item.popup->Items(), item.text, record);
    }
}

void AddActions(QMenu &menu, const std::vector<CMenu::Item> &items)
{
    for (const CMenu::Item &item : items) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        if (item.popup) {
            QMenu *sub = menu.addMenu(QString::fromLocal8Bit(item.text.c_str()));
            // An empty submenu is disabled, as there would be nothing to open.
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)) && !item.popup->Items().empty());
            AddActions(*sub, item.popup->Items());
            continue;
        }
        QAction *a = menu.addAction(QString::fromLocal8Bit(item.text.c_str()));
        // The command id travels with the action, and TrackPopupMenu reads it back from the one
        // chosen.
        a->setData(item.id);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

// A command of an item that may be chosen: on the menu or a submenu, not grayed.
bool Offered(const std::vector<CMenu::Item> &items, UINT id)
{
    for (const CMenu::Item &item : items) {
        // A grayed popup hides everything beneath it, so an enabled command on its submenu is not
        // offered.
        if (item.popup && !(item.flags & (MF_GRAYED | MF_DISABLED)) && Offered(item.popup->Items(), id))
            return true;
        if (!item.popup && item.id == id && !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)))
            return true;
    }
    return false;
}

}  // namespace

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd *pWnd, const RECT *)
{
    (void)nFlags;  // left/top aligned; Qt menus take either mouse button
    ModalRecord record(ModalRecord::Menu);
    record.at = POINT{x, y};
    Record(m_items, "", record);
    int chosen = 0;
    if (std::optional<int> answer = AskModalAnswerer(record)) {
        chosen = *answer;
    } else {
        QMenu menu(WidgetOf(pWnd ? pWnd->m_hWnd : nullptr));
        AddActions(menu, m_items);
        // exec returns null when the menu is dismissed, which leaves chosen at 0 and sends no
        // command.
        if (QAction *a = menu.exec(QPoint(x, y)))
            chosen = a->data().toInt();
    }
    // A grayed item cannot be chosen.
    if (chosen && !Offered(m_items, (UINT)chosen))
        chosen = 0;
    // The flag of the menu being tracked decides the message, also for commands picked from its
    // submenus.
    if (chosen && pWnd && pWnd->m_hWnd)
        pWnd->m_hWnd->Deliver(m_system ? WM_SYSCOMMAND : WM_COMMAND, (WPARAM)chosen, 0);
    return TRUE;
}

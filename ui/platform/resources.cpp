/*
 * Finds the program's resources by number in the tables of g_resources. Each finder passes its own
 * array and count to one linear search, where the first match wins and a missing number gives
 * null.
 */
#include "ui/platform/resources.h"

template <class T>
static const T *FindById(const T *table, int count, UINT id)
{
    for (int i = 0; i < count; i++)
        if (table[i].id == id)
            return &table[i];
    return nullptr;
}

const DialogResource *FindDialogResource(UINT id)
{
    return FindById(g_resources.dialogs, g_resources.dialogCount, id);
}

const MenuResource *FindMenuResource(UINT id)
{
    return FindById(g_resources.menus, g_resources.menuCount, id);
}

LPCTSTR FindStringResource(UINT id)
{
    const StringResource *s = FindById(g_resources.strings, g_resources.stringCount, id);
    return s ? s->text : nullptr;
}

const IconResource *FindIconResource(UINT id)
{
    return FindById(g_resources.icons, g_resources.iconCount, id);
}

const AcceleratorTable *FindAcceleratorResource(UINT id)
{
    return FindById(g_resources.accelerators, g_resources.acceleratorCount, id);
}

// An unknown id empties the string and returns FALSE, while a resource whose text is empty returns
// TRUE.
BOOL CString::LoadString(UINT id)
{
    LPCTSTR text = FindStringResource(id);
    m_str = text ? text : "";
    return text != nullptr;
}

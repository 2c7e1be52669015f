/*
 * Loads a menu resource and tracks one sub-menu at the cursor.
 */
#include "host/PopupMenu.h"

#include "platform/windows/Input.h"
#include "platform/windows/Menu.h"

BOOL PopupMenu(UINT nMenuID, int nSubMenu, CWnd* pOwner) {
    if (pOwner == nullptr) {
        return FALSE;
    }
    CMenu menu;
    if (!menu.LoadMenu(nMenuID)) {
        return FALSE;
    }
    CMenu* pPopup = menu.GetSubMenu(nSubMenu);
    if (pPopup == nullptr) {
        return FALSE;
    }
    POINT point{};
    // GetCursorPos gives screen coordinates, which TrackPopupMenu expects, so no client conversion
    // is needed.
    GetCursorPos(&point);
    return pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, pOwner);
}

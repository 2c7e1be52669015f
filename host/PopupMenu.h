#pragma once
// The host's context menu helper.

#include "platform/windows/Wnd.h"

// Shows sub-menu nSubMenu of menu resource nMenuID at the cursor, owned by pOwner, which then
// receives the picked item's WM_COMMAND. FALSE when the menu or sub-menu does not exist or
// there is no owner.
BOOL PopupMenu(UINT nMenuID, int nSubMenu, CWnd* pOwner);

#pragma once
// CMenu: menus and popup menus, loaded from a menu resource or built in code. TrackPopupMenu
// first lets the owner's update-command-UI handlers (ON_UPDATE_COMMAND_UI) enable, check and
// caption every item, then opens the menu as a node of the window tree and waits in a nested
// loop until an item is picked or the menu is dismissed through the input door
// (platform/windows/Input.h); a picked item's WM_COMMAND then goes to the owner.

#include <memory>
#include <vector>

#include "platform/windows/Wnd.h"

struct HMENU__;
using HMENU = HMENU__*;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu;

namespace markui {

struct MenuItem {
    UINT id = 0;
    CString text;
    UINT flags = MF_STRING;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    std::unique_ptr<CMenu> popup;
};

constexpr int kMenuItemHeight = 20;
constexpr int kMenuWidth = 160;

// The state of an open popup menu's node.
struct MenuState : ControlState {
    CMenu* menu = nullptr;
    UINT picked = 0;
    bool closed = false;
};

}  // namespace markui

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // Loads menu resource `id` from the current resource chain. FALSE when there is none or
    // this menu already exists.
    BOOL LoadMenu(UINT id);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    // The popup at position `pos`, or null.
    CMenu* GetSubMenu(int pos) const;
    UINT GetMenuItemCount() const;
    // The command id at position `pos`: 0 for a separator, -1 (as UINT) for a popup or a bad
    // position.
    UINT GetMenuItemID(int pos) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags) { return RemoveMenu(position, flags); }
    // Return the previous state (MF_ENABLED / MF_GRAYED, MF_CHECKED / MF_UNCHECKED), or
    // 0xFFFFFFFF when there is no such item.
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);
    UINT GetMenuState(UINT item, UINT flags) const;

    // Opens this popup menu for `owner` at screen point (x, y) and waits until it is closed.
    // Returns the picked command id with TPM_RETURNCMD (0 when dismissed); otherwise TRUE
    // when an item was picked (its WM_COMMAND is posted to the owner) and FALSE when not.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    std::vector<markui::MenuItem>& Items() { return m_items; }
    const std::vector<markui::MenuItem>& Items() const { return m_items; }
    // The item at a position (MF_BYPOSITION) or with a command id (searched in popups too).
    markui::MenuItem* FindItem(UINT item, UINT flags);
    const markui::MenuItem* FindItem(UINT item, UINT flags) const;

private:
    std::vector<markui::MenuItem> m_items;
};

// What an update-command-UI handler changes about a command's menu item.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(LPCTSTR text);
    // Routes this to `target`'s update handler of m_nID. TRUE when a handler ran.
    BOOL DoUpdate(CWnd* target);
};

namespace markui {

// The popup menu the calling thread is tracking (innermost), or null when none is open.
HWND TrackedMenuWindow();

// Closes the tracked popup menu of the calling thread with `id` picked (0: dismissed). FALSE
// when no menu is open, or the item is missing, disabled or a separator (then it stays open).
BOOL PickTrackedMenuItem(UINT id);

}  // namespace markui

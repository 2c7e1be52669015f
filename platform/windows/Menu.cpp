#include "platform/windows/Menu.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/runtime/UiThread.h"
#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Resources.h"

using markui::MenuItem;
using markui::MenuState;

namespace {

// The window of an open popup menu: a top-level node of kind Menu that input can pick from.
class CPopupMenuWnd : public CWnd {
public:
    static const std::vector<markui::Property>& Properties();

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override {
        return std::make_unique<MenuState>();
    }
    DECLARE_MESSAGE_MAP()
};

thread_local std::vector<HWND> t_menus;

void BuildItems(std::vector<MenuItem>& items, const std::vector<markui::MenuItemTemplate>& from) {
    for (const markui::MenuItemTemplate& t : from) {
        MenuItem item;
        item.id = t.id;
        item.text = t.caption.c_str();
        if (!t.popup.empty()) {
            item.flags = MF_POPUP;
            item.popup = std::make_unique<CMenu>();
            item.popup->CreatePopupMenu();
            BuildItems(item.popup->Items(), t.popup);
        } else if (t.separator || (t.id == 0 && t.caption.empty())) {
            item.flags = MF_SEPARATOR;
        }
        items.push_back(std::move(item));
    }
}

nlohmann::json ItemsJson(const CMenu& menu) {
    nlohmann::json items = nlohmann::json::array();
    for (const MenuItem& item : menu.Items()) {
        nlohmann::json entry = {{"id", item.id},
                                {"text", WideToUtf8(item.text.View())},
                                {"enabled", !(item.flags & (MF_GRAYED | MF_DISABLED))},
                                {"checked", (item.flags & MF_CHECKED) != 0}};
        if (item.flags & MF_SEPARATOR) {
            entry["separator"] = true;
        }
        if (item.popup) {
            entry["items"] = ItemsJson(*item.popup);
        }
        items.push_back(std::move(entry));
    }
    return items;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPopupMenuWnd, CWnd)
END_MESSAGE_MAP()

const std::vector<markui::Property>& CPopupMenuWnd::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"items",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<MenuState>();
             v = s && s->menu ? ItemsJson(*s->menu) : nlohmann::json::array();
         }},
    };
    return kProperties;
}

namespace {

// Made by TrackPopupMenu only, never from a template.
[[maybe_unused]] const bool kMenuRegistered = markui::RegisterControlClass(
    markui::ControlKind::Menu, {.name = "menu", .properties = &CPopupMenuWnd::Properties});

}  // namespace

namespace markui {

HWND TrackedMenuWindow() {
    while (!t_menus.empty() && !FindNode(t_menus.back())) {
        t_menus.pop_back();
    }
    return t_menus.empty() ? nullptr : t_menus.back();
}

BOOL PickTrackedMenuItem(UINT id) {
    WindowNode* node = FindNode(TrackedMenuWindow());
    MenuState* state = node ? node->StateAs<MenuState>() : nullptr;
    if (!state || !state->menu || state->closed) {
        return FALSE;
    }
    if (id != 0) {
        const MenuItem* item = state->menu->FindItem(id, MF_BYCOMMAND);
        if (!item || item->popup || (item->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) {
            return FALSE;
        }
    }
    state->picked = id;
    state->closed = true;
    TreeChanged(node->handle);
    return TRUE;
}

}  // namespace markui

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::LoadMenu(UINT id) {
    const markui::MenuTemplate* tmpl = markui::FindMenuTemplate(id);
    if (!tmpl || m_hMenu) {
        return FALSE;
    }
    m_items.clear();
    BuildItems(m_items, tmpl->items);
    m_hMenu = reinterpret_cast<HMENU>(this);
    return TRUE;
}

BOOL CMenu::CreateMenu() {
    if (m_hMenu) {
        return FALSE;
    }
    m_hMenu = reinterpret_cast<HMENU>(this);
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    return CreateMenu();
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) {
        return FALSE;
    }
    m_items.clear();
    m_hMenu = nullptr;
    return TRUE;
}

CMenu* CMenu::GetSubMenu(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(m_items.size())) {
        return nullptr;
    }
    return m_items[pos].popup.get();
}

UINT CMenu::GetMenuItemCount() const {
    return m_hMenu ? static_cast<UINT>(m_items.size()) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuItemID(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(m_items.size()) || m_items[pos].popup) {
        return static_cast<UINT>(-1);
    }
    return (m_items[pos].flags & MF_SEPARATOR) ? 0 : m_items[pos].id;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    const MenuItem* found = FindItem(item, flags);
    text = found ? found->text : CString();
    return text.GetLength();
}

const MenuItem* CMenu::FindItem(UINT item, UINT flags) const {
    return const_cast<CMenu*>(this)->FindItem(item, flags);
}

MenuItem* CMenu::FindItem(UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        return item < m_items.size() ? &m_items[item] : nullptr;
    }
    for (MenuItem& entry : m_items) {
        if (entry.popup) {
            if (MenuItem* inner = entry.popup->FindItem(item, flags)) {
                return inner;
            }
        } else if (entry.id == item && !(entry.flags & MF_SEPARATOR)) {
            return &entry;
        }
    }
    return nullptr;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    if (!m_hMenu) {
        return FALSE;
    }
    MenuItem item;
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text ? text : L"";
    if (flags & MF_POPUP) {
        // The id is the popup's menu: a copy of its items joins this menu.
        auto* source = reinterpret_cast<CMenu*>(id);
        item.popup = std::make_unique<CMenu>();
        item.popup->CreatePopupMenu();
        if (source) {
            for (const MenuItem& entry : source->Items()) {
                item.popup->AppendMenu(entry.flags, entry.id, entry.text);
            }
        }
    } else {
        item.id = static_cast<UINT>(id);
    }
    size_t index = m_items.size();
    if (flags & MF_BYPOSITION) {
        index = std::min<size_t>(position, m_items.size());
    } else {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].id == position) {
                index = i;
                break;
            }
        }
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    MenuItem* item = FindItem(position, flags);
    if (!item) {
        return FALSE;
    }
    item->flags = (flags & ~MF_BYPOSITION) | (item->popup ? MF_POPUP : 0);
    if (!item->popup) {
        item->id = static_cast<UINT>(id);
    }
    item->text = text ? text : L"";
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (position >= m_items.size()) {
            return FALSE;
        }
        m_items.erase(m_items.begin() + position);
        return TRUE;
    }
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (!it->popup && it->id == position) {
            m_items.erase(it);
            return TRUE;
        }
        if (it->popup && it->popup->RemoveMenu(position, flags)) {
            return TRUE;
        }
    }
    return FALSE;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    MenuItem* found = FindItem(item, enable);
    if (!found) {
        return static_cast<UINT>(-1);
    }
    const UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
    found->flags =
        (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    MenuItem* found = FindItem(item, check);
    if (!found) {
        return static_cast<UINT>(-1);
    }
    const UINT previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    const MenuItem* found = FindItem(item, flags);
    return found ? found->flags : static_cast<UINT>(-1);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    (void)rect;
    if (!m_hMenu || !owner || !owner->GetSafeHwnd() || !owner->Node()) {
        return FALSE;
    }
    // The owner's update handlers decide what is enabled, checked and how it reads.
    for (UINT i = 0; i < m_items.size(); ++i) {
        if (m_items[i].popup || (m_items[i].flags & MF_SEPARATOR)) {
            continue;
        }
        CCmdUI ui;
        ui.m_nID = m_items[i].id;
        ui.m_nIndex = i;
        ui.m_pMenu = this;
        ui.DoUpdate(owner);
        if (!owner->Node()) {
            return FALSE;
        }
    }
    HWND ownerHandle = owner->GetSafeHwnd();
    CPopupMenuWnd window;
    const int height =
        markui::kMenuItemHeight * static_cast<int>(std::max<size_t>(m_items.size(), 1));
    if (!window.CreateNode(markui::ControlKind::Menu, L"", WS_POPUP | WS_VISIBLE,
                           CRect(x, y, x + markui::kMenuWidth, y + height), nullptr, 0)) {
        return FALSE;
    }
    markui::WindowNode* node = window.Node();
    node->className = "CMenu";
    node->owner = owner->GetTopLevelParent()->GetSafeHwnd();
    MenuState* state = node->StateAs<MenuState>();
    state->menu = this;
    HWND self = window.GetSafeHwnd();
    t_menus.push_back(self);
    platform::RunModalLoop(self, [state] { return state->closed; });
    std::erase(t_menus, self);
    const UINT picked = markui::FindNode(self) ? state->picked : 0;
    window.DestroyWindow();
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(picked);
    }
    if (picked == 0) {
        return FALSE;
    }
    ::PostMessage(ownerHandle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(picked), 0), 0);
    return TRUE;
}

void CCmdUI::Enable(BOOL on) {
    if (m_pMenu) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
    if (m_pMenu) {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CCmdUI::SetText(LPCTSTR text) {
    if (!m_pMenu) {
        return;
    }
    if (MenuItem* item = m_pMenu->FindItem(m_nIndex, MF_BYPOSITION)) {
        item->text = text ? text : L"";
    }
}

BOOL CCmdUI::DoUpdate(CWnd* target) {
    return target ? target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this) : FALSE;
}

/*
 * Keeps a combo box as a ComboState on its window node, with the entries, the selected index and
 * the dropped state, while the node's caption holds the text the box shows. Methods fetch that
 * state through StateOf and back out when there is none. Insertions, deletions and selection
 * changes first bring the caption in line through SyncCaption and then report with TreeChanged.
 * SetCurSel goes through SendMessage, so a selection made by method and one made by message end in
 * the same CB_SETCURSEL case. A static initialiser registers the kind, which lets the dialog
 * builder create a box and fill it from a template.
 */
#include "platform/windows/ComboBox.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"

BEGIN_MESSAGE_MAP(CComboBox, CWnd)
END_MESSAGE_MAP()

using markui::ComboItem;
using markui::ComboState;

namespace {

// The combo box kind, for the dialog builder: the template's entries are added in order.
DWORD ComboBoxStyle(markui::CtlStyle s) {
    using markui::CtlStyle;
    // A template without the DropDown flag gets a drop list, the kind without an edit field.
    DWORD style = HasStyle(s, CtlStyle::DropDown) ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
    return style | (HasStyle(s, CtlStyle::Sorted) ? CBS_SORT : 0);
}
void AddTemplateEntries(CWnd& control, const markui::ControlTemplate& entry, HWND) {
    // The cast holds because the registration below pairs this set-up with MakeControl<CComboBox>.
    // Entries go through AddString, so a sorted box orders them whatever their order in the
    // template; no entry is selected.
    auto& combo = static_cast<CComboBox&>(control);
    for (const std::wstring& item : entry.items) {
        combo.AddString(item.c_str());
    }
}
// The styles a snapshot names.
constexpr markui::StyleName kComboBoxStyleNames[] = {{CBS_SORT, CBS_SORT, "sorted"},
                                                     {0x3, CBS_DROPDOWNLIST, "dropDownList"},
                                                     {0x3, CBS_DROPDOWN, "dropDown"}};
// Exists for its initialiser, which registers the kind during static initialisation; the value
// itself is not read, hence maybe_unused.
[[maybe_unused]] const bool kComboBoxRegistered = markui::RegisterControlClass(
    markui::ControlKind::ComboBox, {.name = "comboBox",
                                    .properties = &CComboBox::Properties,
                                    .styleNames = kComboBoxStyleNames,
                                    .create = &markui::MakeControl<CComboBox>,
                                    .style = &ComboBoxStyle,
                                    .tabStop = true,
                                    .setUp = &AddTemplateEntries});

// An empty prefix matches every text.
bool StartsWithNoCase(const CString& text, const CString& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateNode(markui::ControlKind::ComboBox, L"", style, rect, parent, id);
}

// Must create the same type that StateOf asks the node for.
std::unique_ptr<markui::ControlState> CComboBox::CreateState() const {
    return std::make_unique<ComboState>();
}

namespace {

// Null when the window has no node. The state comes back mutable even from a const box, so const
// methods must take care to only read it.
ComboState* StateOf(const CWnd* combo) {
    markui::WindowNode* node = combo->Node();
    return node ? node->StateAs<ComboState>() : nullptr;
}

// Keeps the window text of a drop list equal to its selected entry.
void SyncCaption(markui::WindowNode& node, const ComboState& state) {
    // The selection has to be -1 or a valid index by now, so callers adjust it before they call
    // this.
    CString text = state.selection >= 0 ? state.items[state.selection].text : CString();
    // Both low bits are compared because CBS_DROPDOWNLIST contains the CBS_DROPDOWN bit. A box
    // with an edit field and no selection keeps its caption, since that may be text of its own
    // rather than an entry's.
    if ((node.style & 0x3) == CBS_DROPDOWNLIST || state.selection >= 0) {
        node.caption = text;
    }
}

}  // namespace

int CComboBox::AddString(LPCTSTR text) {
    markui::WindowNode* node = Node();
    ComboState* state = StateOf(this);
    if (!state) {
        return CB_ERR;
    }
    CString entry(text ? text : L"");
    int index = static_cast<int>(state->items.size());
    if (node->style & CBS_SORT) {
        // upper_bound puts an equal entry after those already there: adding "b" to "A", "B", "c"
        // gives index 2. The search relies on the entries being in order already, which
        // InsertString with a chosen index can break.
        auto at = std::upper_bound(state->items.begin(), state->items.end(), entry,
                                   [](const CString& value, const ComboItem& item) {
                                       return value.CompareNoCase(item.text) < 0;
                                   });
        index = static_cast<int>(at - state->items.begin());
    }
    return InsertString(index, entry);
}

int CComboBox::InsertString(int index, LPCTSTR text) {
    markui::WindowNode* node = Node();
    ComboState* state = StateOf(this);
    if (!state) {
        return CB_ERR;
    }
    const int count = static_cast<int>(state->items.size());
    if (index < 0) {
        // Any negative index appends, not just -1.
        index = count;
    }
    if (index > count) {
        return CB_ERR;
    }
    // An index equal to the count is still valid and appends. The item's data starts at 0 until
    // SetItemData is called.
    state->items.insert(state->items.begin() + index, ComboItem{CString(text ? text : L""), 0});
    // Keeps the same entry selected when it moves down: with entry 2 selected, inserting at 1
    // makes the selection 3. With no selection (-1) the test fails, as index is at least 0 here.
    if (state->selection >= index) {
        ++state->selection;
    }
    SyncCaption(*node, *state);
    markui::TreeChanged(m_hWnd);
    return index;
}

int CComboBox::DeleteString(UINT index) {
    markui::WindowNode* node = Node();
    ComboState* state = StateOf(this);
    // The index is unsigned, so a negative argument arrives as a huge number and is refused here
    // too.
    if (!state || index >= state->items.size()) {
        return CB_ERR;
    }
    state->items.erase(state->items.begin() + index);
    const int deleted = static_cast<int>(index);
    // Deleting the selected entry leaves no selection; deleting one before it moves the selection
    // up, so 3 becomes 2 when entry 1 goes. This precedes SyncCaption, which would otherwise index
    // by the old position.
    if (state->selection == deleted) {
        state->selection = CB_ERR;
    } else if (state->selection > deleted) {
        --state->selection;
    }
    SyncCaption(*node, *state);
    markui::TreeChanged(m_hWnd);
    return static_cast<int>(state->items.size());
}

void CComboBox::ResetContent() {
    markui::WindowNode* node = Node();
    ComboState* state = StateOf(this);
    if (!state) {
        return;
    }
    state->items.clear();
    state->selection = CB_ERR;
    // Emptied directly, because SyncCaption would leave the text of a box with an edit field in
    // place.
    node->caption.Empty();
    markui::TreeChanged(m_hWnd);
}

int CComboBox::GetCount() const {
    ComboState* state = StateOf(this);
    return state ? static_cast<int>(state->items.size()) : CB_ERR;
}

int CComboBox::GetCurSel() const {
    ComboState* state = StateOf(this);
    return state ? state->selection : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    // A negative index turns into a huge WPARAM and is turned back into a negative one in
    // DefWindowProc, so -1 survives the trip.
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CComboBox::GetLBText(int index, CString& text) const {
    ComboState* state = StateOf(this);
    if (!state || index < 0 || index >= static_cast<int>(state->items.size())) {
        // The caller's string is emptied on failure, so no earlier text is left in it.
        text.Empty();
        return CB_ERR;
    }
    text = state->items[index].text;
    return text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const {
    CString text;
    // A bad index yields CB_ERR, not 0, which is the length of an empty entry.
    return GetLBText(index, text);
}

int CComboBox::FindString(int startAfter, LPCTSTR prefix) const {
    ComboState* state = StateOf(this);
    if (!state || state->items.empty()) {
        return CB_ERR;
    }
    const CString wanted(prefix ? prefix : L"");
    const int count = static_cast<int>(state->items.size());
    // An out-of-range startAfter starts the search at entry 0, as -1 does.
    const int first = startAfter >= 0 && startAfter < count ? startAfter + 1 : 0;
    for (int step = 0; step < count; ++step) {
        // Wraps past the end, looking at each entry once and at startAfter itself last: with 3
        // entries and startAfter 1, the order is 2, 0, 1.
        const int index = (first + step) % count;
        if (StartsWithNoCase(state->items[index].text, wanted)) {
            return index;
        }
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
    ComboState* state = StateOf(this);
    if (!state || state->items.empty()) {
        return CB_ERR;
    }
    const CString wanted(text ? text : L"");
    const int count = static_cast<int>(state->items.size());
    const int first = startAfter >= 0 && startAfter < count ? startAfter + 1 : 0;
    for (int step = 0; step < count; ++step) {
        const int index = (first + step) % count;
        // Same walk as in FindString, but the whole text has to match, so "Red" does not find
        // "Redwood".
        if (state->items[index].text.CompareNoCase(wanted) == 0) {
            return index;
        }
    }
    return CB_ERR;
}

int CComboBox::SelectString(int startAfter, LPCTSTR prefix) {
    const int index = FindString(startAfter, prefix);
    if (index != CB_ERR) {
        SetCurSel(index);
    }
    return index;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    ComboState* state = StateOf(this);
    if (!state || index < 0 || index >= static_cast<int>(state->items.size())) {
        return CB_ERR;
    }
    state->items[index].data = data;
    return CB_OKAY;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    ComboState* state = StateOf(this);
    if (!state || index < 0 || index >= static_cast<int>(state->items.size())) {
        // CB_ERR becomes a value with all bits set, so an entry whose data is that same value
        // cannot be told from a failure.
        return static_cast<DWORD_PTR>(CB_ERR);
    }
    return state->items[index].data;
}

void CComboBox::ShowDropDown(BOOL show) {
    if (ComboState* state = StateOf(this)) {
        state->droppedDown = show != FALSE;
        // Reported on each call, even when the state was already the one asked for.
        markui::TreeChanged(m_hWnd);
    }
}

BOOL CComboBox::GetDroppedState() const {
    ComboState* state = StateOf(this);
    return state && state->droppedDown ? TRUE : FALSE;
}

int CComboBox::SetDroppedWidth(UINT width) {
    ComboState* state = StateOf(this);
    if (!state) {
        return CB_ERR;
    }
    state->droppedWidth = static_cast<int>(width);
    return state->droppedWidth;
}

int CComboBox::GetDroppedWidth() const {
    ComboState* state = StateOf(this);
    return state ? state->droppedWidth : CB_ERR;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    markui::WindowNode* node = Node();
    ComboState* state = StateOf(this);
    if (!state) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    switch (message) {
        case CB_GETCURSEL:
            return state->selection;
        case CB_GETCOUNT:
            return static_cast<LRESULT>(state->items.size());
        case CB_SETCURSEL: {
            // Going through INT_PTR restores the sign that the WPARAM lost.
            const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            const bool valid = index >= 0 && index < static_cast<int>(state->items.size());
            const int selection = valid ? index : CB_ERR;
            // Selecting the current entry again changes nothing and reports no tree change. An
            // invalid index counts as -1 and so clears the selection.
            if (selection != state->selection) {
                state->selection = selection;
                SyncCaption(*node, *state);
                markui::TreeChanged(m_hWnd);
            }
            return valid ? index : CB_ERR;
        }
        case WM_LBUTTONDOWN:
            // A disabled box does not take the focus, but the click is still consumed.
            if (!(node->style & WS_DISABLED)) {
                SetFocus();
            }
            return 0;
        case WM_SETFOCUS:
            // Focus changes reach the parent as combo box notifications, and the base class does
            // not see these messages.
            markui::NotifyParentCommand(m_hWnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            markui::NotifyParentCommand(m_hWnd, CBN_KILLFOCUS);
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

const std::vector<markui::Property>& CComboBox::Properties() {
    // Built once, on the first call, and shared by all boxes. The lambdas capture nothing and work
    // on the node they are given.
    static const std::vector<markui::Property> kProperties = {
        {"items",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             // Set to an array first, so a box without state or entries shows an empty list
             // instead of null.
             v = nlohmann::json::array();
             if (auto* s = n.StateAs<ComboState>()) {
                 for (const ComboItem& item : s->items) {
                     v.push_back(WideToUtf8(item.text.View()));
                 }
             }
         }},
        {"selection",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ComboState>()) {
                 v = s->selection;
             }
         }},
        {"text",
         [](const markui::WindowNode& n, nlohmann::json& v) { v = WideToUtf8(n.caption.View()); }},
        {"sorted",
         [](const markui::WindowNode& n, nlohmann::json& v) { v = (n.style & CBS_SORT) != 0; }},
    };
    return kProperties;
}

/*
 * Implements push buttons, check boxes, radio buttons and group boxes as one class whose behaviour
 * follows the type bits of the window style. The four kinds are registered for the dialog builder
 * during static initialisation. The public methods for check, pushed state and style send BM_
 * messages, which DefWindowProc applies to the ButtonState held by the window's node; icon,
 * colours and tooltip are written there directly. Mouse, space key and BM_CLICK all end in Click,
 * which updates the check before it notifies the parent. Properties reads the same state for
 * snapshots.
 */
#include "platform/windows/Button.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Snapshot.h"

BEGIN_MESSAGE_MAP(CButton, CWnd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMFCButton, CButton)
END_MESSAGE_MAP()

namespace {

// The button kinds, for the dialog builder.
DWORD PushButtonStyle(markui::CtlStyle s) {
    using markui::CtlStyle;
    // The button types are numbers in one field, not flags, so only one can be chosen: with both
    // styles set, owner-draw wins over default. BS_ICON lies outside that field and can be added
    // to either.
    DWORD style = HasStyle(s, CtlStyle::OwnerDraw)       ? BS_OWNERDRAW
                  : HasStyle(s, CtlStyle::DefaultButton) ? BS_DEFPUSHBUTTON
                                                         : BS_PUSHBUTTON;
    return style | (HasStyle(s, CtlStyle::Icon) ? BS_ICON : 0);
}
// Picks the automatic types, whose check Click changes by itself; with the plain types the parent
// has to do it.
DWORD CheckBoxStyle(markui::CtlStyle s) {
    return HasStyle(s, markui::CtlStyle::ThreeState) ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
}
DWORD RadioButtonStyle(markui::CtlStyle) {
    return BS_AUTORADIOBUTTON;
}
DWORD GroupBoxStyle(markui::CtlStyle) {
    return BS_GROUPBOX;
}
// The styles a snapshot names.
constexpr markui::StyleName kPushButtonStyleNames[] = {
    {BS_TYPEMASK, BS_DEFPUSHBUTTON, "defaultButton"},
    {BS_TYPEMASK, BS_OWNERDRAW, "ownerDraw"},
    {BS_ICON, BS_ICON, "icon"}};
// Both types need an entry: the dialog builder produces only the automatic one, but Create and
// SetButtonStyle accept BS_3STATE too.
constexpr markui::StyleName kCheckBoxStyleNames[] = {{BS_TYPEMASK, BS_3STATE, "threeState"},
                                                     {BS_TYPEMASK, BS_AUTO3STATE, "threeState"}};
UINT PushButtonColors(DWORD) {
    return CTLCOLOR_BTN;
}
UINT BoxColors(DWORD) {
    return CTLCOLOR_STATIC;
}
// What the four button kinds share: the class and its properties.
markui::ControlClass ButtonKind(const char* name, std::span<const markui::StyleName> styleNames,
                                UINT (*colors)(DWORD), DWORD (*style)(markui::CtlStyle),
                                bool tabStop) {
    return {.name = name,
            .properties = &CButton::Properties,
            .styleNames = styleNames,
            .ctlColor = colors,
            .create = &markui::MakeControl<CButton>,
            .style = style,
            .tabStop = tabStop};
}
// Exists for its initialiser, which performs the registrations. The && chain stops at the first
// one that returns false. A group box is the only kind registered without a tab stop.
[[maybe_unused]] const bool kButtonsRegistered =
    markui::RegisterControlClass(
        markui::ControlKind::PushButton,
        ButtonKind("button", kPushButtonStyleNames, &PushButtonColors, &PushButtonStyle, true)) &&
    markui::RegisterControlClass(
        markui::ControlKind::CheckBox,
        ButtonKind("checkBox", kCheckBoxStyleNames, &BoxColors, &CheckBoxStyle, true)) &&
    markui::RegisterControlClass(markui::ControlKind::RadioButton,
                                 ButtonKind("radio", {}, &BoxColors, &RadioButtonStyle, true)) &&
    markui::RegisterControlClass(markui::ControlKind::GroupBox,
                                 ButtonKind("groupBox", {}, &BoxColors, &GroupBoxStyle, false));

}  // namespace

using markui::ButtonState;

namespace {

// Compares the whole type field, since single bits would mislead: BS_AUTOCHECKBOX (3) contains the
// bit of BS_CHECKBOX (2). Owner-draw and unlisted types count as push buttons.
markui::ControlKind KindOfButtonStyle(DWORD style) {
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return markui::ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return markui::ControlKind::RadioButton;
        case BS_GROUPBOX:
            return markui::ControlKind::GroupBox;
        default:
            return markui::ControlKind::PushButton;
    }
}

const char* ButtonTypeName(DWORD style) {
    switch (style & BS_TYPEMASK) {
        case BS_DEFPUSHBUTTON:
            return "defaultPush";
        case BS_CHECKBOX:
            return "checkBox";
        case BS_AUTOCHECKBOX:
            return "autoCheckBox";
        case BS_RADIOBUTTON:
            return "radio";
        case BS_3STATE:
            return "threeState";
        case BS_AUTO3STATE:
            return "autoThreeState";
        case BS_GROUPBOX:
            return "groupBox";
        case BS_AUTORADIOBUTTON:
            return "autoRadio";
        case BS_OWNERDRAW:
            return "ownerDraw";
        default:
            return "push";
    }
}

bool IsThreeState(DWORD style) {
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_3STATE || type == BS_AUTO3STATE;
}

// The radio buttons of the group `handle` belongs to: from the closest control at or before
// it that starts a group up to the next one that does.
std::vector<HWND> RadioGroupOf(HWND handle) {
    markui::WindowNode* node = markui::FindNode(handle);
    markui::WindowNode* parent = node ? markui::FindNode(node->parent) : nullptr;
    // Without a parent there are no siblings to search, so the button forms a group by itself.
    if (!parent) {
        return {handle};
    }
    const std::vector<HWND>& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), handle);
    auto first = at;
    // Walks back to the group's start. With children A (WS_GROUP), B, C (WS_GROUP), D, a search
    // from B stops at A, and one from C stops at once. The first child starts a group even without
    // WS_GROUP.
    while (first != siblings.begin()) {
        markui::WindowNode* n = markui::FindNode(*first);
        if (n && (n->style & WS_GROUP)) {
            break;
        }
        --first;
    }
    std::vector<HWND> group;
    for (auto it = first; it != siblings.end(); ++it) {
        markui::WindowNode* n = markui::FindNode(*it);
        if (!n) {
            continue;
        }
        // The first control is exempt, as its own WS_GROUP would otherwise end the scan before
        // anything was collected. In the example above, the group of B is A and B, because C ends
        // it.
        if (it != first && (n->style & WS_GROUP)) {
            break;
        }
        // Other controls between the radio buttons are passed over and do not end the group.
        if (n->kind == markui::ControlKind::RadioButton) {
            group.push_back(*it);
        }
    }
    return group;
}

}  // namespace

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The kind is derived from the style at creation. Radio grouping and the "checked" property go
    // by this kind, while Click goes by the type bits of the current style.
    return CreateNode(KindOfButtonStyle(style), caption, style, rect, parent, id);
}

std::unique_ptr<markui::ControlState> CButton::CreateState() const {
    return std::make_unique<ButtonState>();
}

int CButton::GetCheck() const {
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}

// Changes the check without sending BN_CLICKED, so a parent can call it from its click handler
// without being notified again.
void CButton::SetCheck(int check) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

UINT CButton::GetState() const {
    return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL pushed) {
    SendMessage(BM_SETSTATE, pushed ? TRUE : FALSE);
}

// The low 16 bits hold the button's own styles, including BS_ICON and BS_NOTIFY; the WS_ styles
// above them are cut off.
UINT CButton::GetButtonStyle() const {
    return GetStyle() & 0xFFFF;
}

void CButton::SetButtonStyle(UINT style, BOOL redraw) {
    (void)redraw;
    SendMessage(BM_SETSTYLE, style);
}

HICON CButton::SetIcon(HICON icon) {
    ButtonState* state = Node() ? Node()->StateAs<ButtonState>() : nullptr;
    if (!state) {
        return nullptr;
    }
    // The previous icon is handed back and not destroyed here.
    HICON previous = state->icon;
    state->icon = icon;
    if (previous != icon) {
        markui::TreeChanged(m_hWnd);
    }
    return previous;
}

HICON CButton::GetIcon() const {
    ButtonState* state = Node() ? Node()->StateAs<ButtonState>() : nullptr;
    return state ? state->icon : nullptr;
}

void CButton::Click() {
    markui::WindowNode* node = Node();
    ButtonState* state = node ? node->StateAs<ButtonState>() : nullptr;
    if (!state) {
        return;
    }
    // Copied first, because handlers of the messages sent below may destroy the window, after
    // which m_hWnd can no longer be relied on.
    HWND self = m_hWnd;
    switch (node->style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX:
            // Anything but unchecked becomes unchecked, so a leftover indeterminate check is
            // cleared as well.
            SetCheck(state->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
            SetCheck((state->check + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            // RadioGroupOf returns a copy of the handles, so handlers that add or remove siblings
            // do not disturb this loop.
            for (HWND radio : RadioGroupOf(self)) {
                ::SendMessage(radio, BM_SETCHECK, radio == self ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            break;
        default:
            break;
    }
    // Sent last, so the parent's handler already reads the new check; skipped if the window went
    // away meanwhile. Types without automatic checking get just this notification.
    if (markui::FindNode(self)) {
        markui::NotifyParentCommand(self, BN_CLICKED);
    }
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    markui::WindowNode* node = Node();
    ButtonState* state = node ? node->StateAs<ButtonState>() : nullptr;
    if (!state) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // Only user input and BM_CLICK respect this; the check, state and style messages work on a
    // disabled button too.
    const bool enabled = !(node->style & WS_DISABLED);
    switch (message) {
        case BM_GETCHECK:
            return state->check;
        case BM_SETCHECK: {
            int check = static_cast<int>(wParam);
            // Brings the value into the type's range: 5 becomes 2 on a three-state button, while 2
            // becomes 1 on a two-state one.
            check = IsThreeState(node->style) ? std::clamp(check, 0, 2) : (check ? 1 : 0);
            if (check != state->check) {
                state->check = check;
                markui::TreeChanged(m_hWnd);
            }
            return 0;
        }
        // The check fits in the two low bits, so the flags can be added: a checked button with the
        // focus returns 1 | 8 = 9.
        case BM_GETSTATE:
            return state->check | (state->pushed ? BST_PUSHED : 0) |
                   (markui::FocusHandle() == m_hWnd ? BST_FOCUS : 0);
        case BM_SETSTATE:
            state->pushed = wParam != 0;
            return 0;
        case BM_SETSTYLE:
            // Replaces the whole low word and leaves the WS_ bits alone: 0x50010009 with a new
            // style of 3 becomes 0x50010003.
            ModifyStyle(0xFFFF, static_cast<DWORD>(wParam) & 0xFFFF);
            return 0;
        case BM_CLICK:
            if (enabled) {
                Click();
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (enabled) {
                // Set before SetFocus, whose focus messages can run other handlers; state is not
                // touched after that.
                state->pushed = true;
                SetFocus();
            }
            return 0;
        case WM_LBUTTONUP:
            if (enabled && state->pushed) {
                // Cleared before Click, so the parent's handler sees a released button and state
                // is not used once that handler has run.
                state->pushed = false;
                Click();
            }
            return 0;
        case WM_KEYDOWN:
            if (enabled && wParam == VK_SPACE) {
                Click();
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (node->style & BS_NOTIFY) {
                markui::NotifyParentCommand(m_hWnd,
                                            message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
            }
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

const std::vector<markui::Property>& CButton::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"buttonType",
         [](const markui::WindowNode& n, nlohmann::json& v) { v = ButtonTypeName(n.style); }},
        {"checked",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<ButtonState>();
             // Push buttons and group boxes carry a ButtonState too, so the kind decides whether a
             // check is meaningful.
             if (s && (n.kind == markui::ControlKind::CheckBox ||
                       n.kind == markui::ControlKind::RadioButton)) {
                 v = s->check;
             }
         }},
        {"faceColor",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ButtonState>()) {
                 v = markui::ColorValue(s->faceColor);
             }
         }},
        {"textColor",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             if (auto* s = n.StateAs<ButtonState>()) {
                 v = markui::ColorValue(s->textColor);
             }
         }},
        {"icon",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<ButtonState>();
             if (s && s->icon) {
                 v = IconId(s->icon);
             }
         }},
        {"tooltip",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<ButtonState>();
             if (s && !s->tooltip.IsEmpty()) {
                 // The JSON library expects its strings in UTF-8.
                 v = WideToUtf8(s->tooltip.View());
             }
         }},
    };
    return kProperties;
}

void CMFCButton::SetFaceColor(COLORREF colour, BOOL redraw) {
    (void)redraw;
    if (ButtonState* state = Node() ? Node()->StateAs<ButtonState>() : nullptr) {
        // An unchanged colour reports no tree change.
        if (state->faceColor != colour) {
            state->faceColor = colour;
            markui::TreeChanged(m_hWnd);
        }
    }
}

void CMFCButton::SetTextColor(COLORREF colour) {
    if (ButtonState* state = Node() ? Node()->StateAs<ButtonState>() : nullptr) {
        if (state->textColor != colour) {
            state->textColor = colour;
            markui::TreeChanged(m_hWnd);
        }
    }
}

void CMFCButton::SetTooltip(LPCTSTR text) {
    if (ButtonState* state = Node() ? Node()->StateAs<ButtonState>() : nullptr) {
        // Null clears the tooltip, and the "tooltip" property then leaves its value unset.
        state->tooltip = text ? text : L"";
        markui::TreeChanged(m_hWnd);
    }
}

COLORREF CMFCButton::GetFaceColor() const {
    ButtonState* state = Node() ? Node()->StateAs<ButtonState>() : nullptr;
    return state ? state->faceColor : CLR_NONE;
}

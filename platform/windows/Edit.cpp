#include "platform/windows/Edit.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"
#include "platform/windows/ControlClass.h"

BEGIN_MESSAGE_MAP(CEdit, CWnd)
END_MESSAGE_MAP()

namespace {

// The edit kind, for the dialog builder.
DWORD EditStyle(markui::CtlStyle s) {
    using markui::CtlStyle;
    DWORD style = ES_AUTOHSCROLL;
    style |= HasStyle(s, CtlStyle::ReadOnly) ? ES_READONLY : 0;
    style |= HasStyle(s, CtlStyle::Number) ? ES_NUMBER : 0;
    style |= HasStyle(s, CtlStyle::Multiline) ? ES_MULTILINE | ES_WANTRETURN : 0;
    style |= HasStyle(s, CtlStyle::Password) ? ES_PASSWORD : 0;
    style |= HasStyle(s, CtlStyle::RightAlign) ? ES_RIGHT : 0;
    style |= HasStyle(s, CtlStyle::Center) ? ES_CENTER : 0;
    return style;
}
// The styles a snapshot names.
constexpr markui::StyleName kEditStyleNames[] = {{ES_READONLY, ES_READONLY, "readOnly"},
                                                 {ES_NUMBER, ES_NUMBER, "digitsOnly"},
                                                 {ES_MULTILINE, ES_MULTILINE, "multiline"},
                                                 {ES_PASSWORD, ES_PASSWORD, "password"},
                                                 {0x3, ES_RIGHT, "right"},
                                                 {0x3, ES_CENTER, "center"}};
// A read-only edit is coloured like a label.
UINT EditColors(DWORD style) {
    return (style & ES_READONLY) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
}
[[maybe_unused]] const bool kEditRegistered =
    markui::RegisterControlClass(markui::ControlKind::Edit, {.name = "edit",
                                                             .properties = &CEdit::Properties,
                                                             .styleNames = kEditStyleNames,
                                                             .ctlColor = &EditColors,
                                                             .create = &markui::MakeControl<CEdit>,
                                                             .style = &EditStyle,
                                                             .tabStop = true});

}  // namespace

using markui::EditState;

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateNode(markui::ControlKind::Edit, L"", style, rect, parent, id);
}

std::unique_ptr<markui::ControlState> CEdit::CreateState() const {
    return std::make_unique<EditState>();
}

void CEdit::SetLimitText(UINT maxChars) {
    SendMessage(EM_SETLIMITTEXT, maxChars);
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT));
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
    (void)noScroll;
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CEdit::GetSel(int& start, int& end) const {
    const DWORD sel = GetSel();
    start = LOWORD(sel);
    end = HIWORD(sel);
}

DWORD CEdit::GetSel() const {
    return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL));
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
    (void)canUndo;
    markui::WindowNode* node = Node();
    EditState* state = node ? node->StateAs<EditState>() : nullptr;
    if (!state) {
        return;
    }
    CString current = node->caption;
    const int length = current.GetLength();
    const int start = std::clamp(std::min(state->selStart, state->selEnd), 0, length);
    const int end = std::clamp(std::max(state->selStart, state->selEnd), 0, length);
    CString replacement(text ? text : L"");
    CString result = current.Left(start) + replacement + current.Mid(end);
    state->selStart = state->selEnd = start + replacement.GetLength();
    SetWindowText(result);
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly ? TRUE : FALSE));
}

BOOL CEdit::GetModify() const {
    EditState* state = Node() ? Node()->StateAs<EditState>() : nullptr;
    return state && state->modified ? TRUE : FALSE;
}

void CEdit::SetModify(BOOL modified) {
    if (EditState* state = Node() ? Node()->StateAs<EditState>() : nullptr) {
        state->modified = modified != FALSE;
    }
}

void CEdit::Clear() {
    ReplaceSel(L"");
}

int CEdit::GetLineCount() const {
    markui::WindowNode* node = Node();
    if (!node) {
        return 0;
    }
    return 1 + static_cast<int>(std::count(node->caption.StdString().begin(),
                                           node->caption.StdString().end(), L'\n'));
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    markui::WindowNode* node = Node();
    EditState* state = node ? node->StateAs<EditState>() : nullptr;
    if (!state) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    switch (message) {
        case WM_SETTEXT: {
            CString text(reinterpret_cast<LPCTSTR>(lParam));
            if (state->limit > 0 && static_cast<UINT>(text.GetLength()) > state->limit) {
                text = text.Left(static_cast<int>(state->limit));
            }
            CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
            state->selStart = state->selEnd = 0;
            // An edit reports every new text, also one set by code, as the platform does.
            markui::NotifyParentCommand(m_hWnd, EN_UPDATE);
            markui::NotifyParentCommand(m_hWnd, EN_CHANGE);
            return TRUE;
        }
        case EM_SETLIMITTEXT:
            state->limit = static_cast<UINT>(wParam);
            return 0;
        case EM_GETLIMITTEXT:
            return state->limit == 0 ? 0x7FFFFFFE : state->limit;
        case EM_SETSEL: {
            const int length = node->caption.GetLength();
            int start = static_cast<int>(wParam);
            int end = static_cast<int>(lParam);
            if (start < 0) {
                start = end = 0;
            } else if (end < 0) {
                end = length;
            }
            state->selStart = std::clamp(start, 0, length);
            state->selEnd = std::clamp(end, 0, length);
            return 0;
        }
        case EM_GETSEL:
            return MAKELONG(static_cast<WORD>(state->selStart), static_cast<WORD>(state->selEnd));
        case EM_SETREADONLY:
            ModifyStyle(wParam ? 0 : ES_READONLY, wParam ? ES_READONLY : 0);
            return TRUE;
        case WM_LBUTTONDOWN:
            if (!(node->style & WS_DISABLED)) {
                SetFocus();
            }
            return 0;
        case WM_SETFOCUS:
            markui::NotifyParentCommand(m_hWnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            markui::NotifyParentCommand(m_hWnd, EN_KILLFOCUS);
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

const std::vector<markui::Property>& CEdit::Properties() {
    static const std::vector<markui::Property> kProperties = {
        {"text", [](const markui::WindowNode& n, nlohmann::json& v) { v = ObservableText(n); }},
        {"readOnly",
         [](const markui::WindowNode& n, nlohmann::json& v) { v = (n.style & ES_READONLY) != 0; }},
        {"digitsOnly",
         [](const markui::WindowNode& n, nlohmann::json& v) { v = (n.style & ES_NUMBER) != 0; }},
        {"limit",
         [](const markui::WindowNode& n, nlohmann::json& v) {
             auto* s = n.StateAs<EditState>();
             if (s && s->limit > 0) {
                 v = s->limit;
             }
         }},
    };
    return kProperties;
}

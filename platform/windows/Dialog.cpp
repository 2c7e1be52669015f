/*
 * Builds a window tree from a dialog template, runs it modally or modelessly, and turns Enter,
 * Esc, Tab and the close box into commands and focus moves. DoModal and Create both go through
 * CreateFromTemplate, which makes the window, then its controls, then sends WM_INITDIALOG.
 * Commands for IDOK and IDCANCEL reach OnOK and OnCancel, whose base versions finish in EndDialog;
 * for a modal dialog that sets a flag which the nested loop polls. Handlers may destroy windows at
 * any point, so code that continues after sending a message looks its saved handles up again.
 */
#include "platform/windows/Dialog.h"

#include <algorithm>

#include "platform/runtime/UiThread.h"
#include "platform/windows/App.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Resources.h"

// The entries point at virtual methods, so a derived class that overrides OnOK or OnCancel gets
// the command without a map entry of its own.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

using markui::ControlKind;
using markui::CtlStyle;
using markui::FindNode;
using markui::WindowNode;

namespace markui {

namespace {

// The modal dialogs running on this thread, innermost last. DoModal adds a handle just before its
// loop and removes it after; a handle can outlive its window in between, so readers check it with
// FindNode.
thread_local std::vector<HWND> t_modalDialogs;

// The style bits of a template control: its class's own, then those every control takes.
DWORD TemplateStyle(const ControlTemplate& c, const ControlClass* cls) {
    const CtlStyle s = c.style;
    DWORD style = cls && cls->style ? cls->style(s) : 0;
    // Visibility is inverted: templates mark the hidden controls, windows the visible ones.
    style |= HasStyle(s, CtlStyle::Hidden) ? 0 : WS_VISIBLE;
    style |= HasStyle(s, CtlStyle::Disabled) ? WS_DISABLED : 0;
    style |= HasStyle(s, CtlStyle::Group) ? WS_GROUP : 0;
    style |= HasStyle(s, CtlStyle::VScroll) ? WS_VSCROLL : 0;
    // Tab stops come from the control's class, and the template can only take them away; a control
    // without a class entry gets none.
    style |= cls && cls->tabStop && !HasStyle(s, CtlStyle::NoTabStop) ? WS_TABSTOP : 0;
    return style;
}

CRect PixelRect(const DialogUnitRect& du, const DialogBaseUnits& units) {
    const int left = DialogUnitsToPixelsX(du.x, units);
    const int top = DialogUnitsToPixelsY(du.y, units);
    // The size is converted on its own and added to the converted origin, so controls of equal
    // template size get equal pixel size wherever they stand.
    return CRect(left, top, left + DialogUnitsToPixelsX(du.cx, units),
                 top + DialogUnitsToPixelsY(du.cy, units));
}

DWORD DialogStyle(DlgStyle s) {
    DWORD style = HasStyle(s, DlgStyle::Child) ? WS_CHILD | DS_CONTROL : WS_POPUP | DS_MODALFRAME;
    style |= DS_SETFONT;
    style |= HasStyle(s, DlgStyle::Caption) ? WS_CAPTION : 0;
    style |= HasStyle(s, DlgStyle::SysMenu) ? WS_SYSMENU : 0;
    style |= HasStyle(s, DlgStyle::Resizable) ? WS_THICKFRAME : 0;
    style |= HasStyle(s, DlgStyle::VScroll) ? WS_VSCROLL : 0;
    style |= HasStyle(s, DlgStyle::Visible) ? WS_VISIBLE : 0;
    style |= HasStyle(s, DlgStyle::Center) ? DS_CENTER : 0;
    return style;
}

}  // namespace

void CreateTemplateControls(CWnd* parent, const DialogTemplate& tmpl) {
    WindowNode* parentNode = parent ? parent->Node() : nullptr;
    if (!parentNode) {
        return;
    }
    const DialogBaseUnits units = BaseUnitsOf(tmpl);
    HWND previous = nullptr;
    for (const ControlTemplate& c : tmpl.controls) {
        const ControlClass* cls = FindControlClass(c.kind);
        std::unique_ptr<CWnd> object =
            cls && cls->create ? cls->create() : std::make_unique<CWnd>();
        // A control that cannot be created is left out and its object freed here; previous still
        // names the last one that was made.
        if (!object->CreateNode(c.kind, c.caption.c_str(), TemplateStyle(c, cls),
                                PixelRect(c.rect, units), parent, c.id)) {
            continue;
        }
        WindowNode* node = object->Node();
        if (c.kind == ControlKind::Custom && !c.className.empty()) {
            node->className = c.className;
        }
        // Runs while the local pointer still owns the object, and gets the control created before
        // this one, or null for the first.
        if (cls && cls->setUp) {
            cls->setUp(*object, c, previous);
        }
        previous = node->handle;
        // From here the node owns the control object. The node pointer had to be fetched earlier,
        // since object is empty after the move.
        node->ownedObject = std::move(object);
    }
}

HWND InnermostModalDialog() {
    // Drops dead handles from the top until a live one is found: with A below B and B destroyed, B
    // is popped and A returned. A dead handle beneath a live one stays.
    while (!t_modalDialogs.empty() && !FindNode(t_modalDialogs.back())) {
        t_modalDialogs.pop_back();
    }
    return t_modalDialogs.empty() ? nullptr : t_modalDialogs.back();
}

}  // namespace markui

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    // A modeless dialog goes away with its object, while its own handlers still exist.
    if (Node()) {
        // The derived part of the object is already gone here, so virtual calls made during the
        // destruction end at CDialog's versions at the latest.
        DestroyWindow();
    }
}

BOOL CDialog::CreateFromTemplate(CWnd* parent, bool modal) {
    const markui::DialogTemplate* tmpl = markui::FindDialogTemplate(m_nIDTemplate);
    if (!tmpl) {
        return FALSE;
    }
    // Stored before WM_INITDIALOG is sent, so that OnInitDialog can already call MapDialogRect.
    m_baseUnits = markui::BaseUnitsOf(*tmpl);
    const bool child = markui::HasStyle(tmpl->style, markui::DlgStyle::Child);
    CWnd* owner = parent && parent->Node() ? parent : nullptr;
    CRect rect(0, 0, markui::DialogUnitsToPixelsX(tmpl->cx, m_baseUnits),
               markui::DialogUnitsToPixelsY(tmpl->cy, m_baseUnits));
    DWORD style = markui::DialogStyle(tmpl->style);
    if (modal) {
        // Shown once it is initialised.
        style &= ~WS_VISIBLE;
    }
    // Only a child dialog gets a parent in the tree. A popup is created without one and has its
    // owner's top-level window recorded in the node below.
    if (!CreateNode(ControlKind::Window, tmpl->caption.c_str(), style, rect,
                    child ? owner : nullptr, 0)) {
        return FALSE;
    }
    WindowNode* node = Node();
    node->templateId = tmpl->id;
    node->modal = modal;
    if (!child && owner) {
        node->owner = owner->GetTopLevelParent()->GetSafeHwnd();
    }
    if (!child) {
        CenterWindow(owner ? owner->GetTopLevelParent() : nullptr);
    }
    // The controls must exist before WM_INITDIALOG, because the base OnInitDialog writes the
    // members into them.
    markui::CreateTemplateControls(this, *tmpl);
    HWND self = m_hWnd;
    const LRESULT focusFirst = ::SendMessage(self, WM_INITDIALOG, 0, 0);
    // The handler may have destroyed the window, so the saved handle is checked before the dialog
    // is touched again.
    if (!FindNode(self)) {
        return FALSE;
    }
    if (focusFirst) {
        HWND focus = markui::FocusHandle();
        // A focus that the handler already put inside the dialog is kept, even when it returned
        // TRUE.
        if (!focus || !markui::FindNode(focus) || !IsChild(CWnd::FromHandle(focus))) {
            if (CWnd* first = GetNextDlgTabItem(nullptr)) {
                first->SetFocus();
            }
        }
    }
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (Node()) {
        return -1;
    }
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    CWnd* ownerTop = owner && owner->Node() ? owner->GetTopLevelParent() : nullptr;
    HWND ownerHandle = ownerTop ? ownerTop->GetSafeHwnd() : nullptr;
    // The owner takes no input while the dialog runs, as on the platform.
    const bool reenable = ownerTop && ownerTop->IsWindowEnabled();
    // Only an owner that was enabled is disabled and later enabled again. One that an outer dialog
    // has already disabled stays so when this one ends.
    if (reenable) {
        ownerTop->EnableWindow(FALSE);
    }
    m_bModal = true;
    // Reset on each run, so the same object can be run again without seeing the previous end
    // request or result.
    m_bEndRequested = false;
    m_nModalResult = -1;
    // Tells the two creation failures apart: a missing template leaves the result at -1, while a
    // window destroyed during initialisation gives IDCANCEL.
    const bool templateFound = markui::FindDialogTemplate(m_nIDTemplate) != nullptr;
    const BOOL created = CreateFromTemplate(owner, true);
    HWND self = m_hWnd;
    // EndDialog called from OnInitDialog skips the showing and the loop: after EndDialog(7) there,
    // DoModal returns 7 and the dialog never appears.
    if (created && !m_bEndRequested) {
        ShowWindow(SW_SHOW);
        markui::t_modalDialogs.push_back(self);
        platform::RunModalLoop(self, [this] { return m_bEndRequested; });
        // Erased by value rather than popped, since InnermostModalDialog may already have dropped
        // this handle.
        std::erase(markui::t_modalDialogs, self);
    }
    if (!m_bEndRequested && templateFound) {
        // Destroyed without EndDialog, or a loop that could only wait for ever.
        m_nModalResult = IDCANCEL;
    }
    // The owner may have been destroyed while the loop ran, so it is found again by handle and
    // ownerTop is not used.
    if (reenable && FindNode(ownerHandle)) {
        CWnd::FromHandle(ownerHandle)->EnableWindow(TRUE);
    }
    if (FindNode(self)) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_bModal = false;
    return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (Node()) {
        return FALSE;
    }
    m_nIDTemplate = templateId;
    // Without a parent argument, the one given to the constructor is kept.
    if (parent) {
        m_pParentWnd = parent;
    }
    m_bModal = false;
    return CreateFromTemplate(m_pParentWnd, false);
}

// Does not destroy the window. The calling handler carries on with a live dialog, and DoModal
// destroys it after the loop; a modeless dialog is just hidden, so a later Create returns FALSE
// until its window is destroyed.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_bModal) {
        m_bEndRequested = true;
    } else {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed validation leaves the dialog open for correction.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    return IsDialogMessage(msg);
}

BOOL CDialog::IsDialogMessage(MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || !Node()) {
        return FALSE;
    }
    switch (msg->wParam) {
        case VK_RETURN: {
            WindowNode* target = FindNode(msg->hwnd);
            // A multi-line style edit that wants Enter for itself gets the key; FALSE leaves the
            // message to normal handling.
            if (target && target->kind == ControlKind::Edit && (target->style & ES_WANTRETURN)) {
                return FALSE;
            }
            UINT id = IDOK;
            CWnd* focus = GetFocus();
            WindowNode* focusNode = focus ? focus->Node() : nullptr;
            // Picks the command in order: the focused push button, the default button, then IDOK.
            // With the focus on Cancel, Enter sends IDCANCEL even though OK is the default.
            if (focusNode && focusNode->kind == ControlKind::PushButton && IsChild(focus)) {
                id = static_cast<UINT>(focusNode->id);
            } else if (const DWORD def = GetDefID(); HIWORD(def) == DC_HASDEFID) {
                id = LOWORD(def);
            }
            CWnd* button = GetDlgItem(static_cast<int>(id));
            // A disabled or hidden button swallows the key. When no control has the id, the
            // command is still sent, so Enter reaches OnOK in a dialog without an OK button.
            if (button && (!button->IsWindowEnabled() || !button->IsWindowVisible())) {
                return TRUE;
            }
            SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                        reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
            return TRUE;
        }
        case VK_ESCAPE: {
            CWnd* cancel = GetDlgItem(IDCANCEL);
            // Unlike Enter, Esc is blocked only by a disabled Cancel button; a hidden or absent
            // one still cancels.
            if (cancel && !cancel->IsWindowEnabled()) {
                return TRUE;
            }
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel ? cancel->GetSafeHwnd() : nullptr));
            return TRUE;
        }
        case VK_TAB:
            // The sign bit of GetKeyState is set while the key is down.
            if (GetKeyState(VK_SHIFT) < 0) {
                PrevDlgCtrl();
            } else {
                NextDlgCtrl();
            }
            return TRUE;
        default:
            return FALSE;
    }
}

DWORD CDialog::GetDefID() const {
    WindowNode* node = Node();
    if (!node) {
        return 0;
    }
    for (HWND child : node->children) {
        WindowNode* c = FindNode(child);
        if (c && c->kind == ControlKind::PushButton &&
            (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            // The high word marks a found button, so the result differs from 0 whatever the id: id
            // 1 gives 0x534B0001.
            return static_cast<DWORD>(MAKELONG(static_cast<WORD>(c->id), DC_HASDEFID));
        }
    }
    return 0;
}

void CDialog::SetDefID(UINT id) {
    WindowNode* node = Node();
    if (!node) {
        return;
    }
    // One pass promotes the new default and demotes the old. If no plain push button has the id,
    // the others are still demoted, and Enter then falls back to IDOK.
    for (HWND child : node->children) {
        WindowNode* c = FindNode(child);
        if (!c || c->kind != ControlKind::PushButton) {
            continue;
        }
        const DWORD type = c->style & BS_TYPEMASK;
        if (c->id == static_cast<int>(id) && type == BS_PUSHBUTTON) {
            CWnd::FromHandle(child)->ModifyStyle(BS_TYPEMASK, BS_DEFPUSHBUTTON);
        } else if (c->id != static_cast<int>(id) && type == BS_DEFPUSHBUTTON) {
            CWnd::FromHandle(child)->ModifyStyle(BS_TYPEMASK, BS_PUSHBUTTON);
        }
    }
}

void CDialog::NextDlgCtrl() const {
    if (CWnd* next = GetNextDlgTabItem(GetFocus(), FALSE)) {
        next->SetFocus();
    }
}

void CDialog::PrevDlgCtrl() const {
    if (CWnd* previous = GetNextDlgTabItem(GetFocus(), TRUE)) {
        previous->SetFocus();
    }
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) {
        control->SetFocus();
    }
}

void CDialog::MapDialogRect(LPRECT rect) const {
    if (!rect) {
        return;
    }
    markui::DialogBaseUnits units = m_baseUnits;
    // Before the window exists the stored units have not been set from this template, so they are
    // worked out from it here.
    if (!Node()) {
        if (const markui::DialogTemplate* tmpl = markui::FindDialogTemplate(m_nIDTemplate)) {
            units = markui::BaseUnitsOf(*tmpl);
        }
    }
    rect->left = markui::DialogUnitsToPixelsX(rect->left, units);
    rect->right = markui::DialogUnitsToPixelsX(rect->right, units);
    rect->top = markui::DialogUnitsToPixelsY(rect->top, units);
    rect->bottom = markui::DialogUnitsToPixelsY(rect->bottom, units);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The return value travels back through SendMessage to CreateFromTemplate, where nonzero
        // asks for the first control to be focused.
        return OnInitDialog();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            // The close box means Cancel to a dialog.
            CWnd* cancel = GetDlgItem(IDCANCEL);
            if (cancel && !cancel->IsWindowEnabled()) {
                return 0;
            }
            // The window is not destroyed here; whether it closes is up to OnCancel.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel ? cancel->GetSafeHwnd() : nullptr));
            return 0;
        }
        case DM_GETDEFID:
            return static_cast<LRESULT>(GetDefID());
        case DM_SETDEFID:
            SetDefID(static_cast<UINT>(wParam));
            return TRUE;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CDialogEx::SetBackgroundColor(COLORREF colour, BOOL repaint) {
    (void)repaint;
    m_backgroundColor = colour;
    // The tree is reported as changed even when repaint is FALSE.
    markui::TreeChanged(m_hWnd);
}

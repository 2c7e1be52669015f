#pragma once
// CDialog: a dialog made from a dialog template (platform/windows/Template.h) of the resource
// chain. DoModal runs it on the caller's stack in a nested loop until EndDialog; Create makes it a
// modeless window, usually a child panel docked in a parent. The base key handling (through
// PreTranslateMessage) gives Enter to the default button (or OnOK) and Esc to OnCancel, and
// moves the focus with Tab. CDialogEx adds a background colour.

#include "platform/windows/Wnd.h"

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// Dialog styles, for GetStyle.
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: creates it from its template, sends WM_INITDIALOG, shows it and
    // handles messages until EndDialog (or until its window is destroyed), then destroys it.
    // Returns the EndDialog value; IDCANCEL when the window was destroyed without EndDialog or
    // the loop could only wait for ever (the stall handler was told); -1 when the template is
    // missing or the dialog already has a window.
    virtual INT_PTR DoModal();
    // Creates the dialog modelessly as a child (or popup) of `parent`. FALSE when the template
    // is missing or the dialog already has a window.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCTSTR, CWnd* parent = nullptr) { return Create(m_nIDTemplate, parent); }
    // Ends a modal dialog with `result` once the current message has been handled; hides a
    // modeless one.
    void EndDialog(int result);

    // Override to initialise the controls; the base exchanges the members into the controls
    // (UpdateData(FALSE)). Return TRUE to give the focus to the first control.
    virtual BOOL OnInitDialog();
    // Override to react to OK; the base reads and validates the controls and ends the dialog
    // with IDOK when that succeeded.
    virtual void OnOK();
    // Override to react to Cancel (Esc, the close box); the base ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // The base gives Enter, Esc and Tab to the dialog's key handling (IsDialogMessage).
    BOOL PreTranslateMessage(MSG* msg) override;
    // Enter, Esc and Tab as the dialog manager handles them; TRUE when the message was one.
    BOOL IsDialogMessage(MSG* msg);

    DWORD GetDefID() const;  // MAKELONG(id, DC_HASDEFID), or 0 without a default button
    void SetDefID(UINT id);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    // Converts dialog units to pixels with the template font's base units.
    void MapDialogRect(LPRECT rect) const;

    BOOL IsModal() const { return m_bModal; }
    UINT GetTemplateId() const { return m_nIDTemplate; }

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Builds the window tree from the template and sends WM_INITDIALOG. FALSE when the
    // template is missing or the window was destroyed while it initialised.
    BOOL CreateFromTemplate(CWnd* parent, bool modal);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bModal = false;
    bool m_bEndRequested = false;
    int m_nModalResult = -1;
    markui::DialogBaseUnits m_baseUnits;
};

class CDialogEx : public CDialog {
public:
    CDialogEx() = default;
    explicit CDialogEx(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    void SetBackgroundColor(COLORREF colour, BOOL repaint = TRUE);
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_backgroundColor = 0xFFFFFFFF;
};

namespace markui {

// Creates the controls of `tmpl` as children of `parent` with the template's base units.
// Layer-internal (CDialog and tests of the tree use it).
void CreateTemplateControls(CWnd* parent, const DialogTemplate& tmpl);

// The dialog on the calling thread's modal stack that is innermost, or null.
HWND InnermostModalDialog();

}  // namespace markui

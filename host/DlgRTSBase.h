#pragma once
// The host's base class of dialogs that follow a marking run in real time: the marking control
// bar and the pen list panel derive from it. A status window polls its owner's UpdateStatus
// and reaches the owner's status-window handle and event through it.

#include "platform/windows/Dialog.h"

class CDlgRTSBase : public CDialogEx {
public:
    CDlgRTSBase(UINT nIDTemplate, CWnd* pParent);
    ~CDlgRTSBase() override;

    // One poll of the run the dialog follows; true when the run is over. Override to poll; the
    // base has nothing to follow and answers true.
    virtual bool UpdateStatus();
    // The status window open for this owner (null: none); set by that window.
    virtual void SetMarkStatusWnd(HWND hWnd) { m_hMarkStatusWnd = hWnd; }
    virtual HWND GetMarkStatusWnd() const { return m_hMarkStatusWnd; }
    // The manual-reset event a multi-device status window signals once it is up; null when the
    // owner has none. Override to hand out the owner's event.
    virtual HANDLE GetMarkEvent() const { return nullptr; }

    // Hooks another window calls on the control bar or the pen panel through the frame
    // (GetMarkControlBar, GetMarkMgrPanel) without knowing their classes.
    // Ends the dialog's automatic red light for good (and its continuous red light when asked),
    // unticking the boxes that start them. Override in a dialog that runs one; the base has none.
    virtual void EndAutoRedLight(bool bContinuousToo) { (void)bContinuousToo; }
    // Reloads the pen editor from the current pen (after the card's parameter set changed).
    // Override in the pen panel; the base has no editor.
    virtual void ReloadPenEditor() {}
    // Commits the pen editor's values to the current pen; false when the editor refused them
    // (its message was shown), so that nothing may be marked with them. The base accepts.
    virtual bool AcceptPenEditor() { return true; }
    // Applies the pen editor to the document before a red light. The base has no editor.
    virtual void ApplyPenEditor() {}

    // Virtual here so that a caller holding a panel as CDlgRTSBase* (the frame's
    // GetMarkMgrPanel) reaches the controls and data exchange the panel forwards to. The base
    // answers with its own.
    virtual CWnd* GetDlgItem(int nID) const { return CDialogEx::GetDlgItem(nID); }
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE) {
        return CDialogEx::UpdateData(bSaveAndValidate);
    }
    using CDialogEx::GetDlgItem;

private:
    HWND m_hMarkStatusWnd = nullptr;
};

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

#pragma once
// The small question "start marking?" that the Mark command asks before a run when the active
// document's parameter set wants a confirmation. IDOK lets the request go on; IDCANCEL (also
// the close box) ends it.

#include "platform/windows/Dialog.h"

class CDlgStartMark : public CDialogEx {
public:
    explicit CDlgStartMark(CWnd* pParent = nullptr);

    // Captions from the language service; returns FALSE (the focus is not set).
    BOOL OnInitDialog() override;
    // Ctrl+O confirms and Ctrl+C cancels, whatever control has the focus.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void InitUI();
    void OnBnClickedOk();
    void OnBnClickedCancel();
    DECLARE_MESSAGE_MAP()
};

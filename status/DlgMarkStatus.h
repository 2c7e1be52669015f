#pragma once
// The small modal window that stays up while one device marks or shows the red light. It polls
// its owner (the control bar) every 30 ms, shows the owner's status text, and ends the run when
// the owner reports the end or the operator stops it. In red-light mode the arrow keys move the
// active document's objects while the red light traces them.

#include "host/DlgRTSBase.h"
#include "host/FrameMessages.h"
#include "platform/windows/Dialog.h"

class CBaseFrame;

class CDlgMarkStatus : public CDialogEx {
    friend class CDlgMarkStatusTestApi;

public:
    // `owner` is the control bar (also the parent); `placement` the rectangle to place the
    // window against (the active view's window rectangle); `flag` is kept but not consulted.
    CDlgMarkStatus(CDlgRTSBase* owner, CRect& placement, bool flag);

    BOOL OnInitDialog() override;
    // The Stop button, WM_CLOSE and kMsgCloseStatus all end here: every device stops, IDOK.
    void OnOK() override;
    // Esc (unless consumed): may pause and offer to continue; otherwise stops, IDCANCEL.
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // When true, Esc is swallowed.
    void EnableEscReturn(bool bConsume) { m_bEscConsumed = bConsume; }

    // Set by the owner before DoModal. Red-light mode: the arrow keys move the active
    // document's objects and Esc stops without a question. The status text is shown in label
    // 1099. The mark caption makes the button read "Mark" instead of "Stop".
    void SetRedLightMode(bool bRedLight) { m_bRedLightMode = bRedLight; }
    void SetStatusText(const CString& strStatus) { m_strStatus = strStatus; }
    void SetMarkCaption(bool bMark) { m_bMarkCaption = bMark; }

    static constexpr UINT_PTR kPollTimerId = 1111;
    static constexpr UINT kPollPeriodMs = 30;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnClose();
    void OnDestroy() override;
    LRESULT OnUpdateMarkMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseMeMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Forgets where the last status window was closed (the process-wide placement memory).
    static void ResetPlacementMemory();
    void PlaceWindow();
    void RememberPlacement();
    // The steps both ways of ending share: release the owner and the frame, stop every device.
    void EndRun();
    bool AsksToContinue();
    void MoveActiveDocument(double dx, double dy);

    CDlgRTSBase* m_pOwner;
    CRect m_rcPlacement;
    CBaseFrame* m_pMainFrame;
    bool m_bEscConsumed = false;
    [[maybe_unused]] bool m_bFlag;  // kept for the host; the window does not consult it
    bool m_bRedLightMode = false;
    CString m_strStatus;
    bool m_bMarkCaption = false;
};

// The red light of the control bar: one red-light run followed in the status window, the
// continuous red-light cycle (mark once, then the red light again), and the bar's side of the
// automatic red light (its check box; the thread is CAutoRedLight's).

#include "core/RunLog.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseView.h"
#include "markbar/DlgMarkMcd.h"
#include "platform/runtime/Clock.h"
#include "res/DlgMarkMcd.h"
#include "status/DlgMarkStatus.h"

// ---- One red-light run ----

void CDlgMarkMcd::OnBnClickedMultiRedlight() {
    if (!HasMarkRight())
        return;
    m_nMulMark = CheckOf(IDC_CHK_MULTIMARK);
    if (m_nMulMark == 0)
        OnBnClickedButtonRedlight();
    else
        DoMulRedlightMark();
}

void CDlgMarkMcd::OnBnClickedButtonRedlight() {
    if (UpdateData(TRUE))
        OnRedLight(this, this, false);
}

LRESULT CDlgMarkMcd::OnReceiveRedLight(WPARAM wParam, LPARAM) {
    // WPARAM names the owner's window; a handle that is no status-dialog base window is
    // treated as none.
    auto* pOwner = dynamic_cast<CDlgRTSBase*>(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
    if (!pOwner)
        return 1;
    OnRedLight(pOwner, nullptr, true);
    return 0;
}

void CDlgMarkMcd::OnRedLight(CDlgRTSBase* pOwner, CWnd*, bool bPreviewOnly) {
    // The continuous cycle goes on as a loop, each turn a red-light run with the bar as owner,
    // as the Red light button starts it; a cycle kept up for a whole shift nests nothing.
    while (HasMarkRight() && RedLightOnce(pOwner, bPreviewOnly) == RedLightEnd::CycleAgain) {
        pOwner = this;
        bPreviewOnly = false;
    }
}

CDlgMarkMcd::RedLightEnd CDlgMarkMcd::RedLightOnce(CDlgRTSBase* pOwner, bool bPreviewOnly) {
    CBaseFrame& frame = *m_pMainFrame;
    // A value the data exchange refuses ends the request after its message; the bar is idle.
    if (!UpdateData(TRUE)) {
        m_bIdle = true;
        return RedLightEnd::Done;
    }
    if (!EnsureOnline(frame.GetCurDevID(), true))
        return RedLightEnd::Done;
    tagCardPar* pCardPar = RefreshCardPar();
    if (CDlgRTSBase* pPanel = frame.GetMarkMgrPanel())
        pPanel->ApplyPenEditor();
    CRunLog::Instance()->Write(kRunLogTrace, L"OnRedLight...");
    ClearDocMarkStates(frame.GetCurDevID());

    if (!m_bMarking && UpdateData(TRUE)) {
        m_ctlData.m_nRedLight = 1;
        m_ctlData.m_nTag = tagMarkCtlData::kRecordTag;
        std::vector<tagDevDocs> devDocs;
        if (ValidationBeforeMark(devDocs, m_ctlData) &&
            ShowRedLight(pOwner, devDocs, pCardPar, bPreviewOnly) == IDOK &&
            m_nContinuousRed != 0 && !bPreviewOnly)
            return MarkAndCycle();
    }
    CRunLog::Instance()->Write(kRunLogTrace, L"OnRedLight out...");
    m_bIdle = true;
    return RedLightEnd::Done;
}

INT_PTR CDlgMarkMcd::ShowRedLight(CDlgRTSBase* pOwner, std::vector<tagDevDocs>& devDocs,
                                  tagCardPar* pCardPar, bool bPreviewOnly) {
    CBaseFrame& frame = *m_pMainFrame;
    m_ctlData.m_nContinuous = 1;
    if (m_nAutoRedLight != 0) {
        ClearAutoRedLightBox();
        m_autoRed.Stop(false);
    }
    SetMarkStatus(1);
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString strNow;
    strNow.Format(L"%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    SetDlgItemText(IDC_STATIC_MARK_TIME, strNow);
    m_dwStartTick = GetTickCount();
    const int nOutline = pCardPar ? pCardPar->m_nOutlineType : 0;
    frame.GetMarkMgr()->DoMark(devDocs, &m_ctlData, nullptr, true);

    CRect rcView(0, 0, 0, 0);
    if (CBaseView* pView = frame.GetActiveBaseView())
        pView->GetWindowRect(&rcView);
    CDlgMarkStatus status(pOwner, rcView, false);
    status.SetStatusText(Text(L"IDS_REDLIGHT"));
    status.SetRedLightMode(true);
    status.SetMarkCaption(!bPreviewOnly && m_nContinuousRed != 0);
    m_bIdle = true;
    const INT_PTR nResult = status.DoModal();
    SetMarkStatus(0);
    if (CheckOf(IDC_CHECK_REDLIGHTOUTLINE) != 0 && pCardPar)
        pCardPar->m_nOutlineType = nOutline;
    return nResult;
}

// The continuous cycle's mark, after its red light was confirmed; the host may have asked the
// cycle to stop after it.
CDlgMarkMcd::RedLightEnd CDlgMarkMcd::MarkAndCycle() {
    m_bIdle = false;
    OnBnClickedButtonMark(false);
    if (!m_bStopRedCycle)
        return RedLightEnd::CycleAgain;
    m_bStopRedCycle = false;
    return RedLightEnd::Done;
}

// ---- The automatic red light ----

void CDlgMarkMcd::OnBnClickedCheckAutoRedlight() {
    if (!m_pMainFrame)
        return;
    const bool bTurningOn = CheckOf(IDC_CHECK_AUTO_REDLIGHT) != 0;
    // The automatic red light is a red light: without the right to mark it does not start.
    if (bTurningOn && !HasMarkRight()) {
        ClearAutoRedLightBox();
        return;
    }
    const CString strDevID = GetCurDevID();
    if (strDevID.IsEmpty()) {
        UpdateData(TRUE);
        m_autoRed.SetOn(m_nAutoRedLight != 0);
        return;
    }
    if (bTurningOn && !CAutoRedLight::CardTakesIt(*m_pMainFrame->GetMarkMgr(), strDevID)) {
        ClearAutoRedLightBox();
        return;
    }
    UpdateData(TRUE);
    m_autoRed.SetOn(m_nAutoRedLight != 0);
    if (m_nAutoRedLight == 0) {
        CAutoRedLight::EndActiveDocRedLight(*m_pMainFrame, strDevID);
        return;
    }
    if (!EnsureOnline(m_pMainFrame->GetCurDevID(), true)) {
        m_nAutoRedLight = 0;
        m_autoRed.SetOn(false);
        UpdateData(FALSE);
        return;
    }
    StartAutoRedLightThread();
}

void CDlgMarkMcd::StartAutoRedLightThread() {
    RefreshCardPar();
    m_autoRed.Start(m_pMainFrame, GetSafeHwnd());
}

void CDlgMarkMcd::EndAutoRedLightThread() {
    if (!m_autoRed.IsOn())
        return;
    m_autoRed.SetOn(false);
    ClearAutoRedLightBox();
}

void CDlgMarkMcd::ClearAutoRedLightBox() {
    m_nAutoRedLight = 0;
    CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
}

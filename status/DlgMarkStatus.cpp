#include "status/DlgMarkStatus.h"

#include "core/RunLog.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/CardPar.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkStatus.h"

BEGIN_MESSAGE_MAP(CDlgMarkStatus, CDialogEx)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(kMsgStatusText, &CDlgMarkStatus::OnUpdateMarkMsg)
ON_MESSAGE(kMsgCloseStatus, &CDlgMarkStatus::OnCloseMeMessage)
END_MESSAGE_MAP()

namespace {

// Shared by every status window of the process: where the last one was closed.
struct PlacementMemory {
    // All zeros means that no position is known yet; PlaceWindow tells this by the width and
    // height.
    CRect rcLast{0, 0, 0, 0};
    bool bComputed = false;
};

PlacementMemory& Placement() {
    static PlacementMemory memory;
    return memory;
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

}  // namespace

// The rectangle is copied, but the owner and the frame are kept as plain pointers and must outlive
// the window.
CDlgMarkStatus::CDlgMarkStatus(CDlgRTSBase* owner, CRect& placement, bool flag)
    : CDialogEx(IDD_DLG_MARK_STATUS, owner),
      m_pOwner(owner),
      m_rcPlacement(placement),
      m_pMainFrame(CBaseFrame::GetMainFrame()),
      m_bFlag(flag) {}

void CDlgMarkStatus::ResetPlacementMemory() {
    Placement() = PlacementMemory{};
}

void CDlgMarkStatus::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATIC_MARK_STATUS, m_strStatus);
}

BOOL CDlgMarkStatus::OnInitDialog() {
    CDialogEx::OnInitDialog();
    PlaceWindow();
    // Brings the status text set before DoModal into the label.
    UpdateData(FALSE);
    SetDlgItemText(IDOK, m_bMarkCaption ? Text(L"IDS_MARK") : Text(L"STOP"));
    // The window handle exists only from here on, so the constructor could not pass it.
    if (m_pOwner)
        m_pOwner->SetMarkStatusWnd(GetSafeHwnd());
    if (m_pMainFrame)
        m_pMainFrame->EnableFrameInput(false);
    SetTimer(kPollTimerId, kPollPeriodMs);
    return TRUE;
}

// Centred on the placement rectangle, 18 pixels above its bottom; once a window of the process
// has been placed, later ones open where the last one was closed.
void CDlgMarkStatus::PlaceWindow() {
    // Without a usable rectangle the window stays where the dialog was created, and the memory is
    // not marked as computed.
    if (m_rcPlacement.Width() <= 1 || m_rcPlacement.Height() <= 1)
        return;
    CRect rcSelf;
    GetWindowRect(&rcSelf);
    const int nWidth = rcSelf.Width();
    const int nHeight = rcSelf.Height();
    // For a rectangle from 100 to 900 across with its bottom at 700, a window of 300 by 100 gets x
    // = 100 + 400 - 150 = 350 and y = 700 - 100 - 18 = 582.
    const int x = m_rcPlacement.left + m_rcPlacement.Width() / 2 - nWidth / 2;
    const int y = m_rcPlacement.bottom - nHeight - 18;
    PlacementMemory& memory = Placement();
    const CRect& rcLast = memory.rcLast;
    if (memory.bComputed) {
        MoveWindow(&rcLast);
    } else if (rcLast.Width() > 0 && rcLast.Height() > 0 && rcLast.top > 0 && rcLast.bottom > 0) {
        // Reached when an earlier window was never placed by calculation but still left its
        // position on closing. One at or above the screen's top edge is not reused.
        MoveWindow(&rcLast);
    } else {
        memory.bComputed = true;
        MoveWindow(x, y, nWidth, nHeight);
    }
}

// Called from EndRun and again from OnDestroy, so the position is also kept when the window goes
// away without EndRun. The later call overwrites the earlier one.
void CDlgMarkStatus::RememberPlacement() {
    if (!GetSafeHwnd())
        return;
    GetWindowRect(&Placement().rcLast);
}

void CDlgMarkStatus::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kPollTimerId && m_pOwner && m_pOwner->UpdateStatus()) {
        CRunLog::Instance()->Write(kRunLogTrace, L"CHECK_STATUS_TIMER bToClose");
        KillTimer(kPollTimerId);
        EndDialog(IDOK);
    }
    CDialogEx::OnTimer(nIDEvent);
}

// lParam points to the sender's CString, which must stay alive until this returns. A null pointer
// is ignored.
LRESULT CDlgMarkStatus::OnUpdateMarkMsg(WPARAM, LPARAM lParam) {
    const auto* pText = reinterpret_cast<const CString*>(lParam);
    if (!pText)
        return 0;
    // The owner's texts are already translated; they pass through the language service once
    // more, which leaves a text that is not a key as it is.
    const CString strText = *pText;
    m_strStatus = CLang::Instance()->GetString(strText);
    UpdateData(FALSE);
    return 0;
}

LRESULT CDlgMarkStatus::OnCloseMeMessage(WPARAM, LPARAM) {
    OnOK();
    return 0;
}

void CDlgMarkStatus::OnClose() {
    OnOK();
}

void CDlgMarkStatus::EndRun() {
    // Taken back first, so the owner no longer holds the handle of a window that is about to
    // close.
    if (m_pOwner)
        m_pOwner->SetMarkStatusWnd(nullptr);
    RememberPlacement();
    if (m_pMainFrame)
        m_pMainFrame->EnableFrameInput(true);
    KillTimer(kPollTimerId);
    if (m_pMainFrame && m_pMainFrame->GetMarkMgr())
        m_pMainFrame->GetMarkMgr()->StopMark(CString(), 1);
}

void CDlgMarkStatus::OnOK() {
    EndRun();
    CRunLog::Instance()->Write(kRunLogTrace, L"CDlgMarkStatus::OnOK");
    CDialogEx::OnOK();
}

// The active document's parameter set (the first one without a document) may ask to pause and
// offer to continue instead of stopping at once.
bool CDlgMarkStatus::AsksToContinue() {
    if (!m_pMainFrame || !m_pMainFrame->GetMarkMgr() || !m_pMainFrame->GetParaMgr())
        return false;
    int nIndex = 0;
    if (CBaseDoc* pDoc = m_pMainFrame->GetActiveBaseDoc())
        nIndex = m_pMainFrame->GetMarkMgr()->GetCardParIdxByDocName(pDoc->GetPathName());
    const std::vector<tagCardPar>& cardPars = m_pMainFrame->GetParaMgr()->GetCardParList();
    // A document without a parameter set counts as not asking, so OnCancel stops at once.
    if (nIndex < 0 || nIndex >= static_cast<int>(cardPars.size()))
        return false;
    return cardPars[static_cast<size_t>(nIndex)].m_nAskToContinue != 0;
}

void CDlgMarkStatus::OnCancel() {
    if (!m_bRedLightMode && AsksToContinue()) {
        CBaseMarkMgr* pMarkMgr = m_pMainFrame->GetMarkMgr();
        pMarkMgr->MarkPause(nullptr);
        const CString strQuestion = Text(L"IDS_CONTINUE_MARK");
        if (MessageBox(GetSafeHwnd(), strQuestion, AfxGetAppName(), MB_OKCANCEL) == IDOK) {
            pMarkMgr->MarkContinue(nullptr);
            CRunLog::Instance()->Write(kRunLogTrace, L"CDlgMarkStatus::OnCancel MarkContinue");
            return;
        }
    }
    EndRun();
    CRunLog::Instance()->Write(kRunLogTrace, L"CDlgMarkStatus::OnCancel OnCancel");
    CDialogEx::OnCancel();
}

void CDlgMarkStatus::MoveActiveDocument(double dx, double dy) {
    if (!m_pMainFrame)
        return;
    if (CBaseDoc* pDoc = m_pMainFrame->GetActiveBaseDoc())
        pDoc->MoveSelShapes(dx, dy, true);
}

BOOL CDlgMarkStatus::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN)
        return CDialogEx::PreTranslateMessage(pMsg);
    switch (pMsg->wParam) {
        case VK_RETURN:
            // Swallowed, so that Enter cannot press the default button and end the run.
            return TRUE;
        case VK_ESCAPE:
            if (m_bEscConsumed)
                return TRUE;
            return CDialogEx::PreTranslateMessage(pMsg);
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            // Outside red-light mode the arrows neither move nor reach the dialog's own keys.
            if (!m_bRedLightMode || !m_pMainFrame)
                return FALSE;
            // Y grows upwards: with a step of 0.5, Up moves the selection by (0, 0.5) and Down by
            // (0, -0.5).
            const double s = m_pMainFrame->GetSysPar().fArrowStep;
            if (pMsg->wParam == VK_LEFT)
                MoveActiveDocument(-s, 0);
            else if (pMsg->wParam == VK_UP)
                MoveActiveDocument(0, s);
            else if (pMsg->wParam == VK_RIGHT)
                MoveActiveDocument(s, 0);
            else
                MoveActiveDocument(0, -s);
            // FALSE without the base class lets the key go on as a plain message instead of moving
            // the focus between controls.
            return FALSE;
        }
        default:
            return CDialogEx::PreTranslateMessage(pMsg);
    }
}

void CDlgMarkStatus::OnDestroy() {
    RememberPlacement();
    CDialogEx::OnDestroy();
}

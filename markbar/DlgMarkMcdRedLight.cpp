// The red light of the control bar: one red-light run followed in the status window, the
// continuous red-light cycle (mark once, then the red light again), and the automatic red
// light, a thread that traces the active document's selection every 80 ms.

#include "core/RunLog.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseShape.h"
#include "host/BaseView.h"
#include "host/DataMarker.h"
#include "host/MarkerState.h"
#include "markbar/DlgMarkMcd.h"
#include "pens/DlgMarkMgr.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"
#include "res/DlgMarkMcd.h"
#include "status/DlgMarkStatus.h"

namespace {

// The first pause of a red-light run before it waits for the automatic red-light thread.
constexpr DWORD kThreadStopPauseMs = 50;
// How long the thread waits while the host knows no device.
constexpr DWORD kNoDeviceWaitMs = 200;
// What a run waits without the thread running, and at most for the thread to answer its pause.
constexpr DWORD kAutoRedLightNoticeMs = 200;
constexpr DWORD kAutoRedLightQuietLimitMs = 2000;
// Red-light outputs a parameter set may name.
constexpr int kFirstRedLightPort = 0;
constexpr int kLastRedLightPort = 7;

// The control data of the automatic red light's traces and of ending them.
tagMarkCtlData AutoRedLightCtlData() {
    tagMarkCtlData ctlData;
    ctlData.m_nTag = tagMarkCtlData::kRecordTag;
    ctlData.m_nContinuous = 1;
    ctlData.m_nRedLight = 1;
    ctlData.m_nAutoRedLight = 1;
    return ctlData;
}

tagPenPar FirstPen(CBaseDoc* pDoc) {
    if (pDoc && !pDoc->GetPenList().empty())
        return pDoc->GetPenList().front();
    return tagPenPar();
}

}  // namespace

// ---- One red-light run ----

void CDlgMarkMcd::OnBnClickedMultiRedlight() {
    if (!HasMarkRight())
        return;
    m_nMulMark = CheckOf(IDC_CHK_MULTIMARK);
    if (m_nMulMark == 0) {
        UpdateData(TRUE);
        OnRedLight(this, this, false);
    } else {
        DoMulRedlightMark();
    }
}

void CDlgMarkMcd::OnBnClickedButtonRedlight() {
    UpdateData(TRUE);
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
        UpdateData(TRUE);
        pOwner = this;
        bPreviewOnly = false;
    }
}

CDlgMarkMcd::RedLightEnd CDlgMarkMcd::RedLightOnce(CDlgRTSBase* pOwner, bool bPreviewOnly) {
    CBaseFrame& frame = *m_pMainFrame;
    UpdateData(TRUE);
    if (!EnsureOnline(frame.GetCurDevID(), true))
        return RedLightEnd::Done;
    tagCardPar* pCardPar = RefreshCardPar();
    auto* pPanel = dynamic_cast<CDlgMarkMgr*>(frame.GetMarkMgrPanel());
    if (pPanel)
        pPanel->OnBnClickedBtnEditpenpar();
    CRunLog::Instance()->Write(3, L"OnRedLight...");
    ClearDocMarkStates(frame.GetCurDevID());

    if (!m_bMarking) {
        UpdateData(TRUE);
        m_ctlData.m_nRedLight = 1;
        m_ctlData.m_nTag = tagMarkCtlData::kRecordTag;
        std::vector<tagDevDocs> devDocs;
        if (ValidationBeforeMark(devDocs, m_ctlData)) {
            m_ctlData.m_nContinuous = 1;
            if (m_nAutoRedLight != 0) {
                m_nAutoRedLight = 0;
                CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
                StopAutoRedLightThread(false);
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

            if (nResult == IDOK && m_nContinuousRed != 0 && !bPreviewOnly) {
                m_bIdle = false;
                OnBnClickedButtonMark(false);
                if (!m_bStopRedCycle)
                    return RedLightEnd::CycleAgain;
                m_bStopRedCycle = false;
                return RedLightEnd::Done;
            }
        }
    }
    CRunLog::Instance()->Write(3, L"OnRedLight out...");
    m_bIdle = true;
    return RedLightEnd::Done;
}

// ---- The automatic red light ----

void CDlgMarkMcd::OnBnClickedCheckAutoRedlight() {
    if (!m_pMainFrame)
        return;
    const bool bTurningOn = CheckOf(IDC_CHECK_AUTO_REDLIGHT) != 0;
    // The automatic red light is a red light: without right 6 it does not start.
    if (bTurningOn && !HasMarkRight()) {
        m_nAutoRedLight = 0;
        CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
        return;
    }
    const CString strDevID = GetCurDevID();
    if (strDevID.IsEmpty()) {
        UpdateData(TRUE);
        m_bAutoRedRun = m_nAutoRedLight != 0;
        return;
    }
    if (bTurningOn && !CardTakesAutoRedLight(strDevID)) {
        m_nAutoRedLight = 0;
        CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
        return;
    }
    UpdateData(TRUE);
    m_bAutoRedRun = m_nAutoRedLight != 0;
    if (m_nAutoRedLight == 0) {
        CBaseDoc* pDoc = m_pMainFrame->GetActiveBaseDoc();
        tagCardPar* pCardPar =
            pDoc ? m_pMainFrame->GetCardParByDocPath(pDoc->GetPathName()) : nullptr;
        if (pCardPar && pCardPar->m_nRedLightPort >= kFirstRedLightPort &&
            pCardPar->m_nRedLightPort <= kLastRedLightPort) {
            tagMarkCtlData ctlData = AutoRedLightCtlData();
            m_pMainFrame->GetMarkMgr()->EndRedLight(strDevID, &ctlData, FirstPen(pDoc), pCardPar);
        }
        return;
    }
    if (!EnsureOnline(m_pMainFrame->GetCurDevID(), true)) {
        m_nAutoRedLight = 0;
        m_bAutoRedRun = false;
        UpdateData(FALSE);
        return;
    }
    StartAutoRedLightThread();
}

// A card busy with a marking run (it takes no new work and its run is no red light) cannot
// show the automatic red light.
bool CDlgMarkMcd::CardTakesAutoRedLight(const CString& strDevID) {
    CBaseMarkMgr& markMgr = *m_pMainFrame->GetMarkMgr();
    CBaseMarker* pMarker = markMgr.GetMarker(markMgr.GetDeviceByID(strDevID));
    tagMarkerState state;
    if (!pMarker || !pMarker->IsReady(1) || !pMarker->GetStateRecord(state))
        return true;
    return state.m_byAccept == 1 || state.m_ctlData.m_nRedLight != 0;
}

void CDlgMarkMcd::StartAutoRedLightThread() {
    RefreshCardPar();
    if (AutoRedLightThreadRunning())
        return;
    m_hBarWnd = GetSafeHwnd();
    m_hAutoRedThread = CreateThread(nullptr, 0, &CDlgMarkMcd::ThreadAutoRedLight, this, 0, nullptr);
}

bool CDlgMarkMcd::AutoRedLightThreadRunning() {
    if (!m_hAutoRedThread)
        return false;
    if (WaitForSingleObject(m_hAutoRedThread, 0) == WAIT_TIMEOUT)
        return true;
    // The thread has ended by itself: the bar no longer holds it.
    CloseHandle(m_hAutoRedThread);
    m_hAutoRedThread = nullptr;
    return false;
}

void CDlgMarkMcd::StopAutoRedLightThread(bool bPauseFirst) {
    if (bPauseFirst)
        m_bAutoRedPause = true;  // no further red light while it ends
    m_bAutoRedRun = false;
    if (!m_hAutoRedThread)
        return;
    // The thread may be sending to the bar at this moment: the waits handle what it sends, so
    // that it can finish and end.
    if (!bPauseFirst)
        platform::WaitPumpingSent(m_hAutoRedThread, kThreadStopPauseMs);
    platform::WaitPumpingSent(m_hAutoRedThread, INFINITE);
    CloseHandle(m_hAutoRedThread);
    m_hAutoRedThread = nullptr;
}

void CDlgMarkMcd::PauseAutoRedLight() {
    m_bAutoRedPause = true;
    const unsigned nAsked = ++m_nAutoRedPauseAsked;
    if (!AutoRedLightThreadRunning()) {
        Sleep(kAutoRedLightNoticeMs);
        return;
    }
    // The thread may be sending to the bar meanwhile: the waits handle what it sends. It
    // answers within a cycle; the limit only keeps a thread that no longer runs its loop from
    // holding the run.
    const DWORD dwStart = GetTickCount();
    while (m_nAutoRedPauseSeen < nAsked && GetTickCount() - dwStart < kAutoRedLightQuietLimitMs) {
        if (platform::WaitPumpingSent(m_hAutoRedThread, kAutoRedLightCycleMs) == WAIT_OBJECT_0)
            break;
    }
}

void CDlgMarkMcd::EndAutoRedLightThread() {
    if (!m_bAutoRedRun)
        return;
    m_bAutoRedRun = false;
    m_nAutoRedLight = 0;
    CheckDlgButton(IDC_CHECK_AUTO_REDLIGHT, BST_UNCHECKED);
}

DWORD CDlgMarkMcd::ThreadAutoRedLight(LPVOID pBar) {
    static_cast<CDlgMarkMcd*>(pBar)->AutoRedLightLoop();
    return 0;
}

// The thread's body. It reads only the atomic flags and the frame (set before the thread
// started); the frame, the documents and the device service guard their own state.
void CDlgMarkMcd::AutoRedLightLoop() {
    CBaseFrame* pFrame = m_pMainFrame;
    bool bShown = false;
    while (m_bAutoRedRun && pFrame) {
        if (!pFrame->HaveDevices()) {
            Sleep(kNoDeviceWaitMs);
            continue;
        }
        if (m_bAutoRedPause) {
            // A run is about to mark: the card must be free of the red light for it. The
            // request is read before the light ends, so the run that asked goes ahead only
            // after that.
            const unsigned nAsked = m_nAutoRedPauseAsked;
            EndShownRedLight(bShown);
            m_nAutoRedPauseSeen = nAsked;
            Sleep(kAutoRedLightCycleMs);
            continue;
        }
        if (!m_pCardPar.load())
            break;
        bool bDrawn = false;
        CBaseDoc* pDoc = pFrame->GetActiveBaseDoc();
        if (m_bAutoRedRun && !m_bMarking && pDoc) {
            const CString strPath = pDoc->GetPathName();
            tagCardPar* pCardPar = pFrame->GetCardParByDocPath(strPath);
            if (pFrame->HaveDevices() && pCardPar) {
                CBaseMarkMgr& markMgr = *pFrame->GetMarkMgr();
                const CString strDevID = markMgr.GetDevNoByDocId(strPath);
                std::vector<CBaseShape*> selection;
                pDoc->GetSelShapeArray(selection);
                std::vector<tagPathData> paths;
                const bool bOutline = m_bTraceOutline;
                for (CBaseShape* pShape : selection) {
                    if (!m_bAutoRedRun)
                        break;
                    if (bOutline)
                        pShape->GetOutLinePath(paths);
                    else
                        pShape->GetOutRectPath(paths);
                }
                if (m_bAutoRedRun && pFrame->HaveDevices() && !paths.empty()) {
                    tagMarkCtlData ctlData = AutoRedLightCtlData();
                    pFrame->EnableFrameInput(false);
                    EndAutoRedContinueMode();
                    markMgr.MarkPaths(strDevID, paths, &ctlData, pCardPar);
                    bDrawn = true;
                }
            }
        }
        if (bDrawn) {
            bShown = true;
        } else {
            EndShownRedLight(bShown);
        }
        Sleep(kAutoRedLightCycleMs);
    }
    // Only a red light this thread still shows is its to stop: a thread that ends without one
    // (the bar starts one as it opens, which ends at once) must leave a run alone that has
    // started on the card meanwhile.
    if (pFrame && bShown) {
        if (CBaseDoc* pDoc = pFrame->GetActiveBaseDoc()) {
            CBaseMarkMgr& markMgr = *pFrame->GetMarkMgr();
            if (CDataMarker* pMarker =
                    markMgr.GetDataMarkerByDevNo(markMgr.GetDevNoByDocId(pDoc->GetPathName())))
                pMarker->StopMarkCMD(1);
        }
    }
}

// Ends the red light the thread has shown (once, while the thread is meant to run).
void CDlgMarkMcd::EndShownRedLight(bool& bShown) {
    if (!bShown || !m_bAutoRedRun)
        return;
    bShown = false;
    CBaseFrame& frame = *m_pMainFrame;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    tagMarkCtlData ctlData = AutoRedLightCtlData();
    CBaseDoc* pDoc = frame.GetActiveBaseDoc();
    tagCardPar* pCardPar = nullptr;
    CString strDevID;
    if (pDoc) {
        pCardPar = frame.GetCardParByDocPath(pDoc->GetPathName());
        strDevID = markMgr.GetDevNoByDocId(pDoc->GetPathName());
    } else {
        pCardPar = markMgr.GetCardParByDocName(CString());
        strDevID = markMgr.GetFirstValidDevNoByDocId(CString());
    }
    markMgr.EndRedLight(strDevID, &ctlData, FirstPen(pDoc), pCardPar);
}

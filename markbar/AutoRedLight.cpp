#include "markbar/AutoRedLight.h"

#include <vector>

#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseShape.h"
#include "host/DataMarker.h"
#include "host/MarkerState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"

namespace {

// The first pause of a stop that does not pause the thread first.
constexpr DWORD kThreadStopPauseMs = 50;
// How long the thread waits while the host knows no device.
constexpr DWORD kNoDeviceWaitMs = 200;
// What a pause waits without the thread running, and at most for the thread to answer it.
constexpr DWORD kNoticeMs = 200;
constexpr DWORD kQuietLimitMs = 2000;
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

CAutoRedLight::CAutoRedLight(const std::atomic<bool>& bRunHandedOver)
    : m_bRunHandedOver(bRunHandedOver) {}

CAutoRedLight::~CAutoRedLight() {
    Stop(true);
}

// ---- The bar's side ----

void CAutoRedLight::Start(CBaseFrame* pFrame, HWND hBarWnd) {
    if (IsRunning())
        return;
    m_pFrame = pFrame;
    m_hBarWnd = hBarWnd;
    m_hThread = CreateThread(nullptr, 0, &CAutoRedLight::ThreadProc, this, 0, nullptr);
}

bool CAutoRedLight::IsRunning() {
    if (!m_hThread)
        return false;
    if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT)
        return true;
    // The thread has ended by itself: the bar no longer holds it.
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    return false;
}

void CAutoRedLight::Stop(bool bPauseFirst) {
    if (bPauseFirst)
        m_bPause = true;  // no further red light while it ends
    m_bRun = false;
    if (!m_hThread)
        return;
    // The thread may be sending to the bar at this moment: the waits handle what it sends, so
    // that it can finish and end.
    if (!bPauseFirst)
        platform::WaitPumpingSent(m_hThread, kThreadStopPauseMs);
    platform::WaitPumpingSent(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CAutoRedLight::Pause() {
    m_bPause = true;
    const unsigned nAsked = ++m_nPauseAsked;
    if (!IsRunning()) {
        Sleep(kNoticeMs);
        return;
    }
    // The thread may be sending to the bar meanwhile: the waits handle what it sends. It
    // answers within a cycle; the limit only keeps a thread that no longer runs its loop from
    // holding the run.
    const DWORD dwStart = GetTickCount();
    while (m_nPauseSeen < nAsked && GetTickCount() - dwStart < kQuietLimitMs) {
        if (platform::WaitPumpingSent(m_hThread, kCycleMs) == WAIT_OBJECT_0)
            break;
    }
}

void CAutoRedLight::EndContinuousRed() const {
    ::SendMessage(m_hBarWnd.load(), kEndContinuousRedMsg, 0, 0);
}

bool CAutoRedLight::CardTakesIt(CBaseMarkMgr& markMgr, const CString& strDevID) {
    CBaseMarker* pMarker = markMgr.GetMarker(markMgr.GetDeviceByID(strDevID));
    tagMarkerState state;
    if (!pMarker || !pMarker->IsReady(1) || !pMarker->GetStateRecord(state))
        return true;
    return state.m_byAccept == 1 || state.m_ctlData.m_nRedLight != 0;
}

void CAutoRedLight::EndActiveDocRedLight(CBaseFrame& frame, const CString& strDevID) {
    CBaseDoc* pDoc = frame.GetActiveBaseDoc();
    tagCardPar* pCardPar = pDoc ? frame.GetCardParByDocPath(pDoc->GetPathName()) : nullptr;
    if (!pCardPar || pCardPar->m_nRedLightPort < kFirstRedLightPort ||
        pCardPar->m_nRedLightPort > kLastRedLightPort)
        return;
    tagMarkCtlData ctlData = AutoRedLightCtlData();
    frame.GetMarkMgr()->EndRedLight(strDevID, &ctlData, FirstPen(pDoc), pCardPar);
}

// ---- The thread ----

DWORD CAutoRedLight::ThreadProc(LPVOID pAutoRedLight) {
    static_cast<CAutoRedLight*>(pAutoRedLight)->Loop();
    return 0;
}

// It reads only the atomics and the frame (set before the thread started); the frame, the
// documents and the device service guard their own state.
void CAutoRedLight::Loop() {
    CBaseFrame* pFrame = m_pFrame;
    bool bShown = false;
    while (m_bRun && pFrame) {
        if (!pFrame->HaveDevices()) {
            Sleep(kNoDeviceWaitMs);
            continue;
        }
        if (m_bPause) {
            // A run is about to mark: the card must be free of the red light for it. The
            // request is read before the light ends, so the run that asked goes ahead only
            // after that.
            const unsigned nAsked = m_nPauseAsked;
            EndShownRedLight(bShown);
            m_nPauseSeen = nAsked;
            Sleep(kCycleMs);
            continue;
        }
        if (!m_pCardPar.load())
            break;
        if (TraceSelection())
            bShown = true;
        else
            EndShownRedLight(bShown);
        Sleep(kCycleMs);
    }
    StopShownRedLight(bShown);
}

bool CAutoRedLight::TraceSelection() {
    CBaseFrame& frame = *m_pFrame;
    CBaseDoc* pDoc = frame.GetActiveBaseDoc();
    if (!m_bRun || m_bRunHandedOver || !pDoc)
        return false;
    const CString strPath = pDoc->GetPathName();
    tagCardPar* pCardPar = frame.GetCardParByDocPath(strPath);
    if (!frame.HaveDevices() || !pCardPar)
        return false;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    const CString strDevID = markMgr.GetDevNoByDocId(strPath);
    std::vector<CBaseShape*> selection;
    pDoc->GetSelShapeArray(selection);
    std::vector<tagPathData> paths;
    const bool bOutline = m_bTraceOutline;
    for (CBaseShape* pShape : selection) {
        if (!m_bRun)
            break;
        if (bOutline)
            pShape->GetOutLinePath(paths);
        else
            pShape->GetOutRectPath(paths);
    }
    if (!m_bRun || !frame.HaveDevices() || paths.empty())
        return false;
    tagMarkCtlData ctlData = AutoRedLightCtlData();
    frame.EnableFrameInput(false);
    EndContinuousRed();
    markMgr.MarkPaths(strDevID, paths, &ctlData, pCardPar);
    return true;
}

void CAutoRedLight::EndShownRedLight(bool& bShown) {
    if (!bShown || !m_bRun)
        return;
    bShown = false;
    CBaseMarkMgr& markMgr = *m_pFrame->GetMarkMgr();
    tagMarkCtlData ctlData = AutoRedLightCtlData();
    CBaseDoc* pDoc = m_pFrame->GetActiveBaseDoc();
    tagCardPar* pCardPar = nullptr;
    CString strDevID;
    if (pDoc) {
        pCardPar = m_pFrame->GetCardParByDocPath(pDoc->GetPathName());
        strDevID = markMgr.GetDevNoByDocId(pDoc->GetPathName());
    } else {
        pCardPar = markMgr.GetCardParByDocName(CString());
        strDevID = markMgr.GetFirstValidDevNoByDocId(CString());
    }
    markMgr.EndRedLight(strDevID, &ctlData, FirstPen(pDoc), pCardPar);
}

// Only a red light this thread still shows is its to stop: a thread that ends without one (the
// bar starts one as it opens, which ends at once) must leave a run alone that has started on
// the card meanwhile.
void CAutoRedLight::StopShownRedLight(bool bShown) {
    if (!m_pFrame || !bShown)
        return;
    CBaseDoc* pDoc = m_pFrame->GetActiveBaseDoc();
    if (!pDoc)
        return;
    CBaseMarkMgr& markMgr = *m_pFrame->GetMarkMgr();
    if (CDataMarker* pMarker =
            markMgr.GetDataMarkerByDevNo(markMgr.GetDevNoByDocId(pDoc->GetPathName())))
        pMarker->StopMarkCMD(1);
}

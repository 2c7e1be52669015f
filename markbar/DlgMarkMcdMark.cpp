// The Mark command of the control bar: the checks of a request, one single-device run handed to
// the device service and followed in the status window, the poll, and the bookkeeping after it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/IniFile.h"
#include "devdoc/DlgDevDoc.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseShape.h"
#include "host/BaseView.h"
#include "host/CtlLink.h"
#include "host/FrameMessages.h"
#include "host/MarkerState.h"
#include "host/ParaMgr.h"
#include "host/RunReport.h"
#include "markbar/DlgMarkMcd.h"
#include "markbar/MarkShapes.h"
#include "markbar/MarkStatistics.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Operator.h"
#include "platform/runtime/Sync.h"
#include "res/DlgMarkMcd.h"
#include "status/DlgMarkStatus.h"
#include "status/DlgStartMark.h"

namespace {

constexpr const wchar_t* kMainConfig = L"config\\QorCAD.cfg";
// What a card needs after switching online before it answers again.
constexpr DWORD kSwitchOnlineMs = 100;

// Waits while handling what other threads send to this one: the automatic red-light thread may
// be sending to the bar while a card is switched online (a single-device request and the red
// light switch it with the thread running).
void PauseHandlingSent(DWORD dwMs) {
    HANDLE hNever = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    platform::WaitPumpingSent(hNever, dwMs);
    CloseHandle(hNever);
}

void Tell(const CString& text) {
    AfxMessageBox(text.GetString());
}

// A number read from an edit's text as a decimal, its fraction cut off (within int's range).
int TruncatedNumber(const CString& text) {
    const double value = _wtof(text.GetString());
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
}

const wchar_t* StateKey(int nState) {
    switch (static_cast<MarkState>(nState)) {
        case MarkState::Invalid:
            return L"IDC_INWALID";
        case MarkState::Waiting:
            return L"IDC_WAIT_FOR_MARK";
        case MarkState::Paused:
            return L"IDC_PAUSE";
        case MarkState::Finished:
            return L"IDS_MARK_FINISH";
        case MarkState::Cancelled:
            return L"IDC_CANCEL";
        case MarkState::Error:
            return L"IDC_ERROR";
        default:
            return nullptr;  // marking
    }
}

}  // namespace

// ---- The request ----

void CDlgMarkMcd::OnBnClickedButtonMark() {
    if (!HasMarkRight())
        return;
    m_nMulMark = CheckOf(IDC_CHK_MULTIMARK);
    if (m_nMulMark == 0)
        OnBnClickedButtonMark(true);
    else
        DoMulMark();
}

LRESULT CDlgMarkMcd::OnReceiveDoMark(WPARAM, LPARAM) {
    OnBnClickedButtonMark(true);
    return 0;
}

void CDlgMarkMcd::OnBnClickedButtonMark(bool bSetIdle) {
    // Without the right to mark the Mark button is disabled; every other way in is refused as
    // silently.
    if (!HasMarkRight())
        return;
    // A value the data exchange refuses (a total out of range) ends the request after its
    // message: nothing is marked with it.
    if (!UpdateData(TRUE))
        return;
    CBaseMarkMgr* pMarkMgr = m_pMainFrame->GetMarkMgr();
    if (pMarkMgr->GetAllDevices(1, 1).empty()) {
        Tell(Text(L"IDC_NON_AVAILABLE_DEVICE"));
        return;
    }
    if (!EnsureOnline(m_pMainFrame->GetCurDevID(), true))
        return;
    if (tagCardPar* pCardPar = RefreshCardPar(); pCardPar && pCardPar->m_nConfirmBeforeMark == 1) {
        CDlgStartMark confirm(nullptr);
        if (confirm.DoModal() != IDOK)
            return;
    }
    CBaseDoc* pDoc = m_pMainFrame->GetActiveBaseDoc();
    if (!pDoc)
        return;
    const CString strDevID = GetCurDevID();
    if (strDevID.IsEmpty()) {
        Tell(Text(L"IDC_DOC_ASSOCIATE_DEVICE"));
        if (!OfferAssociation(pDoc))
            return;
    }
    const int nDevIdx = pMarkMgr->GetDeviceByID(strDevID);
    if (nDevIdx == -1 || !CheckDeviceStatus(nDevIdx))
        return;
    ClearDocMarkStates(strDevID);
    DoMark(bSetIdle);
}

bool CDlgMarkMcd::EnsureOnline(const CString& strDevID, bool bAsk) {
    CBaseMarker* pMarker = m_pMainFrame->GetMarkMgr()->GetMarkerByDevID(strDevID);
    CCtlLink* pLink = pMarker ? pMarker->GetCtlLink() : nullptr;
    if (!pLink || !DevSupportOffline(strDevID.GetString()) || !pLink->IsOfflineMode(1))
        return true;
    if (bAsk && AfxMessageBox(Text(L"IDC_MSG_SWITCH_ONLINE").GetString(), MB_YESNO) != IDYES)
        return false;
    pLink->LeaveOfflineMode();
    pLink->ReInit();
    PauseHandlingSent(kSwitchOnlineMs);
    if (pLink->IsOfflineMode(1)) {
        Tell(Text(L"IDC_SWITCH_MODE_FAIL"));
        return false;
    }
    return true;
}

bool CDlgMarkMcd::DevSupportOffline(const wchar_t* pDevID) {
    if (!m_pMainFrame)
        return false;
    CBaseMarker* pMarker = m_pMainFrame->GetMarkMgr()->GetMarkerByDevID(CString(pDevID));
    tagDevPar devPar;
    return pMarker && pMarker->GetDevPar(devPar) &&
           tagDevPar::IsOfflineCardType(devPar.m_nCardType);
}

bool CDlgMarkMcd::CheckDeviceStatus(int nDevIdx) {
    tagDevStatus status;
    if (!m_pMainFrame->GetDevStatus(nDevIdx, status))
        return true;
    if (!status.m_bDoorClosed) {
        Tell(Text(L"IDS_ERR_DOOROPEN"));
        return false;
    }
    if (!status.m_bReady) {
        Tell(status.m_strMessage);
        return false;
    }
    return true;
}

void CDlgMarkMcd::ClearDocMarkStates(const CString& strDevID) {
    if (CBaseMarker* pMarker = m_pMainFrame->GetMarkMgr()->GetMarkerByDevID(strDevID))
        pMarker->ClearDocMarkStates();
}

// ---- One run ----

void CDlgMarkMcd::DoMark(bool bSetIdle) {
    if (!m_pMainFrame)
        return;
    CBaseFrame& frame = *m_pMainFrame;
    CBaseDoc* pDoc = SingleRunDoc();
    // The host may call this directly: the values go through the data exchange here as well,
    // and one it refuses ends the run before anything is sent.
    if (!pDoc || !UpdateData(TRUE))
        return;
    frame.SetMarkCTime(1);
    tagCardPar* pCardPar = RefreshCardPar();
    m_nSelectMark = CheckOf(IDC_CHECK_SELECT);
    if (pCardPar && !FieldFits(pDoc, *pCardPar)) {
        Tell(Text(L"TEXT_MARK_SIZE_OVERFLOW"));
        frame.SetMarkCTime(0);
        return;
    }

    m_nLastShownCount = -1;
    m_bIdle = false;
    m_bBusy = true;
    m_nContinuousMark = CheckOf(IDC_CHECK_CONTINUOUS);
    m_nAutoRedLight = CheckOf(IDC_CHECK_AUTO_REDLIGHT);
    CString strTotal;
    GetDlgItemText(IDC_EDIT_TOTAL, strTotal);
    m_nTotalCount = TruncatedNumber(strTotal);
    const int nPartsBefore = PartEditNumber();

    // Pen parameters the card cannot take abandon the run; the bar is idle again all the same.
    if (PenParametersUsable())
        ValidateAndRun(nPartsBefore);
    m_bBusy = false;
    if (bSetIdle)
        m_bIdle = true;
    frame.SetMarkCTime(0);
}

void CDlgMarkMcd::ValidateAndRun(int nPartsBefore) {
    m_ctlData.m_nRedLight = 0;
    m_ctlData.m_bMulMark = false;
    int& nMarkAct = m_pMainFrame->GetSysPar().nMarkAct;
    const int nMarkActBefore = nMarkAct;
    nMarkAct = 1;
    std::vector<tagDevDocs> devDocs;
    if (ValidationBeforeMark(devDocs, m_ctlData))
        RunSingleDevice(devDocs, nPartsBefore);
    nMarkAct = nMarkActBefore != 0 ? 1 : 0;
}

CBaseDoc* CDlgMarkMcd::SingleRunDoc() {
    CBaseFrame& frame = *m_pMainFrame;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    if (m_bMarking) {
        frame.SetMarkCTime(0);  // a run is in progress: the request is ignored
        return nullptr;
    }
    CBaseDoc* pDoc = frame.GetActiveBaseDoc();
    if (!pDoc) {
        Tell(Text(L"IDC_NO_OPEN_DOC"));
        return nullptr;
    }
    const CString strDevID = GetCurDevID();
    if (strDevID.IsEmpty()) {
        Tell(Text(L"IDC_DOC_ASSOCIATE_DEVICE"));
        return nullptr;
    }
    const int nDevIdx = markMgr.GetDeviceByID(strDevID);
    if (nDevIdx == -1)
        return nullptr;
    markMgr.AssocDocToDev(pDoc->GetPathName(), strDevID);
    return CheckDeviceStatus(nDevIdx) ? pDoc : nullptr;
}

void CDlgMarkMcd::RunSingleDevice(std::vector<tagDevDocs>& devDocs, int nPartsBefore) {
    CBaseFrame& frame = *m_pMainFrame;
    m_bMarking = true;
    frame.SetFrameMarkState(true, true);
    m_dwStartTick = GetTickCount();
    m_dwElapsed = 0;
    const std::vector<int> countsBefore =
        PrepareShapesForMark(*frame.GetMarkMgr(), devDocs, m_ctlData);
    if (m_nAutoRedLight != 0)
        m_autoRed.Pause();
    frame.EnableFrameInput(false);
    CRunReport report;
    FollowSingleDevice(devDocs, [&] {
        report.Started(&frame, *frame.GetMarkMgr(), devDocs, m_ctlData, {}, countsBefore);
    });
    report.Ended();

    FlagVariableTextDocs(frame);
    RefreshCardPar();
    SettleRunShapes(frame, devDocs, countsBefore, m_ctlData);
    RepaintDocs();
    const int nShownParts = ShowPartCount();
    AddStatistics(devDocs, nShownParts >= 0, nShownParts, nPartsBefore);
    m_bMarking = false;
    frame.SetFrameMarkState(false, true);
}

void CDlgMarkMcd::FollowSingleDevice(std::vector<tagDevDocs>& devDocs,
                                     const std::function<void()>& handedOver) {
    CBaseFrame& frame = *m_pMainFrame;
    if (!frame.GetMarkMgr()->DoMark(devDocs, &m_ctlData, nullptr, true)) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        m_autoRed.Resume();
        frame.EnableFrameInput(true);
        return;
    }
    handedOver();
    if (CBaseView* pView = frame.GetActiveBaseView())
        pView->GetWindowRect(&m_rcView);
    CDlgMarkStatus status(this, m_rcView, false);
    status.SetStatusText(Text(L"IDS_MARKING"));
    status.SetRedLightMode(false);
    status.DoModal();
    frame.SetMarkCTime(0);
    frame.EnableFrameInput(true);
    m_autoRed.Resume();
}

bool CDlgMarkMcd::FieldFits(CBaseDoc* pDoc, const tagCardPar& cardPar) {
    RectF rect;
    pDoc->GetShapesRect(rect, m_nSelectMark != 0);
    const double dHalf = cardPar.m_dFieldSize * 0.5;
    // Y grows upwards: the rectangle's bottom is Y - height. Exactly half the field fits.
    return std::fabs(rect.X + rect.Width) <= dHalf && std::fabs(rect.Y - rect.Height) <= dHalf &&
           std::fabs(rect.X) <= dHalf && std::fabs(rect.Y) <= dHalf;
}

bool CDlgMarkMcd::PenParametersUsable() {
    CDlgRTSBase* pPanel = m_pMainFrame->GetMarkMgrPanel();
    return !pPanel || pPanel->AcceptPenEditor();
}

bool CDlgMarkMcd::ValidationBeforeMark(std::vector<tagDevDocs>& devDocs, tagMarkCtlData& ctlData) {
    if (!m_pMainFrame)
        return false;
    CBaseFrame& frame = *m_pMainFrame;
    CBaseMarkMgr& markMgr = *frame.GetMarkMgr();
    CBaseDoc* pDoc = frame.GetActiveBaseDoc();
    if (!pDoc)
        return false;
    if (!OfferAssociation(pDoc))
        return false;
    const CString strPath = pDoc->GetPathName();

    tagCardPar cardPar;
    const int nSet = markMgr.GetCardParIdxByDocName(strPath);
    if (const std::vector<tagCardPar>& sets = frame.GetParaMgr()->GetCardParList();
        nSet >= 0 && nSet < static_cast<int>(sets.size()))
        cardPar = sets[static_cast<size_t>(nSet)];

    ctlData.m_nMarkCount = m_nTotalCount;
    ctlData.m_nSelectedOnly = m_nSelectMark;
    ctlData.m_nContinuous = m_nContinuousMark;
    ctlData.m_nAutoRedLight = m_nAutoRedLight;
    ctlData.m_nTag = tagMarkCtlData::kRecordTag;
    if (cardPar.m_nPartCountMode != 0) {
        if (PartEditNumber() < m_nTotalCount) {
            ctlData.m_nMarkCount = 1;
        } else {
            Tell(Text(L"IDS_CURNUMGREATETOTALNUM"));
            return false;
        }
    } else if (ctlData.m_nRedLight != 0) {
        ctlData.m_nMarkCount = 1;
    }

    const int nDocIndex = frame.GetSysPar().nMarkAct != 0 ? pDoc->GetDocID() : -1;
    const bool bSelectedOnly = m_nSelectMark != 0;
    if (cardPar.m_nCollector == 0)
        frame.CollectDevDocs(devDocs, nDocIndex, bSelectedOnly, true);
    else
        frame.CollectDevDocsEx(devDocs, nDocIndex, bSelectedOnly, cardPar.m_nCollectNext != 0);
    if (devDocs.empty()) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        return false;
    }
    const CString strDevID = GetCurDevID();
    std::erase_if(devDocs, [&](const tagDevDocs& device) {
        return device.m_strDevID.CompareNoCase(strDevID.GetString()) != 0;
    });
    if (devDocs.empty()) {
        Tell(Text(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"));
        return false;
    }
    if (ctlData.m_nContinuous != 0 && frame.CheckDevDocConflict(devDocs)) {
        Tell(Text(L"IDS_CONTINUE_MARK_DEVDOC_ERROR"));
        return false;
    }
    return true;
}

bool CDlgMarkMcd::OfferAssociation(CBaseDoc* pDoc) {
    return CheckAssociation(pDoc) || (ShowAssociateDlg() == 1 && CheckAssociation(pDoc));
}

bool CDlgMarkMcd::CheckAssociation(CBaseDoc* pDoc) {
    if (!pDoc || !m_pMainFrame || !m_pMainFrame->HaveDevices())
        return false;
    return m_pMainFrame->GetMarkMgr()->GetDevIdxByDocName(pDoc->GetPathName()) >= 0;
}

int CDlgMarkMcd::ShowAssociateDlg() {
    constexpr int kConfirmed = 1;
    constexpr int kNotConfirmed = 2;
    if (!m_pMainFrame || !m_pMainFrame->HaveDevices()) {
        MessageBox(GetSafeHwnd(), Text(L"IDS_NO_AVAILABLE_DEVICE").GetString(), AfxGetAppName(),
                   MB_OK);
        return kNotConfirmed;
    }
    tagSysPar& sysPar = m_pMainFrame->GetSysPar();
    CDlgDevDoc dialog(nullptr);
    dialog.SetOptions(tagDevDocOptions::FromSysPar(sysPar));
    if (dialog.DoModal() != IDOK)
        return kNotConfirmed;
    if (CBaseDoc* pDoc = m_pMainFrame->GetActiveBaseDoc())
        m_pMainFrame->SetCurDevID(m_pMainFrame->GetMarkMgr()->GetDevNoByDocId(pDoc->GetPathName()));
    dialog.GetOptions().ToSysPar(sysPar);
    return kConfirmed;
}

// ---- After the run ----

void CDlgMarkMcd::RepaintDocs() {
    for (CBaseDoc* pDoc : DocsInScope(*m_pMainFrame)) {
        if (pDoc->HasVariableContent())
            m_pMainFrame->RefreshObject(pDoc->GetCurObject());
        if (CBaseView* pView = pDoc->GetBaseView())
            pView->RefreashView();
    }
}

// Shows part base + the selected device's count in the part edit; the number shown, or -1
// when the device has no count (nothing is written then).
int CDlgMarkMcd::ShowPartCount() {
    const int nCount = m_pMainFrame->GetMarkMgr()->GetMarkCount(GetCurDevID());
    if (nCount < 0)
        return -1;
    const int nParts = m_nPartBase + nCount;
    CString strParts;
    strParts.Format(L"%d", nParts);
    SetDlgItemText(IDC_EDIT_PART, strParts);
    if (CBaseView* pView = m_pMainFrame->GetActiveBaseView())
        pView->Invalidate();
    return nParts;
}

int CDlgMarkMcd::PartEditNumber() {
    CString strPart;
    GetDlgItemText(IDC_EDIT_PART, strPart);
    return TruncatedNumber(strPart);
}

void CDlgMarkMcd::AddStatistics(const std::vector<tagDevDocs>& devDocs, bool bCountShown,
                                int nShownParts, int nPartsBefore) {
    tagCardPar* pCardPar = RefreshCardPar();
    if (!pCardPar)
        return;
    CIniFile& ini = *CBaseMarkMgr::InstanceOfIni(kMainConfig, 0, 0);
    const CString& strSection = pCardPar->m_strName;
    long long nMarked = 0;
    if (m_nContinuousMark == 0)
        nMarked = devDocs.empty() ? 0 : static_cast<long long>(devDocs.front().m_docs.size());
    else if (bCountShown)
        nMarked = static_cast<long long>(nShownParts) - nPartsBefore;
    const int nParts = AddTotalParts(ini.GetInt(strSection, L"TOTALPARTNUM", 0), nMarked);
    pCardPar->m_nTotalParts = nParts;
    ini.SetInt(strSection, L"TOTALPARTNUM", nParts);
    const int nTime = AddMarkTime(ini.GetInt(strSection, L"MARKTOTALTIME", 0), m_dwElapsed);
    pCardPar->m_nTotalMarkTime = nTime;
    ini.SetInt(strSection, L"MARKTOTALTIME", nTime);
}

// ---- The poll ----

bool CDlgMarkMcd::UpdateStatus() {
    if (!m_pMainFrame)
        return true;
    const CString strDevID = GetCurDevID();
    RefreshCardPar();
    if (!m_bMarking)
        return false;
    m_dwElapsed = GetTickCount() - m_dwStartTick;
    SetDlgItemText(IDC_STATIC_MARK_TIME, FormatMarkTime(m_dwElapsed));
    CBaseMarkMgr& markMgr = *m_pMainFrame->GetMarkMgr();
    tagMarkerState state;
    const int nState = markMgr.GetMarkState(strDevID, state);
    const bool bFinished = nState == static_cast<int>(MarkState::Finished);
    CString strText;
    if (m_ctlData.m_nRedLight == 0) {
        const int nCount = markMgr.GetMarkCount(strDevID);
        if (nCount > 0 && nCount != m_nLastShownCount) {
            m_nLastShownCount = nCount;
            CString strParts;
            strParts.Format(L"%d", m_nPartBase + nCount);
            SetDlgItemText(IDC_EDIT_PART, strParts);
            if (CBaseDoc* pDoc = m_pMainFrame->GetActiveBaseDoc(); pDoc && pDoc->GetCurObject())
                m_pMainFrame->RefreshObject(pDoc->GetCurObject());
        }
        if (m_pMainFrame->GetSysPar().nMarkAct != 0 && bFinished) {
            SetMarkStatus(0);
            return true;
        }
        if (const wchar_t* key = StateKey(nState))
            strText = Text(key);
        else
            strText = Text(L"IDS_MARKING") + L"\r\n" + state.m_strText;
    } else {
        strText = Text(L"IDS_REDLIGHT");
        if (bFinished) {
            SetMarkStatus(0);
            return true;
        }
    }
    ShowStatusText(strText);
    return false;
}

void CDlgMarkMcd::ShowStatusText(const CString& strText) {
    if (HWND hStatus = GetMarkStatusWnd())
        ::SendMessage(hStatus, kMsgStatusText, 0, reinterpret_cast<LPARAM>(&strText));
}

void CDlgMarkMcd::StopMark(const wchar_t* pDevID, CString) {
    if (!m_bMarking || !m_pMainFrame)
        return;
    m_pMainFrame->GetMarkMgr()->StopMark(CString(pDevID), 1);
    SetMarkStatus(0);
    if (HWND hStatus = GetMarkStatusWnd())
        ::PostMessage(hStatus, kMsgCloseStatus, 0, 0);
}

void CDlgMarkMcd::SetMarkStatus(int nMarking) {
    m_bMarking = nMarking != 0;
    if (m_pMainFrame)
        m_pMainFrame->SetFrameMarkState(nMarking != 0, true);
}

void CDlgMarkMcd::SetStartMark(bool bMarking) {
    m_bMarking = bMarking;
}

#include "offline/DlgOffline.h"

#include <cstdint>

#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseShape.h"
#include "host/CardPar.h"
#include "host/CtlLink.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "offline/OfflineDownloadWatch.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgOffline.h"

BEGIN_MESSAGE_MAP(CDlgOffline, CDialogEx)
ON_BN_CLICKED(IDC_BTN_SWITCH_MODE, &CDlgOffline::OnBnClickedButtonSwitchMode)
ON_BN_CLICKED(IDC_BTN_STARTWRITE, &CDlgOffline::OnBnClickedButtonStartWrite)
ON_MESSAGE(kMsgOfflineWatchProgress, &CDlgOffline::OnDownloadProgress)
ON_MESSAGE(kMsgOfflineWatchEnd, &CDlgOffline::OnDownloadEnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

CString Text(const wchar_t* pKey) {
    return CLang::Instance()->GetString(pKey);
}

// A watch that ended without a reading to report (no link, or the dialog went away).
constexpr int kEndedWithoutReading = 0;

constexpr tagCaptionKey kCaptions[] = {{IDC_BTN_STARTWRITE, L"IDC_BTN_STARTWRITE"},
                                       {IDOK, L"IDC_OK"},
                                       {IDC_OFFLINE_CONTINUOUS, L"IDC_OFFLINE_CONTINUOUS"}};

}  // namespace

CDlgOffline::CDlgOffline(const CString& strDevID, CWnd* pParent)
    : CDialogEx(IDD_DLG_OFFLINE, pParent), m_strDevID(strDevID) {}

CDlgOffline::~CDlgOffline() = default;

void CDlgOffline::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_OFFLINE, m_progress);
}

BOOL CDlgOffline::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_pMainFrame = CBaseFrame::GetMainFrame();
    m_pMarkMgr = m_pMainFrame ? m_pMainFrame->GetMarkMgr() : nullptr;
    if (m_pMarkMgr && m_pMainFrame->GetParaMgr()) {
        std::vector<tagCardPar>& cardPars = m_pMainFrame->GetParaMgr()->GetCardParList();
        const int nIndex = m_pMarkMgr->GetCardParIdxByDev(m_strDevID);
        if (nIndex >= 0 && nIndex < static_cast<int>(cardPars.size()))
            m_pCardPar = &cardPars[static_cast<size_t>(nIndex)];
    }
    m_dwStallLimitMs = OfflineDownloadStallLimitMs();
    SetWindowText(Text(L"IDD_DLG_OFFLINE"));
    SetCaptions(*this, kCaptions);
    UpdateModeDisplay();
    return TRUE;
}

void CDlgOffline::ShowMessage(const wchar_t* pKey) {
    AfxMessageBox(Text(pKey), MB_OK);
}

// ---- Mode ----

bool CDlgOffline::IsOfflineMode() {
    CCtlLink* pLink = OfflineCtlLink(m_pMarkMgr, m_strDevID);
    if (!pLink) {
        ShowMessage(L"ID_CARD_LOST_CONNECTION");
        return false;
    }
    return pLink->IsOfflineMode(1);
}

void CDlgOffline::UpdateModeDisplay() {
    ShowMode(IsOfflineMode());
}

// The buttons stay disabled while a download runs, whatever the card reports meanwhile; the
// end of the download shows the mode again.
void CDlgOffline::ShowMode(bool bOffline) {
    m_progress.SetRange32(0, 100);
    SetDlgItemText(IDC_BTN_SWITCH_MODE,
                   Text(bOffline ? L"IDC_SWITCH_TO_ONLINE_MODE" : L"IDC_SWITCH_TO_OFFLINE_MODE"));
    SetDlgItemText(IDC_STATIC_MODE,
                   Text(bOffline ? L"IDC_STATIC_MODE_OFFLINE" : L"IDC_STATIC_MODE_NORMAL"));
    const bool bIdle = !IsDownloading();
    if (CWnd* pStart = GetDlgItem(IDC_BTN_STARTWRITE))
        pStart->EnableWindow(bIdle && !bOffline);
    if (CWnd* pSwitch = GetDlgItem(IDC_BTN_SWITCH_MODE))
        pSwitch->EnableWindow(bIdle);
    if (CWnd* pOk = GetDlgItem(IDOK))
        pOk->EnableWindow(bIdle);
}

CCtlLink* CDlgOffline::CardLinkOrSayWhy() {
    if (!m_pMarkMgr || !m_pMarkMgr->GetMarkerByDevID(m_strDevID)) {
        ShowMessage(L"IDS_NO_AVAILABLE_DEVICE");
        return nullptr;
    }
    CCtlLink* pLink = OfflineCtlLink(m_pMarkMgr, m_strDevID);
    if (!pLink)
        ShowMessage(L"ID_CARD_LOST_CONNECTION");
    return pLink;
}

void CDlgOffline::OnBnClickedButtonSwitchMode() {
    CCtlLink* pLink = CardLinkOrSayWhy();
    if (!pLink)
        return;
    if (IsOfflineMode())
        SwitchToOnline(*pLink);
    else
        SwitchToOffline(*pLink);
}

// The display shows what the card answers after the switch, not what was asked of it.
void CDlgOffline::SwitchToOffline(CCtlLink& link) {
    link.EnterOfflineMode();
    Sleep(kSettleMs);
    const bool bOffline = IsOfflineMode();
    ShowMode(bOffline);
    if (!bOffline) {
        ShowMessage(L"IDC_SWITCH_MODE_FAIL");
        return;
    }
    NotifyModeChange(true);
    Sleep(kSettleMs);
}

void CDlgOffline::SwitchToOnline(CCtlLink& link) {
    link.LeaveOfflineMode();
    link.ReInit();
    link.Reset();
    RestoreOutputPorts(link);
    link.ApplyPorts(1);
    link.ReInit();
    Sleep(kSettleMs);
    const bool bOffline = IsOfflineMode();
    ShowMode(bOffline);
    if (bOffline) {
        ShowMessage(L"IDC_SWITCH_MODE_FAIL");
        return;
    }
    NotifyModeChange(false);
    Sleep(kSettleMs);
}

// The second port setting stores the level to drive; the other three store an active-low flag.
void CDlgOffline::RestoreOutputPorts(CCtlLink& link) {
    if (!m_pCardPar)
        return;
    for (size_t i = 0; i < m_pCardPar->m_offlinePorts.size(); ++i) {
        const tagCardPort& port = m_pCardPar->m_offlinePorts[i];
        if (port.m_nPort == -1)
            continue;
        const int nLevel = i == 1 ? port.m_nLevel : (port.m_nLevel == 0 ? 1 : 0);
        link.SetOutPort(port.m_nPort, nLevel, 0);
    }
}

void CDlgOffline::NotifyModeChange(bool bOffline) {
    if (!m_pMainFrame)
        return;
    if (bOffline)
        m_pMainFrame->NotifyModeEnter();
    else
        m_pMainFrame->NotifyModeLeave(1);
    m_pMainFrame->NotifyModeChanged();
    m_pMainFrame->NotifyDevicesChanged();
    m_pMainFrame->NotifyDocsChanged();
}

BOOL CDlgOffline::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == kMsgOfflineRefreshMode) {
        UpdateModeDisplay();
        return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- Download ----

void CDlgOffline::OnBnClickedButtonStartWrite() {
    m_progress.SetPos(0);
    Download();
    Sleep(kAfterDownloadStartMs);
}

void CDlgOffline::Download() {
    if (m_watch.IsStarted())
        return;  // one download at a time
    CCtlLink* pLink = CardLinkOrSayWhy();
    if (!pLink)
        return;
    if (pLink->IsOfflineMode(1)) {
        ShowMessage(L"IDS_OFFLINE_SWITCH_ONLINE");
        return;
    }
    if (m_pCardPar && m_pCardPar->m_nOfflineInPort == kForbiddenTriggerInput) {
        ShowMessage(L"IDS_OFFLINE_LIMIT_INPORTPORT_IN7");
        return;
    }
    pLink->PrepareDownload(1);
    BuildTriggerCondition();
    if (!BuildDownloadList()) {
        ShowMessage(L"IDS_NOENTITY_SELECT");
        return;
    }
    m_ctlData.m_bMulMark = true;
    m_ctlData.m_nMarkCount = 1;
    m_ctlData.m_nContinuous = 0;
    m_ctlData.m_nSelectedOnly = 0;
    m_ctlData.m_nAutoRedLight = 1;
    m_ctlData.m_nDownload = 1;

    m_pMainFrame->EnableFrameInput(false);
    pLink->StartDownload();
    m_pMarkMgr->DoMark(m_downloadList, &m_ctlData, nullptr, true);
    m_bDownloading.store(true);
    ShowMode(false);  // disables the switch button, the start-download button and OK
    Sleep(kSettleMs);
    StartWatch();
}

// The card starts its stored data when its trigger input reads low. An input outside 0..15
// (none configured) gives an empty mask, which never triggers.
void CDlgOffline::BuildTriggerCondition() {
    m_ctlData.m_ports.clear();
    tagCtlPort trigger;
    trigger.m_strDevID = m_strDevID;
    const int nInput = m_pCardPar ? m_pCardPar->m_nOfflineInPort : -1;
    if (nInput >= 0 && nInput < 16)
        trigger.m_wMask = static_cast<uint16_t>(1u << nInput);
    trigger.m_wValue = 0;  // the trigger bit clear: the input reads low
    m_ctlData.m_ports.push_back(trigger);
}

// One entry for the device with the active document: its path, its pen table, and the shapes
// whose pen is switched on. False when no shape was kept.
bool CDlgOffline::BuildDownloadList() {
    m_downloadList.clear();
    CBaseDoc* pDoc = m_pMainFrame ? m_pMainFrame->GetActiveBaseDoc() : nullptr;
    if (!pDoc)
        return false;
    tagDocItem item;
    item.m_strPath = pDoc->GetPathName().StdString();
    item.m_pens = pDoc->GetPenList();
    for (CBaseShape* pShape : pDoc->GetShapeList()) {
        pShape->PrepareBeforeMark(m_ctlData, 0);
        const int nPen = pShape->GetPenIndex();
        if (nPen >= 0 && nPen < static_cast<int>(item.m_pens.size()) &&
            item.m_pens[static_cast<size_t>(nPen)].m_nSwitch == 1)
            item.m_shapes.push_back(pShape);
    }
    if (item.m_shapes.empty())
        return false;
    tagDevDocs entry;
    entry.m_strDevID = m_strDevID;
    entry.m_docs.push_back(std::move(item));
    m_downloadList.push_back(std::move(entry));
    return true;
}

// ---- The watch ----

void CDlgOffline::StartWatch() {
    m_hWatchTarget = GetSafeHwnd();
    m_watch.Start([this] { ThreadOfflineDownload(this); });
}

void CDlgOffline::ThreadOfflineDownload(CDlgOffline* pDlg) {
    const int nReading = pDlg->WatchDownload();
    ReportOfflineDownloadEnd(pDlg->m_strDevID, nReading);
    ::PostMessage(pDlg->m_hWatchTarget, kMsgOfflineWatchEnd,
                  static_cast<WPARAM>(static_cast<intptr_t>(nReading)), 0);
}

// Runs on the watch thread: it reads only the card and what the dialog set before starting
// it, and hands everything the operator sees to the dialog's thread.
int CDlgOffline::WatchDownload() const {
    CCtlLink* pLink = OfflineCtlLink(m_pMarkMgr, m_strDevID);
    if (!pLink)
        return kEndedWithoutReading;
    ::PostMessage(m_hWatchTarget, kMsgOfflineWatchProgress, 0, 0);
    COfflineProgressWatch watch(m_dwStallLimitMs, GetTickCount());
    int nShown = 0;
    for (;;) {
        const int nReading = watch.Observe(pLink->GetDownloadProgress(), GetTickCount());
        if (nReading < 0)
            return nReading;
        if (nReading != nShown) {
            nShown = nReading;
            ::PostMessage(m_hWatchTarget, kMsgOfflineWatchProgress, static_cast<WPARAM>(nReading),
                          0);
        }
        if (nReading >= 100)
            return nReading;
        if (!m_watch.Pause(kPollMs))
            return kEndedWithoutReading;
    }
}

LRESULT CDlgOffline::OnDownloadProgress(WPARAM wParam, LPARAM) {
    m_progress.SetPos(static_cast<int>(wParam));
    return 0;
}

LRESULT CDlgOffline::OnDownloadEnd(WPARAM wParam, LPARAM) {
    const int nReading = static_cast<int>(static_cast<intptr_t>(wParam));
    EndDownload();
    if (nReading >= 100)
        ShowMessage(L"IDS_MSG_OFFLINEDOWNLOAD_FINISH");
    else if (const wchar_t* pKey = OfflineDownloadFailureKey(nReading))
        ShowMessage(pKey);
    UpdateModeDisplay();
    return 0;
}

// Whatever ended the download, the frame takes input again.
void CDlgOffline::EndDownload() {
    m_watch.Join();
    if (!m_bDownloading.exchange(false))
        return;
    if (m_pMainFrame)
        m_pMainFrame->EnableFrameInput(true);
}

// A window destroyed during a download (the host closing down) stops the watch; its end
// message can no longer arrive, so the download ends here.
void CDlgOffline::OnDestroy() {
    m_watch.Stop();
    EndDownload();
    CDialogEx::OnDestroy();
}

void CDlgOffline::OnOK() {
    if (IsDownloading()) {
        ShowMessage(L"ID_OFFLINE_DOWNLOADING");
        return;
    }
    CDialogEx::OnOK();
}

void CDlgOffline::OnCancel() {
    if (IsDownloading()) {
        ShowMessage(L"ID_OFFLINE_DOWNLOADING");
        return;
    }
    CDialogEx::OnCancel();
}

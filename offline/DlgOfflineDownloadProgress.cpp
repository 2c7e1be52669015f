#include "offline/DlgOfflineDownloadProgress.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/CtlLink.h"
#include "host/Lang.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgOfflineDownloadProgress.h"

BEGIN_MESSAGE_MAP(CDlgOfflineDownloadProgress, CDialogEx)
ON_MESSAGE(kMsgOfflineWatchProgress, &CDlgOfflineDownloadProgress::OnWatchProgress)
ON_MESSAGE(kMsgOfflineWatchFailure, &CDlgOfflineDownloadProgress::OnWatchFailure)
ON_MESSAGE(kMsgOfflineWatchEnd, &CDlgOfflineDownloadProgress::OnWatchEnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The failure a card whose link went away reports; no reading of a link has this value.
constexpr int kReadingLinkLost = INT_MIN;

CString Text(const wchar_t* pKey) {
    return CLang::Instance()->GetString(pKey);
}

}  // namespace

CDlgOfflineDownloadProgress::CDlgOfflineDownloadProgress(
    const std::vector<tagDevDocs>& downloadList, CWnd* pParent)
    : CDialogEx(IDD_DLG_OFFLINE_DOWNLOAD_PROGRESS, pParent) {
    for (const tagDevDocs& entry : downloadList)
        m_devIDs.push_back(entry.m_strDevID);
}

CDlgOfflineDownloadProgress::~CDlgOfflineDownloadProgress() = default;

void CDlgOfflineDownloadProgress::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_DOWNLOAD, m_progress);
}

BOOL CDlgOfflineDownloadProgress::OnInitDialog() {
    CDialogEx::OnInitDialog();
    const CString strTitle = CLang::Instance()->GetString(L"IDS_MSG_OFFLINEDOWNLOAD_PROGRESS");
    SetWindowText(strTitle);
    SetDlgItemText(IDC_STATIC_DOWNLOAD_PROGRESS, strTitle);
    m_progress.SetRange32(0, 100);
    CBaseFrame* pFrame = CBaseFrame::GetMainFrame();
    m_pMarkMgr = pFrame ? pFrame->GetMarkMgr() : nullptr;
    m_dwStallLimitMs = OfflineDownloadStallLimitMs();
    m_hWatchTarget = GetSafeHwnd();
    m_watch.Start([this] { ThreadDownloadProgress(this); });
    return TRUE;
}

BOOL CDlgOfflineDownloadProgress::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- The watch ----

void CDlgOfflineDownloadProgress::ThreadDownloadProgress(CDlgOfflineDownloadProgress* pDlg) {
    pDlg->WatchDownloads();
}

// Runs on the watch thread: it reads only the cards and what the window set before starting
// it, and hands everything the operator sees to the window's thread.
void CDlgOfflineDownloadProgress::WatchDownloads() const {
    struct Entry {
        CString strDevID;
        COfflineProgressWatch watch;
        bool bFinished = false;
        bool bDownloaded = false;
    };
    std::vector<Entry> entries;
    const DWORD dwStart = GetTickCount();
    for (const CString& strDevID : m_devIDs)
        entries.push_back(Entry{strDevID, COfflineProgressWatch(m_dwStallLimitMs, dwStart)});
    ::PostMessage(m_hWatchTarget, kMsgOfflineWatchProgress, 0, 0);
    int nShown = 0;
    for (;;) {
        // One pass in list order; a card that finishes or fails ends the pass.
        std::optional<int> nSlowest;
        for (Entry& entry : entries) {
            if (entry.bFinished)
                continue;
            const LPARAM nEntry = static_cast<LPARAM>(&entry - entries.data());
            CCtlLink* pLink = OfflineCtlLink(m_pMarkMgr, entry.strDevID);
            if (!pLink) {
                // The card cannot get its data: it has failed, and the operator must know which.
                entry.bFinished = true;
                ReportOfflineDownloadEnd(entry.strDevID, CCtlLink::kProgressOtherError);
                ::PostMessage(m_hWatchTarget, kMsgOfflineWatchFailure,
                              static_cast<WPARAM>(static_cast<intptr_t>(kReadingLinkLost)), nEntry);
                continue;
            }
            const int nReading = entry.watch.Observe(pLink->GetDownloadProgress(), GetTickCount());
            if (nReading < 0) {
                entry.bFinished = true;
                ReportOfflineDownloadEnd(entry.strDevID, nReading);
                ::PostMessage(m_hWatchTarget, kMsgOfflineWatchFailure,
                              static_cast<WPARAM>(static_cast<intptr_t>(nReading)), nEntry);
                break;
            }
            nSlowest = std::min(nSlowest.value_or(nReading), nReading);
            if (nReading >= 100) {
                entry.bFinished = true;
                ReportOfflineDownloadEnd(entry.strDevID, nReading);
                entry.bDownloaded = true;
                break;
            }
        }
        if (nSlowest && *nSlowest != nShown) {
            nShown = *nSlowest;
            ::PostMessage(m_hWatchTarget, kMsgOfflineWatchProgress, static_cast<WPARAM>(nShown), 0);
        }
        const bool bAllFinished =
            std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.bFinished; });
        if (bAllFinished) {
            // A card that failed never counts as holding the new data, whatever the bar shows.
            const bool bAllDownloaded = std::all_of(entries.begin(), entries.end(),
                                                    [](const Entry& e) { return e.bDownloaded; });
            ::PostMessage(m_hWatchTarget, kMsgOfflineWatchEnd,
                          bAllDownloaded && nShown >= 100 ? 1 : 0, bAllDownloaded ? 1 : 0);
            return;
        }
        if (!m_watch.Pause(kPollMs))
            return;
    }
}

LRESULT CDlgOfflineDownloadProgress::OnWatchProgress(WPARAM wParam, LPARAM) {
    m_progress.SetPos(static_cast<int>(wParam));
    return 0;
}

LRESULT CDlgOfflineDownloadProgress::OnWatchFailure(WPARAM wParam, LPARAM lParam) {
    const size_t nEntry = static_cast<size_t>(lParam);
    const CString strDevID = nEntry < m_devIDs.size() ? m_devIDs[nEntry] : CString();
    m_messages.push_back(
        CardFailureText(strDevID, static_cast<int>(static_cast<intptr_t>(wParam))));
    ShowQueuedMessages();
    return 0;
}

// Several cards download at once: the message names the card that failed and says why, with
// the text the single-card download shows for the same reading. A reading without a message of
// its own still failed the card, and says so.
CString CDlgOfflineDownloadProgress::CardFailureText(const CString& strDevID, int nReading) {
    const wchar_t* pReason = L"ID_CARD_LOST_CONNECTION";
    if (nReading != kReadingLinkLost) {
        pReason = OfflineDownloadFailureKey(nReading);
        if (!pReason)
            pReason = L"IDC_ERROR";
    }
    CString text;
    text.Format(Text(L"IDS_MSG_OFFLINEDOWNLOAD_CARD_FAILED").GetString(), strDevID.GetString(),
                Text(pReason).GetString());
    return text;
}

LRESULT CDlgOfflineDownloadProgress::OnWatchEnd(WPARAM wParam, LPARAM lParam) {
    m_watch.Join();
    m_bAllDownloaded = lParam != 0;
    if (wParam != 0)
        m_messages.push_back(Text(L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"));
    m_bWatchEnded = true;
    ShowQueuedMessages();
    return 0;
}

// Messages come one after another: one that arrives while another is shown (its box runs a
// nested loop) waits for it. The window closes once the last one has been answered.
void CDlgOfflineDownloadProgress::ShowQueuedMessages() {
    if (m_bShowingMessages)
        return;
    m_bShowingMessages = true;
    while (!m_messages.empty()) {
        const CString text = m_messages.front();
        m_messages.pop_front();
        AfxMessageBox(text, MB_OK);
    }
    m_bShowingMessages = false;
    if (m_bWatchEnded) {
        Sleep(kCloseDelayMs);
        EndDialog(IDOK);
    }
}

void CDlgOfflineDownloadProgress::OnDestroy() {
    m_watch.Stop();
    m_watch.Join();
    CDialogEx::OnDestroy();
}

#pragma once
// The download progress of several cards: a small modal window with one progress bar that
// follows every card of a download list at once (it shows the slowest card) and closes itself
// when every card has finished, failed or stalled. The owner starts the downloads (the links'
// PrepareDownload and StartDownload, then CBaseMarkMgr::DoMark with the list) and shows the
// window right after:
//
//     CDlgOfflineDownloadProgress dlg(downloadList, this);
//     dlg.DoModal();                  // IDOK when the watch ended
//     bool bAll = dlg.AllDownloaded();
//
// A message per failing card, naming the card and why ("IDS_MSG_OFFLINEDOWNLOAD_CARD_FAILED"
// with the reading's text: "IDS_MSG_OFFLINEDOWNLOAD_OVERFLOW", ..., "IDC_ERROR" also for a card
// that stalled, "ID_CARD_LOST_CONNECTION" for a card whose link went away) and, only when every
// card got its data, "IDS_MSG_OFFLINEDOWNLOAD_FINISH".

#include <deque>
#include <vector>

#include "host/DevDocs.h"
#include "offline/OfflineDownloadWatch.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ProgressCtrl.h"

class CBaseMarkMgr;

class CDlgOfflineDownloadProgress : public CDialogEx {
public:
    static constexpr DWORD kPollMs = 50;
    static constexpr DWORD kCloseDelayMs = 200;

    // downloadList: the list handed to CBaseMarkMgr::DoMark (only the device IDs are used).
    explicit CDlgOfflineDownloadProgress(const std::vector<tagDevDocs>& downloadList,
                                         CWnd* pParent = nullptr);
    ~CDlgOfflineDownloadProgress() override;

    BOOL OnInitDialog() override;
    // Enter and Esc are swallowed.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // After DoModal: true when every card of the list reached 100 (true for an empty list);
    // false when a card failed, stalled or had no link.
    bool AllDownloaded() const { return m_bAllDownloaded; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT OnWatchProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnWatchFailure(WPARAM wParam, LPARAM lParam);
    LRESULT OnWatchEnd(WPARAM wParam, LPARAM lParam);
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    // The watch thread's body (started with the window at initialisation).
    static void ThreadDownloadProgress(CDlgOfflineDownloadProgress* pDlg);
    void WatchDownloads() const;

    static CString CardFailureText(const CString& strDevID, int nReading);
    void ShowQueuedMessages();

    std::vector<CString> m_devIDs;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    DWORD m_dwStallLimitMs = 0;
    CProgressCtrl m_progress;
    bool m_bAllDownloaded = false;

    // Messages wait here so that they are shown one after another on the window's thread.
    std::deque<CString> m_messages;
    bool m_bShowingMessages = false;
    bool m_bWatchEnded = false;

    // The watch thread reads only what is set before it starts; it reaches the window only
    // through messages posted to this handle.
    HWND m_hWatchTarget = nullptr;
    COfflineWatchThread m_watch;  // last: joined before the members it reads go away
};

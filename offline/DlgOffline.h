#pragma once
// The offline dialog: the operator switches one card between online and offline operation and,
// while the card is online, downloads the active document's shapes into the card's memory, from
// which the card then marks on its own trigger input. A watch thread follows the download's
// progress and hands every reading to the dialog's own thread; the dialog cannot be closed
// while a download runs, and the frame's input is locked for the download and unlocked when it
// ends, whatever its outcome.
//
//     CDlgOffline dlg(strDevID, pBar);
//     dlg.DoModal();  // IDOK (OK) or IDCANCEL (the close box) once no download runs

#include <atomic>
#include <vector>

#include "host/DevDocs.h"
#include "host/FrameMessages.h"
#include "host/MarkCtlData.h"
#include "offline/OfflineDownloadWatch.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ProgressCtrl.h"

class CBaseFrame;
class CBaseMarkMgr;
class CCtlLink;
struct tagCardPar;

class CDlgOffline : public CDialogEx {
public:
    // Poll period of the watch, and the pauses the card is given after its commands.
    static constexpr DWORD kPollMs = 100;
    static constexpr DWORD kSettleMs = 100;
    static constexpr DWORD kAfterDownloadStartMs = 200;
    // The trigger input the card cannot use for offline marking.
    static constexpr int kForbiddenTriggerInput = 7;

    // strDevID: the card the dialog works on (the control bar's current device).
    explicit CDlgOffline(const CString& strDevID, CWnd* pParent = nullptr);
    ~CDlgOffline() override;

    BOOL OnInitDialog() override;
    // OK and the close box: refused with "ID_OFFLINE_DOWNLOADING" while a download runs.
    void OnOK() override;
    void OnCancel() override;
    // Enter and Esc never close the dialog; kMsgOfflineRefreshMode refreshes the mode display.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    const CString& GetDevID() const { return m_strDevID; }
    // True from the start of a download until the dialog has handled its end.
    bool IsDownloading() const { return m_bDownloading.load(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBnClickedButtonSwitchMode();
    void OnBnClickedButtonStartWrite();
    LRESULT OnDownloadProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnDownloadEnd(WPARAM wParam, LPARAM lParam);
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    friend class CDlgOfflineTestApi;

    // The watch thread's body (started with the dialog): follows the card's progress and posts
    // each new reading and the end of the download to the dialog's window.
    static void ThreadOfflineDownload(CDlgOffline* pDlg);
    int WatchDownload() const;

    // The card's mode; a card without a link shows "ID_CARD_LOST_CONNECTION" and counts as
    // online.
    bool IsOfflineMode();
    // The card's link; null after telling the operator that the device or its link is missing.
    CCtlLink* CardLinkOrSayWhy();
    void UpdateModeDisplay();
    void ShowMode(bool bOffline);
    void SwitchToOffline(CCtlLink& link);
    void SwitchToOnline(CCtlLink& link);
    void RestoreOutputPorts(CCtlLink& link);
    void NotifyModeChange(bool bOffline);
    void Download();
    bool BuildDownloadList();
    void BuildTriggerCondition();
    void StartWatch();
    void EndDownload();
    void ShowMessage(const wchar_t* pKey);

    CString m_strDevID;
    CBaseFrame* m_pMainFrame = nullptr;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    tagCardPar* m_pCardPar = nullptr;
    CProgressCtrl m_progress;
    std::vector<tagDevDocs> m_downloadList;
    tagMarkCtlData m_ctlData;
    DWORD m_dwStallLimitMs = 0;

    // The watch thread reads only what is set before it starts; it reaches the dialog only
    // through messages posted to this handle.
    HWND m_hWatchTarget = nullptr;
    std::atomic<bool> m_bDownloading{false};
    COfflineWatchThread m_watch;  // last: joined before the members it reads go away
};

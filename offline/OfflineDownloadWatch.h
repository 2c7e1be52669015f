#pragma once
// What the two offline download windows share while they follow a card's download: the card's
// controller link, the message a reading that ends a download shows, and a watch that gives up
// on a card whose progress stopped moving.
//
// The time without progress after which a download counts as failed is the setting
// "DOWNLOADSTALLTIME" of section "OFFLINE" in "config\DlgPar.cfg", in seconds (default 30).

#include <functional>

#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"

class CBaseMarkMgr;
class CCtlLink;

// What a watch thread posts to its offline window; private to the two windows of this folder.
// The end of the watch. WPARAM: for the offline dialog the reading that ended the download; for
// the progress window 1 when every card got its data and the bar reached 100 (LPARAM: 1 when
// every card got its data).
constexpr UINT kMsgOfflineWatchEnd = WM_USER + 100;
// A new progress reading. WPARAM: the bar's position, 0..100.
constexpr UINT kMsgOfflineWatchProgress = WM_USER + 101;
// A card's download failed (progress window only). WPARAM: the failing reading, below 0, or
// INT_MIN when the card's link went away; LPARAM: the card's index in the download list.
constexpr UINT kMsgOfflineWatchFailure = WM_USER + 102;

// The device's controller link, or null when the service, the device's marker or its link is
// missing. Any thread.
CCtlLink* OfflineCtlLink(CBaseMarkMgr* pMarkMgr, const CString& strDevID);

// The language key of the message for a failed download's reading: -1 "IDS_MSG_OFFLINEDOWNLOAD_
// OVERFLOW", -2 "ID_OFFLINE_DOWNLOAD_ERASE_ERROR", -3 "ID_OFFLINE_DOWNLOAD_WRITE_ERROR", -4
// "IDC_ERROR"; null for every other reading (no message).
const wchar_t* OfflineDownloadFailureKey(int nReading);

// Reports the end of a download into a card to the metrics seam: a reading of 100 (done) or a
// failure code below 0; other readings (the watch was stopped) report nothing. Any thread.
void ReportOfflineDownloadEnd(const CString& strDevID, int nReading);

// The stall limit from the settings, in ms. Values outside 1..86400 seconds give the default.
DWORD OfflineDownloadStallLimitMs();

// Follows the progress readings of one card's download and turns a reading that has not changed
// for the stall limit into a failure.
class COfflineProgressWatch {
public:
    static constexpr int kDefaultStallSeconds = 30;

    // Starts the watch at tick dwNow: a card that never moves stalls dwStallLimitMs later.
    COfflineProgressWatch(DWORD dwStallLimitMs, DWORD dwNow);

    // Takes the reading of one poll at tick dwNow. Returns the reading, or
    // CCtlLink::kProgressOtherError when a reading in 0..99 has stayed the same for the limit.
    int Observe(int nReading, DWORD dwNow);

private:
    DWORD m_dwStallLimitMs;
    DWORD m_dwLastChange;
    int m_nLastReading = 0;
};

// The watch thread of an offline window. The window's thread starts it, asks it to stop when
// the window goes away and joins it with a wait that keeps answering sent messages; the thread
// pauses between polls with Pause, which returns early when it is asked to stop.
class COfflineWatchThread {
public:
    COfflineWatchThread();
    // Stops and joins a thread that still runs.
    ~COfflineWatchThread();
    COfflineWatchThread(const COfflineWatchThread&) = delete;
    COfflineWatchThread& operator=(const COfflineWatchThread&) = delete;

    // Runs body on a new thread; false when one was started and not joined yet.
    bool Start(std::function<void()> body);
    // True from Start until Join.
    bool IsStarted() const { return m_hThread != nullptr; }
    // On the watch thread: waits dwMs; false when the thread was asked to stop.
    bool Pause(DWORD dwMs) const;
    // Asks the thread to stop (it notices in Pause). Any thread.
    void Stop();
    // Waits until the thread has ended, handling sent messages meanwhile. The starting thread.
    void Join();

private:
    HANDLE m_hStop;
    HANDLE m_hThread = nullptr;
};

/*
 * Supplies what the two offline download dialogs share: finding a card's link, judging its
 * progress readings, counting results and running the watch thread. The thread body polls the
 * link, passes each reading through Observe, which turns a stall into an error reading, and waits
 * in Pause between polls. Stop only signals the thread; Join waits for it and frees its handle,
 * which must happen before another Start.
 */
#include "offline/OfflineDownloadWatch.h"

#include <algorithm>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/CtlLink.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"

CCtlLink* OfflineCtlLink(CBaseMarkMgr* pMarkMgr, const CString& strDevID) {
    CBaseMarker* pMarker = pMarkMgr ? pMarkMgr->GetMarkerByDevID(strDevID) : nullptr;
    return pMarker ? pMarker->GetCtlLink() : nullptr;
}

// Readings from 0 to 99 are not counted, so a watch that ended with 0 for lack of a result leaves
// no trace. Negative codes pass unchanged and anything above 100 counts as 100.
void ReportOfflineDownloadEnd(const CString& strDevID, int nReading) {
    if (nReading >= 100 || nReading < 0) {
        platform::Metrics().CountOfflineDownload(WideToUtf8(strDevID.View()),
                                                 std::min(nReading, 100));
    }
}

const wchar_t* OfflineDownloadFailureKey(int nReading) {
    switch (nReading) {
        case CCtlLink::kProgressOverflow:
            return L"IDS_MSG_OFFLINEDOWNLOAD_OVERFLOW";
        case CCtlLink::kProgressEraseError:
            return L"ID_OFFLINE_DOWNLOAD_ERASE_ERROR";
        case CCtlLink::kProgressWriteError:
            return L"ID_OFFLINE_DOWNLOAD_WRITE_ERROR";
        case CCtlLink::kProgressOtherError:
            return L"IDC_ERROR";
        default:
            return nullptr;
    }
}

DWORD OfflineDownloadStallLimitMs() {
    const int nSeconds =
        CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0)
            ->GetInt(L"OFFLINE", L"DOWNLOADSTALLTIME", COfflineProgressWatch::kDefaultStallSeconds);
    // Up to a day; anything else is a typing error rather than a wish to wait for weeks.
    constexpr int kMaxSeconds = 24 * 60 * 60;
    // 1 to 86400 seconds is accepted; 0 or 86401 gives the default. The largest product,
    // 86,400,000 ms, fits a DWORD.
    const int nUsed = nSeconds >= 1 && nSeconds <= kMaxSeconds
                          ? nSeconds
                          : COfflineProgressWatch::kDefaultStallSeconds;
    return static_cast<DWORD>(nUsed) * 1000u;
}

COfflineProgressWatch::COfflineProgressWatch(DWORD dwStallLimitMs, DWORD dwNow)
    : m_dwStallLimitMs(dwStallLimitMs), m_dwLastChange(dwNow) {}

// Only a changed reading restarts the stall clock. With a limit of 60000 ms, a 40 first seen at
// tick 1000 and still 40 at tick 61000 becomes kProgressOtherError.
int COfflineProgressWatch::Observe(int nReading, DWORD dwNow) {
    if (nReading < 0 || nReading >= 100)
        return nReading;
    if (nReading != m_nLastReading) {
        m_nLastReading = nReading;
        m_dwLastChange = dwNow;
        return nReading;
    }
    // Unsigned difference: the tick count wraps.
    if (dwNow - m_dwLastChange >= m_dwStallLimitMs)
        return CCtlLink::kProgressOtherError;
    return nReading;
}

COfflineWatchThread::COfflineWatchThread() : m_hStop(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

// Stop must precede Join, whose wait has no time limit, and the event must outlive the thread that
// waits on it.
COfflineWatchThread::~COfflineWatchThread() {
    Stop();
    Join();
    CloseHandle(m_hStop);
}

bool COfflineWatchThread::Start(std::function<void()> body) {
    if (m_hThread)
        return false;
    // The event is manual-reset, so an earlier Stop would otherwise make the new body's first
    // Pause return false.
    ResetEvent(m_hStop);
    m_hThread = platform::StartThread([body = std::move(body)]() -> DWORD {
        body();
        return 0;
    });
    return true;
}

bool COfflineWatchThread::Pause(DWORD dwMs) const {
    return WaitForSingleObject(m_hStop, dwMs) != WAIT_OBJECT_0;
}

void COfflineWatchThread::Stop() {
    SetEvent(m_hStop);
}

void COfflineWatchThread::Join() {
    if (!m_hThread)
        return;
    platform::WaitPumpingSent(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

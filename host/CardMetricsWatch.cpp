#include "host/CardMetricsWatch.h"

#include <algorithm>

#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"

CCardMetricsWatch::CCardMetricsWatch(CBaseMarkMgr& markMgr, DWORD dwPollMs)
    : m_markMgr(markMgr),
      m_dwPollMs(std::max<DWORD>(dwPollMs, 1)),
      m_hStop(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CCardMetricsWatch::~CCardMetricsWatch() {
    Stop();
    CloseHandle(m_hStop);
}

bool CCardMetricsWatch::Start() {
    if (m_hThread) {
        return false;
    }
    Poll();
    ResetEvent(m_hStop);
    m_hThread = platform::StartThread([this]() -> DWORD {
        while (WaitForSingleObject(m_hStop, m_dwPollMs) == WAIT_TIMEOUT) {
            Poll();
        }
        return 0;
    });
    return true;
}

void CCardMetricsWatch::Stop() {
    if (!m_hThread) {
        return;
    }
    SetEvent(m_hStop);
    platform::WaitPumpingSent(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CCardMetricsWatch::Poll() {
    const std::vector<tagDevPar> devices = m_markMgr.GetAllDevices(0, 0);
    std::vector<tagMarkerState> states;
    m_markMgr.GetMarkState(states);
    for (size_t i = 0; i < devices.size(); ++i) {
        const tagDevPar& device = devices[i];
        const auto found = std::find_if(states.begin(), states.end(), [&](const tagMarkerState& s) {
            return s.m_strDevID == device.m_strDevID;
        });
        PollCard(device, static_cast<int>(i), found != states.end() ? *found : tagMarkerState{});
    }
}

void CCardMetricsWatch::PollCard(const tagDevPar& device, int nDevIdx,
                                 const tagMarkerState& state) {
    platform::IMetrics& metrics = platform::Metrics();
    const std::string card = WideToUtf8(device.m_strDevID.View());
    SSeen& seen = m_seen[card];

    tagDevStatus status;
    m_markMgr.GetDevStatus(nDevIdx, status);
    metrics.SetCardState(card, WideToUtf8(device.m_strAlias.View()), state.m_nState,
                         status.m_bDoorClosed, status.m_bReady);

    // A count below the last one was cleared in between: all of it is new.
    const int nMarks = std::max(m_markMgr.GetMarkCount(device.m_strDevID), 0);
    const int nNew = nMarks >= seen.nMarks ? nMarks - seen.nMarks : nMarks;
    if (nNew > 0) {
        metrics.CountMarks(card, nNew);
    }
    seen.nMarks = nMarks;

    constexpr int kError = StateCode(MarkState::Error);
    if (state.m_nState == kError && seen.nState != kError) {
        metrics.CountCardError(card, state.m_nState);
    }
    seen.nState = state.m_nState;

    const bool bDoorOpenInRun = IsBusyState(state.m_nState) && !status.m_bDoorClosed;
    if (bDoorOpenInRun && !seen.bDoorOpenInRun) {
        metrics.CountDoorOpenedDuringRun(card);
    }
    seen.bDoorOpenInRun = bDoorOpenInRun;
    ReportEndedRun(card, state, seen);
}

// A run has ended when the card is idle and every document it started has its end tick; the
// documents' ticks time it, so a run that began and ended between two polls is timed all the
// same.
void CCardMetricsWatch::ReportEndedRun(const std::string& card, const tagMarkerState& state,
                                       SSeen& seen) {
    if (!state.m_bIdle) {
        return;
    }
    bool bStarted = false;
    uint32_t dwStart = 0;
    uint32_t dwEnd = 0;
    for (const tagDocMarkState& doc : state.m_docStates) {
        if (doc.m_dwStartTick == 0) {
            continue;
        }
        if (doc.m_dwEndTick == 0) {
            return;
        }
        // Ticks wrap: the earliest start and latest end are taken relative to the first start.
        if (!bStarted || static_cast<int32_t>(doc.m_dwStartTick - dwStart) < 0) {
            dwStart = doc.m_dwStartTick;
        }
        if (!bStarted || static_cast<int32_t>(doc.m_dwEndTick - dwEnd) > 0) {
            dwEnd = doc.m_dwEndTick;
        }
        bStarted = true;
    }
    if (!bStarted || (dwStart == seen.dwRunStart && dwEnd == seen.dwRunEnd)) {
        return;
    }
    seen.dwRunStart = dwStart;
    seen.dwRunEnd = dwEnd;
    platform::Metrics().ObserveRun(card, static_cast<double>(dwEnd - dwStart) / 1000.0);
}

/*
 * Polls the marking manager and turns successive snapshots into metrics. Each poll fetches the
 * device lists and run states, and PollCard compares every listed device with what m_seen kept for
 * its card, deriving increments and transitions from the difference. Cards missing from the list
 * are then reported as disconnected. Run durations come from the documents' own ticks, with the
 * poll time as a fallback start for a red light. m_seen has no lock, so two threads must not poll
 * at once.
 */
#include "host/CardMetricsWatch.h"

#include <algorithm>

#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/text/CodePage.h"

// A period of 0 becomes 1 ms, since a zero wait would make the thread loop spin. The stop event is
// manual-reset and stays signalled until Start resets it.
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
    // This first poll finishes before the thread exists, so the two cannot touch m_seen together.
    // The reset after it clears the signal of an earlier Stop, which would end a restarted thread
    // at once.
    Poll();
    ResetEvent(m_hStop);
    m_hThread = platform::StartThread([this]() -> DWORD {
        // The wait is both poll timer and stop signal: a timeout means poll again, and a set event
        // ends the loop without waiting out the period.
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

namespace {

bool IsRedLight(const tagMarkerState& state) {
    return state.m_bHasCtlData && state.m_ctlData.m_nRedLight != 0;
}

}  // namespace

std::string_view CCardMetricsWatch::StateName(int nState, bool bRedLight) {
    switch (static_cast<MarkState>(nState)) {
        case MarkState::Invalid:
            return "idle";
        case MarkState::Waiting:
            return bRedLight ? "red_light" : "waiting";
        case MarkState::Paused:
            return "paused";
        case MarkState::Finished:
            return "finished";
        case MarkState::Cancelled:
            // The status window shows a stopped red light as finished: stopping is how it ends.
            return bRedLight ? "finished" : "cancelled";
        case MarkState::Error:
            return "error";
        case MarkState::Marking:
            // Leaves the switch to share the last return with codes outside the enum.
            break;
    }
    return bRedLight ? "red_light" : "marking";
}

void CCardMetricsWatch::Poll() {
    const std::vector<tagDevPar> devices = m_markMgr.GetAllDevices(0, 0);
    const std::vector<tagDevPar> connected = m_markMgr.GetAllDevices(1, 0);
    std::vector<tagMarkerState> states;
    m_markMgr.GetMarkState(states);
    // Flags are cleared first and set again by PollCard, so those still false afterwards belong to
    // cards that dropped off the list.
    for (auto& [card, seen] : m_seen) {
        seen.bListed = false;
    }
    for (size_t i = 0; i < devices.size(); ++i) {
        const tagDevPar& device = devices[i];
        const auto found = std::find_if(states.begin(), states.end(), [&](const tagMarkerState& s) {
            return s.m_strDevID == device.m_strDevID;
        });
        const bool bConnected =
            std::any_of(connected.begin(), connected.end(),
                        [&](const tagDevPar& d) { return d.m_strDevID == device.m_strDevID; });
        // The index is the position in the full list, not the connected one, because PollCard
        // hands it to GetDevStatus. A device without a state entry gets a default state.
        PollCard(device, static_cast<int>(i), found != states.end() ? *found : tagMarkerState{},
                 bConnected);
    }
    ReportUnlisted();
}

// A card the device service no longer lists keeps what it showed last, without its link, so
// the plant sees it gone rather than its figures frozen.
void CCardMetricsWatch::ReportUnlisted() {
    for (auto& [card, seen] : m_seen) {
        if (!seen.bListed) {
            platform::Metrics().SetCardState(card, {.alias = seen.strAlias,
                                                    .state = seen.state,
                                                    .doorClosed = seen.bDoorClosed,
                                                    .ready = seen.bReady,
                                                    .connected = false});
        }
    }
}

void CCardMetricsWatch::PollCard(const tagDevPar& device, int nDevIdx, const tagMarkerState& state,
                                 bool bConnected) {
    platform::IMetrics& metrics = platform::Metrics();
    const std::string card = WideToUtf8(device.m_strDevID.View());
    // Creates the entry at first sight with a count of 0, so the first poll reports the card's
    // whole count.
    SSeen& seen = m_seen[card];
    seen.bListed = true;
    seen.strAlias = WideToUtf8(device.m_strAlias.View());
    seen.state = StateName(state.m_nState, IsRedLight(state));

    tagDevStatus status;
    m_markMgr.GetDevStatus(nDevIdx, status);
    seen.bDoorClosed = status.m_bDoorClosed;
    seen.bReady = status.m_bReady;
    metrics.SetCardState(card, {.alias = seen.strAlias,
                                .state = seen.state,
                                .doorClosed = seen.bDoorClosed,
                                .ready = seen.bReady,
                                .connected = bConnected});

    // A count below the last one was cleared in between: all of it is new.
    const int nMarks = std::max(m_markMgr.GetMarkCount(device.m_strDevID), 0);
    // Going from 40 to 45 adds 5; going from 40 to 3 adds 3.
    const int nNew = nMarks >= seen.nMarks ? nMarks - seen.nMarks : nMarks;
    if (nNew > 0) {
        metrics.CountMarks(card, nNew);
    }
    seen.nMarks = nMarks;

    constexpr int kError = StateCode(MarkState::Error);
    // Counts the transition, so a card that stays in error over many polls adds one.
    if (state.m_nState == kError && seen.nState != kError) {
        metrics.CountCardError(card, state.m_nState);
    }
    seen.nState = state.m_nState;

    const bool bDoorOpenInRun = IsBusyState(state.m_nState) && !status.m_bDoorClosed;
    if (bDoorOpenInRun && !seen.bDoorOpenInRun) {
        metrics.CountDoorOpenedDuringRun(card);
    }
    seen.bDoorOpenInRun = bDoorOpenInRun;
    // Keeps the first tick of the trace; a tick of 0 is stored as 1 because 0 means none.
    if (!state.m_bIdle && IsRedLight(state) && seen.dwRedLightSeen == 0) {
        seen.dwRedLightSeen = std::max<uint32_t>(static_cast<uint32_t>(GetTickCount()), 1);
    }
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
        // A started document without an end tick postpones the whole report to a later poll.
        if (doc.m_dwEndTick == 0) {
            return;
        }
        // Ticks wrap: the earliest start and latest end are taken relative to the first start.
        if (!bStarted || static_cast<int32_t>(doc.m_dwStartTick - dwStart) < 0) {
            dwStart = doc.m_dwStartTick;
        }
        // With dwEnd at 0xFFFFFFF0 and an end tick of 0x10, the signed difference is +32, so the
        // wrapped tick counts as later.
        if (!bStarted || static_cast<int32_t>(doc.m_dwEndTick - dwEnd) > 0) {
            dwEnd = doc.m_dwEndTick;
        }
        bStarted = true;
    }
    // An idle card may show the same ticks poll after poll; a matching pair was already reported.
    if (!bStarted || (dwStart == seen.dwRunStart && dwEnd == seen.dwRunEnd)) {
        return;
    }
    seen.dwRunStart = dwStart;
    seen.dwRunEnd = dwEnd;
    const bool bRedLight = IsRedLight(state);
    uint32_t dwFrom = dwStart;
    // Takes the earlier start: first seen at 5000 with a document start of 5400 and an end of 9000
    // gives 4.0 s, not 3.6.
    if (bRedLight && seen.dwRedLightSeen != 0 &&
        static_cast<int32_t>(seen.dwRedLightSeen - dwStart) < 0) {
        dwFrom = seen.dwRedLightSeen;
    }
    // Cleared so that the next red light records its own first tick.
    seen.dwRedLightSeen = 0;
    const double seconds = static_cast<double>(dwEnd - dwFrom) / 1000.0;
    if (bRedLight) {
        platform::Metrics().ObserveRedLight(card, seconds);
    } else {
        platform::Metrics().ObserveRun(card, seconds);
    }
}

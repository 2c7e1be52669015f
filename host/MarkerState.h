#pragma once
// A device's marking state and the state of each document it marks.

#include <cstdint>
#include <vector>

#include "host/MarkCtlData.h"
#include "platform/text/CString.h"

// State codes of devices and documents; the records carry them as int because a host may
// report other values (the library shows those as "marking").
enum class MarkState : int {
    Invalid = 0,
    Waiting = 1,
    Marking = 2,
    Paused = 3,
    Finished = 4,
    Cancelled = 5,
    Error = 10,
};

// The code a record carries for a state.
constexpr int StateCode(MarkState state) {
    return static_cast<int>(state);
}
// A device or document still at work: waiting, marking or paused.
constexpr bool IsBusyState(int nState) {
    return nState == StateCode(MarkState::Waiting) || nState == StateCode(MarkState::Marking) ||
           nState == StateCode(MarkState::Paused);
}
// A device or document whose run has ended: finished, cancelled or failed.
constexpr bool IsEndedState(int nState) {
    return nState == StateCode(MarkState::Finished) || nState == StateCode(MarkState::Cancelled) ||
           nState == StateCode(MarkState::Error);
}

struct tagDocMarkState {
    CString m_strPath;
    CString m_strDevID;
    int m_nState = StateCode(MarkState::Invalid);
    uint32_t m_dwStartTick = 0;  // tick of the first mark's start; 0 = not started
    uint32_t m_dwEndTick = 0;    // tick of the end; 0 = not ended
    int m_nMarkCount = 0;        // times marked in this run
};

struct tagMarkerState {
    CString m_strDevID;
    int m_nState = StateCode(MarkState::Invalid);
    CString m_strText;                         // detail shown after the marking caption
    std::vector<tagDocMarkState> m_docStates;  // documents of the current or last run
    bool m_bIdle = true;                       // false while the device marks
    uint8_t m_byAccept = 1;                    // 1: the marker takes new work, 0: it does not
    bool m_bHasCtlData = false;                // m_ctlData holds the current or last run's data
    tagMarkCtlData m_ctlData;
};

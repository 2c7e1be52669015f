#pragma once
// Follows the cards of a device service and reports them to the metrics seam
// (platform/runtime/Metrics.h): every poll their alias, state as the operator reads it, door,
// ready and link flags; the marks each completed since the poll before; the duration of each
// marking or red-light run that ended; each entry into the error state; each opening of its door
// during a run. The polls run on a thread of their own, so the figures keep coming whatever the
// windows do, and cost the UI thread nothing.

#include <map>
#include <string>
#include <string_view>

#include "host/BaseMarkMgr.h"
#include "platform/runtime/Messages.h"

class CCardMetricsWatch {
public:
    static constexpr DWORD kDefaultPollMs = 250;

    explicit CCardMetricsWatch(CBaseMarkMgr& markMgr, DWORD dwPollMs = kDefaultPollMs);
    // Stops and joins the thread.
    ~CCardMetricsWatch();
    CCardMetricsWatch(const CCardMetricsWatch&) = delete;
    CCardMetricsWatch& operator=(const CCardMetricsWatch&) = delete;

    // Polls once (the marks the cards counted before it are reported as well), then every poll
    // period on the watch thread. False when it was started already.
    bool Start();
    // Ends the polls and joins the thread; safe to call more than once.
    void Stop();

    // One poll, on the calling thread: what the watch thread does each period. Not to be called
    // while the thread runs.
    void Poll();

    // The name in platform::kCardStates of a state code, as the windows show it: a red-light run
    // reads "red_light" while it traces and "finished" once stopped, whichever code the host
    // ends it with; a code without a name reads "marking".
    static std::string_view StateName(int nState, bool bRedLight);

private:
    // What the poll before saw of one card.
    struct SSeen {
        std::string strAlias;
        std::string_view state = "idle";
        bool bDoorClosed = true;
        bool bReady = true;
        bool bListed = false;  // by the poll before
        int nMarks = 0;
        int nState = -1;
        bool bDoorOpenInRun = false;
        // The start and end ticks of the last run reported, so that a run is timed once.
        uint32_t dwRunStart = 0;
        uint32_t dwRunEnd = 0;
        // The tick of the first poll that saw the current red light trace; 0: none. A host
        // may give a red light's documents no start tick: its run is timed from this poll.
        uint32_t dwRedLightSeen = 0;
    };

    void PollCard(const tagDevPar& device, int nDevIdx, const tagMarkerState& state,
                  bool bConnected);
    void ReportUnlisted();
    void ReportEndedRun(const std::string& card, const tagMarkerState& state, SSeen& seen);

    CBaseMarkMgr& m_markMgr;
    const DWORD m_dwPollMs;
    std::map<std::string, SSeen> m_seen;  // by card identifier
    HANDLE m_hStop;
    HANDLE m_hThread = nullptr;
};

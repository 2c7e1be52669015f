#pragma once
// CRunReport: what the library tells the host's run recorder (CBaseFrame::GetRunRecorder) of
// a marking run it hands to the device service. The run is noted at the hand-over, with each
// card's variable texts as its shapes were prepared (before the run's end advances them), and
// reported once per card when that card's run has ended. Red-light runs are not parts and are
// never noted. Used by one thread at a time: the one that hands the run over.

#include <cstdint>
#include <vector>

#include "host/DevDocs.h"
#include "host/MarkCtlData.h"
#include "host/RunRecorder.h"
#include "platform/text/CString.h"

class CBaseFrame;
class CBaseMarkMgr;

// Where a run came from: the origin, and for a multi-file item the plan and, per device
// entry of the run, the item's index (-1: none).
struct tagRunSource {
    RunOrigin origin = RunOrigin::ControlBar;
    CString strPlan;
    std::vector<int> planItems;
};

class CRunReport {
public:
    // The run of devDocs was handed over with ctlData: notes every device entry with shapes to
    // mark and reports its start. countsBefore: the devices' mark counts before the hand-over,
    // one per entry (empty: read now). Nothing without a frame or a recorder, or for a red
    // light. A device still noted from an earlier run is reported first.
    void Started(CBaseFrame* pFrame, CBaseMarkMgr& markMgr, const std::vector<tagDevDocs>& devDocs,
                 const tagMarkCtlData& ctlData, const tagRunSource& source,
                 const std::vector<int>& countsBefore = {});
    // Reports each noted card whose run has ended and forgets it; with bAll every noted card,
    // a card still at work counting as stopped (its run was left). Call before the shapes
    // settle.
    void Ended(bool bAll = true);
    bool IsPending() const { return !m_runs.empty(); }

private:
    struct tagNoted {
        tagMarkRunEnd end;
        int nCountBefore = 0;
        std::uint64_t qwStartTick = 0;
    };
    void Report(tagNoted& noted, int nState);

    CRunRecorder* m_pRecorder = nullptr;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    std::vector<tagNoted> m_runs;
};

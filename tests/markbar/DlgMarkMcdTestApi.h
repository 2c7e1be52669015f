#pragma once
// What the control bar's tests read of its private state.

#include "markbar/DlgMarkMcd.h"

class CDlgMarkMcdTestApi {
public:
    explicit CDlgMarkMcdTestApi(CDlgMarkMcd& bar) : m_bar(bar) {}

    // True while the automatic red-light thread runs.
    bool AutoRedLightThreadRunning() { return m_bar.m_autoRed.IsRunning(); }
    // Runs the automatic red-light thread's body on the calling thread, as a thread started
    // with the run flag clear runs it (it ends at once).
    void RunAutoRedLightLoop() { m_bar.m_autoRed.Loop(); }
    // True when the automatic red-light thread has answered the last pause a run asked for.
    bool AutoRedLightPauseAnswered() const { return m_bar.m_autoRed.PauseAnswered(); }
    // The control data the last run was handed over with.
    const tagMarkCtlData& CtlData() const { return m_bar.m_ctlData; }

private:
    CDlgMarkMcd& m_bar;
};

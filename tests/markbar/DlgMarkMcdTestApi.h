#pragma once
// What the control bar's tests read of its private state.

#include "markbar/DlgMarkMcd.h"

class CDlgMarkMcdTestApi {
public:
    explicit CDlgMarkMcdTestApi(CDlgMarkMcd& bar) : m_bar(bar) {}

    // True while the automatic red-light thread runs.
    bool AutoRedLightThreadRunning() { return m_bar.AutoRedLightThreadRunning(); }
    // The control data the last run was handed over with.
    const tagMarkCtlData& CtlData() const { return m_bar.m_ctlData; }

private:
    CDlgMarkMcd& m_bar;
};

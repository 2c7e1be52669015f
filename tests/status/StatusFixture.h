#pragma once
// What the status window tests share: a simulated station, a scripted operator, a stall report
// and a control bar stand-in whose poll answers from a script.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/DlgRTSBase.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/windows/Input.h"
#include "sim/device/SimMarkMgr.h"
#include "tests/support/SimTestStation.h"

namespace status_test {

// The owner of a status window, as the control bar is: its poll answers from `m_poll`
// (called with the poll's number, from 0), false when there is none.
class CScriptedOwner : public CDlgRTSBase {
public:
    CScriptedOwner() : CDlgRTSBase(0, nullptr) {}
    bool UpdateStatus() override {
        const int nPoll = m_nPolls++;
        return m_poll ? m_poll(nPoll) : false;
    }
    std::function<bool(int)> m_poll;
    int m_nPolls = 0;
};

class StatusWindowTest : public ::testing::Test {
protected:
    StatusWindowTest() {
        m_operator.SetKeyLookup([this](const std::wstring& key) {
            return std::wstring(m_station->GetLang().GetString(key.c_str()));
        });
    }

    CSimMarkMgr& MarkMgr() { return m_station->GetMarkMgr(); }
    sim::CSimFrame& Frame() { return m_station->GetFrame(); }

    // Puts every card in a red-light run, which lasts until it is stopped.
    void StartEveryCard() {
        for (int i = 0; i < MarkMgr().GetCardCount(); ++i) {
            const CString id = MarkMgr().GetCardAt(i)->GetDevID();
            tagPathData path;
            path.m_points = {{0, 0}, {10, 0}, {10, 10}};
            tagMarkCtlData ctl;
            ASSERT_TRUE(MarkMgr().MarkPaths(id, {path}, &ctl, MarkMgr().GetCardParByDocName(L"")));
        }
    }

    std::vector<int> CardStates() {
        std::vector<int> states;
        for (int i = 0; i < MarkMgr().GetCardCount(); ++i)
            states.push_back(MarkMgr().GetCardAt(i)->GetState().m_nState);
        return states;
    }

    // Waits until every card is in `state`; true when that happened within the bound.
    bool WaitForEveryCard(int state) {
        return markui::WaitFor(
            [&] {
                for (int s : CardStates())
                    if (s != state)
                        return false;
                return true;
            },
            5000);
    }

    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

}  // namespace status_test

#pragma once
// The control bar on a simulated station, driven through the input door: the bar and the pen
// panel are docked in the station's frame as the host docks them, a scripted operator answers
// message boxes by language key, operator steps can be scripted for the modal windows a run
// opens, and a stalled modal loop fails the test instead of hanging. MarkBarClockTest runs
// the same station on the manual clock (time moves only when every thread waits), with run
// times at full scale, for the tests of time rules.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "markbar/DlgMarkMcd.h"
#include "pens/DlgMarkMgr.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMcd.h"
#include "res/DlgMarkMgr.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDoc.h"
#include "sim/frame/SimFrame.h"
#include "status/DlgMarkStatus.h"
#include "tests/markbar/DlgMarkMcdTestApi.h"
#include "tests/status/DlgMarkStatusTestApi.h"
#include "tests/support/SimTestStation.h"

namespace markbar_test {

inline const markui::WindowRef kStatus = markui::WindowRef::Class("CDlgMarkStatus");

// The bar as the host docks it, with a hook that sees every poll of a run after the bar
// handled it (the status window calls UpdateStatus every 30 ms).
class CObservedBar : public CDlgMarkMcd {
public:
    using CDlgMarkMcd::CDlgMarkMcd;
    bool UpdateStatus() override {
        const bool bOver = CDlgMarkMcd::UpdateStatus();
        if (m_onPoll)
            m_onPoll(bOver);
        return bOver;
    }
    std::function<void(bool bOver)> m_onPoll;
};

// Operator steps for the modal windows a command opens: while a loop of the user-interface
// thread waits, the next step's condition is checked and, once it holds, its action runs.
class CIdleScript {
public:
    CIdleScript() {
        m_token = platform::AddIdleHook([this] {
            if (m_next >= m_steps.size() || !m_steps[m_next].ready())
                return false;
            Step& step = m_steps[m_next++];
            step.act();
            return true;
        });
    }
    ~CIdleScript() {
        platform::RemoveIdleHook(m_token);
        EXPECT_EQ(m_next, m_steps.size()) << "script step never reached: " << Pending();
    }
    CIdleScript(const CIdleScript&) = delete;
    CIdleScript& operator=(const CIdleScript&) = delete;

    CIdleScript& When(std::string what, std::function<bool()> ready, std::function<void()> act) {
        m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    size_t Done() const { return m_next; }
    std::string Pending() const { return m_next < m_steps.size() ? m_steps[m_next].what : ""; }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_token = 0;
};

// Installs the manual clock (with auto-advance) before the station starts its threads.
struct ClockChoice {
    explicit ClockChoice(bool bManual) {
        if (bManual)
            m_clock.emplace(0, true);
    }
    std::optional<platform::ScopedManualClock> m_clock;
};

class MarkBarTest : public ::testing::Test, protected ClockChoice {
public:
    static sim::SimStationConfig Config(double dTimeScale) {
        sim::SimStationConfig config = sim::CSimTestStation::FastConfig();
        config.m_dTimeScale = dTimeScale;
        return config;
    }

protected:
    explicit MarkBarTest(sim::SimStationConfig config = Config(0.01), bool bManualClock = false)
        : ClockChoice(bManualClock), m_station(std::move(config)) {
        m_operator.SetKeyLookup(
            [](const std::wstring& key) { return CLang::Instance()->GetString(key).StdString(); });
        CDlgMarkStatusTestApi::ResetPlacementMemory();
    }
    ~MarkBarTest() override { Close(); }

    // Docks the pen panel and the bar in the frame, as the station does.
    void Open() {
        ASSERT_TRUE(m_station.Started());
        m_panel = std::make_unique<CDlgMarkMgr>(&Frame());
        ASSERT_TRUE(m_panel->Create(IDD_DLG_MARK_MGR, &Frame()));
        Frame().SetMarkMgrPanel(m_panel.get());
        m_bar = std::make_unique<CObservedBar>(&Frame());
        ASSERT_TRUE(m_bar->Create(IDD_DLG_MARK_MCD, &Frame()));
        Frame().SetMarkControlBar(m_bar.get());
        Pump();
        // The automatic red-light thread the bar starts with ends at once while its check box
        // is off (stopping the card it would have traced): a test starts after that.
        EXPECT_TRUE(markui::WaitFor([this] { return !BarApi().AutoRedLightThreadRunning(); }));
    }
    // Closes the bar as the host does (it saves its settings), then destroys it.
    void Close() {
        if (m_bar) {
            Frame().SetMarkControlBar(nullptr);
            m_bar->DestroyWindow();
            m_bar.reset();
        }
        if (m_panel) {
            Frame().SetMarkMgrPanel(nullptr);
            m_panel->DestroyWindow();
            m_panel.reset();
        }
        markui::PumpMessages();
    }

    // Handles everything queued so far, the input door's tasks included.
    static void Pump() {
        auto done = std::make_shared<bool>(false);
        platform::PostThreadTask(GetCurrentThreadId(), [done] { *done = true; });
        EXPECT_TRUE(markui::WaitFor([done] { return *done; }, 60000)) << "the queue did not drain";
    }
    // Operator input, handled to its end (a click that runs a mark returns after the run).
    static void Deliver(const markui::InputResult& input) {
        Pump();
        EXPECT_TRUE(input->Delivered()) << input->Reason();
    }
    void Click(int id) { Deliver(markui::input::Click(Bar(), id)); }
    void Check(int id, int state) { Deliver(markui::input::SetCheck(Bar(), id, state)); }
    void Type(int id, const CString& text) { Deliver(markui::input::EnterText(Bar(), id, text)); }
    void Mark() { Click(IDC_BUTTON_MARK); }

    markui::WindowRef Bar() const { return markui::WindowRef::Of(*m_bar); }
    CObservedBar& BarWindow() { return *m_bar; }
    CDlgMarkMcdTestApi BarApi() { return CDlgMarkMcdTestApi(*m_bar); }
    CString ItemText(int id) const {
        CString text;
        m_bar->GetDlgItemText(id, text);
        return text;
    }
    bool StatusOpen() const { return markui::ResolveWindow(kStatus) != nullptr; }

    CSimMarkMgr& MarkMgr() { return m_station->GetMarkMgr(); }
    sim::CSimFrame& Frame() { return m_station->GetFrame(); }
    CSimCard& Card(const wchar_t* id = L"SIM-CARD-1") { return *MarkMgr().GetCard(id); }
    sim::CSimDoc& Doc() { return *Frame().GetActiveSimDoc(); }
    tagSysPar& SysPar() { return Frame().GetSysPar(); }
    tagCardPar& ActiveCardPar() { return *Frame().GetActiveDocCardPar(); }
    CIniFile& MainStore() { return *CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0); }
    CIniFile& DialogStore() { return *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0); }
    static CString Text(const wchar_t* key) { return CLang::Instance()->GetString(key); }

    // The questions asked so far, one line each.
    std::wstring Questions() const { return m_operator.TranscriptText(); }

    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
    std::unique_ptr<CDlgMarkMgr> m_panel;
    std::unique_ptr<CObservedBar> m_bar;
};

// The same station on the manual clock, with run times at full scale.
class MarkBarClockTest : public MarkBarTest {
protected:
    MarkBarClockTest() : MarkBarTest(Config(1.0), true) {}
};

}  // namespace markbar_test

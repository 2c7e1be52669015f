#pragma once
// What the offline window tests share: a simulated station on the manual clock (started just
// below the tick wrap, cards at full time so a download takes 2 s of virtual time), a scripted
// operator that knows the station's texts, a stall report, a probe that lets a test look at the
// windows when a question comes, and steps the operator takes while a dialog runs.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/BaseDoc.h"
#include "host/BaseMarker.h"
#include "host/CtlLink.h"
#include "host/ParaMgr.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/windows/Input.h"
#include "platform/windows/ProgressCtrl.h"
#include "sim/device/SimMarkMgr.h"
#include "tests/support/SimTestStation.h"

namespace offline_test {

constexpr const wchar_t* kCard1 = L"SIM-CARD-1";
constexpr const wchar_t* kCard2 = L"SIM-CARD-2";

// Looks at the windows when a question comes, then lets the scripted operator answer it.
class CAskProbe : public platform::IOperator {
public:
    explicit CAskProbe(platform::IOperator& next) : m_next(next) {
        m_previous = platform::SetOperator(this);
    }
    ~CAskProbe() override { platform::SetOperator(m_previous); }
    int AskMessageBox(const platform::MessageBoxQuestion& question) override {
        if (m_onAsk)
            m_onAsk(question);
        return m_next.AskMessageBox(question);
    }
    std::optional<std::wstring> AskFileDialog(const platform::FileDialogQuestion& q) override {
        return m_next.AskFileDialog(q);
    }

    std::function<void(const platform::MessageBoxQuestion&)> m_onAsk;

private:
    platform::IOperator& m_next;
    platform::IOperator* m_previous = nullptr;
};

// Steps the operator takes while a dialog runs on the test's thread: in the loop's idle time,
// the first step waits until its condition holds, then acts, then the next one waits. A step
// whose condition never comes leaves the loop stalled, which fails the test with a snapshot.
class CIdleSteps {
public:
    CIdleSteps() : m_thread(GetCurrentThreadId()) {
        m_token = platform::AddIdleHook([this] { return TakeStep(); });
    }
    ~CIdleSteps() {
        platform::RemoveIdleHook(m_token);
        for (const Step& step : m_steps)
            ADD_FAILURE() << "step never taken: " << step.what;
    }
    CIdleSteps(const CIdleSteps&) = delete;
    CIdleSteps& operator=(const CIdleSteps&) = delete;

    void When(std::string what, std::function<bool()> condition, std::function<void()> action) {
        m_steps.push_back(Step{std::move(what), std::move(condition), std::move(action)});
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> condition;
        std::function<void()> action;
    };

    bool TakeStep() {
        if (GetCurrentThreadId() != m_thread || m_steps.empty() || !m_steps.front().condition())
            return false;
        const std::function<void()> action = std::move(m_steps.front().action);
        m_steps.pop_front();
        action();
        return true;
    }

    const DWORD m_thread;
    int m_token = 0;
    std::deque<Step> m_steps;
};

inline bool IsEnabled(CWnd& dlg, int id) {
    CWnd* pItem = dlg.GetSafeHwnd() ? dlg.GetDlgItem(id) : nullptr;
    return pItem && pItem->IsWindowEnabled();
}

inline std::wstring TextOf(CWnd& dlg, int id) {
    CString text;
    if (CWnd* pItem = dlg.GetSafeHwnd() ? dlg.GetDlgItem(id) : nullptr)
        pItem->GetWindowText(text);
    return text.StdString();
}

inline std::wstring CaptionOf(CWnd& dlg) {
    CString text;
    dlg.GetWindowText(text);
    return text.StdString();
}

// The progress bar's position, -1 when the window has none.
inline int BarOf(CWnd& dlg, int id) {
    auto* pBar = dlg.GetSafeHwnd() ? dynamic_cast<CProgressCtrl*>(dlg.GetDlgItem(id)) : nullptr;
    return pBar ? pBar->GetPos() : -1;
}

class OfflineTest : public ::testing::Test {
public:
    static sim::SimStationConfig FullTime() {
        sim::SimStationConfig config;
        config.m_dTimeScale = 1.0;
        return config;
    }

    OfflineTest() {
        m_operator.SetKeyLookup([this](const std::wstring& key) { return Text(key.c_str()); });
    }

    CSimMarkMgr& MarkMgr() { return m_station->GetMarkMgr(); }
    sim::CSimFrame& Frame() { return m_station->GetFrame(); }
    CSimCard& Card(const wchar_t* pDevID) { return *MarkMgr().GetCard(pDevID); }
    CCtlLink& Link(const wchar_t* pDevID) { return Card(pDevID); }
    std::wstring Text(const wchar_t* pKey) {
        return m_station->GetLang().GetString(pKey).StdString();
    }
    tagCardPar& CardPar(const wchar_t* pDevID) {
        return Frame()
            .GetParaMgr()
            ->GetCardParList()[static_cast<size_t>(MarkMgr().GetCardParIdxByDev(pDevID))];
    }
    // The texts of every message box asked so far.
    std::vector<std::wstring> Asked() const {
        std::vector<std::wstring> texts;
        for (const auto& entry : m_operator.Transcript())
            texts.push_back(entry.text);
        return texts;
    }
    std::vector<std::wstring> Texts(std::initializer_list<const wchar_t*> keys) {
        std::vector<std::wstring> texts;
        for (const wchar_t* pKey : keys)
            texts.push_back(Text(pKey));
        return texts;
    }
    // The download's next failure on the card: code and percent (CSimCard::kDownloadStalls to
    // stall there).
    void FailNextDownload(const wchar_t* pDevID, int nCode, int nAtPercent) {
        Card(pDevID).SetFault(SimCardOp::Download, 1, false);
        Card(pDevID).SetDownloadFailure(nCode, nAtPercent);
    }

protected:
    // Clock first: the station's threads start on it. Near the wrap, so downloads cross it.
    platform::ScopedManualClock m_clock{0xFFFFF000ull};
    sim::CSimTestStation m_station{FullTime()};
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    CAskProbe m_probe{m_operator};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

}  // namespace offline_test

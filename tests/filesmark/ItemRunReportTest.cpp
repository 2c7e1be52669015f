// A multi-file item's run reaches the host's recorder with its plan and item, once per card,
// when the card's run ends.

#include <gtest/gtest.h>

#include <mutex>

#include "core/IniFile.h"
#include "filesmark/DlgFilesMark.h"
#include "filesmark/PlanSettings.h"
#include "host/BaseMarkMgr.h"
#include "host/RunRecorder.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Input.h"
#include "sim/device/SimMarkMgr.h"
#include "tests/filesmark/DlgFilesMarkTestApi.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/SimTestStation.h"

namespace input = markui::input;

namespace {

const markui::WindowRef kDialog = markui::WindowRef::Class("CDlgFilesMark");
constexpr const wchar_t* kSection = L"MUTIL_FILE_MARK";
// Bit n is the level of input n. 0b011 has inputs 0 and 1 high and input 2 low, while 0b100 turns
// all three round.
constexpr uint16_t kIdle = 0b011;   // start input 0 high
constexpr uint16_t kItem1 = 0b100;  // start low, input 1 low, input 2 high: the sample's item 1

// Keeps the ended runs for the test to look at. The mutex lets the list be read while a run end is
// being added, whichever thread reports it.
class CHeardRuns : public CRunRecorder {
public:
    void OnRunStarted(const tagMarkRun&) override {}
    void OnRunEnded(const tagMarkRunEnd& end) override {
        std::lock_guard lock(m_mutex);
        m_ends.push_back(end);
    }
    // Returns a copy made under the lock, so the caller never holds a reference into a list that
    // may still grow.
    std::vector<tagMarkRunEnd> Ends() {
        std::lock_guard lock(m_mutex);
        return m_ends;
    }

private:
    std::mutex m_mutex;
    std::vector<tagMarkRunEnd> m_ends;
};

}  // namespace

TEST(ItemRunReportTest, AnItemsRunIsReportedWithItsPlanAndItemWhenTheCardEndsIt) {
    sim::CSimTestStation station;
    platform::ScriptedOperator op{platform::GTestFailure()};
    markui::ScopedStallReport stall{platform::GTestFailure()};
    SetTriggerSettings(1, 50);
    CIniFile& settings = *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0);
    settings.SetInt(kSection, L"EXITSAVE", 0);
    CHeardRuns heard;
    station->GetFrame().SetRunRecorder(&heard);
    CSimCard& card = *station->GetMarkMgr().GetCard(L"SIM-CARD-1");
    card.SetInputs(kIdle);

    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    // Peeking makes sure that this thread has a message queue before a task is posted to it.
    // PM_NOREMOVE leaves waiting messages in place.
    MSG none;
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
    // Posted before DoModal blocks this thread, so the script runs inside the dialog's modal loop.
    // Its captures by reference stay valid, as DoModal is called in the same scope.
    platform::PostThreadTask(GetCurrentThreadId(), [&] {
        markui::InputResult start = input::Key(kDialog, VK_F2);
        markui::PumpMessages();
        ASSERT_TRUE(api.IsRunning());
        card.SetInputs(kItem1);
        ASSERT_TRUE(markui::WaitFor([&] { return card.GetMarkCount() == 1; }));
        // The mark count and the report are waited for separately, because the card may have
        // counted the part before the recorder hears of the run's end.
        EXPECT_TRUE(markui::WaitFor([&] { return heard.Ends().size() == 1; }))
            << "reported while the engine runs, once the card finished";
        card.SetInputs(kIdle);
        markui::InputResult stop = input::Key(kDialog, VK_ESCAPE);
        markui::PumpMessages();
        input::Key(kDialog, VK_F5);
    });
    dialog.SetParam(station->GetFrame().GetParaMgr());
    dialog.DoModal();
    // The frame holds a plain pointer to the recorder, and the recorder is destroyed before the
    // station, so it is taken out first.
    station->GetFrame().SetRunRecorder(nullptr);

    // Read afresh after the dialog has closed: a second report made while stopping or leaving
    // would show here as a count of 2.
    const std::vector<tagMarkRunEnd> ends = heard.Ends();
    ASSERT_EQ(ends.size(), 1u);
    const tagMarkRunEnd& end = ends[0];
    EXPECT_EQ(end.run.origin, RunOrigin::MultiFileItem);
    EXPECT_EQ(end.run.strPlan, settings.GetString(kSection, L"PLANFILENAME", L""));
    EXPECT_EQ(end.run.nPlanItem, 1);
    EXPECT_EQ(end.run.strCardId, L"SIM-CARD-1");
    // The name "serial.orzx" has 11 characters, so only the end of the path is compared, without
    // regard to case.
    EXPECT_TRUE(end.run.strDocPath.Right(11).CompareNoCase(L"serial.orzx") == 0)
        << end.run.strDocPath.StdString().size();
    EXPECT_EQ(end.nParts, 1);
    EXPECT_EQ(end.result, RunResult::Finished);
    EXPECT_FALSE(end.texts.empty()) << "the serial document's text";
}

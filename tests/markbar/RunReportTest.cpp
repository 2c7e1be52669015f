// What the control bar tells the host's run recorder: one report per card at each run's end,
// with the texts as marked, the parts and the result; none for a red light.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "host/RunRecorder.h"
#include "markbar/DlgMarkMcd.h"
#include "res/DlgMarkMulStatus.h"
#include "sim/documents/SimTextShape.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::kStatus;
using markbar_test::MarkBarClockTest;
using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

constexpr wchar_t kCard1[] = L"SIM-CARD-1";
constexpr wchar_t kCard2[] = L"SIM-CARD-2";

// A host's recorder that keeps what it hears.
class CHeardRuns : public CRunRecorder {
public:
    // Every access to the two lists, here and in the getters, takes the mutex, so a report that
    // arrives on another thread cannot tear a list that a test is reading.
    void OnRunStarted(const tagMarkRun& run) override {
        std::lock_guard lock(m_mutex);
        m_starts.push_back(run);
    }
    void OnRunEnded(const tagMarkRunEnd& end) override {
        std::lock_guard lock(m_mutex);
        m_ends.push_back(end);
    }
    // Returns a copy made under the lock, so a test can walk the result after the lock is gone and
    // later reports do not change it.
    std::vector<tagMarkRun> Starts() {
        std::lock_guard lock(m_mutex);
        return m_starts;
    }
    std::vector<tagMarkRunEnd> Ends() {
        std::lock_guard lock(m_mutex);
        return m_ends;
    }

private:
    std::mutex m_mutex;
    std::vector<tagMarkRun> m_starts;
    std::vector<tagMarkRunEnd> m_ends;
};

// Gives the current text of the first text shape in the document's list, or an empty string when
// there is none. The text is returned by value, so it keeps the state before a run even when that
// run changes the shape.
std::wstring SerialText(sim::CSimDoc& doc) {
    for (CBaseShape* pShape : doc.GetShapeList())
        if (auto* pText = dynamic_cast<sim::CSimTextShape*>(pShape))
            return pText->GetText();
    return L"";
}

// Adds the recorder to either fixture, so the same hook serves the scaled clock and the manual
// one. Base is a template parameter, so its members are found only through this->.
template <class Base>
class Reported : public Base {
protected:
    void SetUp() override { this->Frame().SetRunRecorder(&m_heard); }
    // The bar closes while the recorder is still set, so whatever it reports on closing reaches a
    // live object. The pointer must then be cleared here: m_heard belongs to the derived class and
    // is destroyed before the station in Base.
    void TearDown() override {
        this->Close();
        this->Frame().SetRunRecorder(nullptr);
    }
    CHeardRuns m_heard;
};

using RunReportTest = Reported<MarkBarTest>;
using RunReportClockTest = Reported<MarkBarClockTest>;

}  // namespace

TEST_F(RunReportClockTest, EachRunOfTheBarIsReportedOnceWithTheTextsItMarked) {
    Open();
    const std::wstring firstSerial = SerialText(Doc());
    Type(IDC_EDIT_TOTAL, L"3");
    Mark();
    // Mark returns only after the run, whose end has advanced the serial. What is read here is
    // therefore the text the second run will mark.
    const std::wstring secondSerial = SerialText(Doc());
    ASSERT_NE(firstSerial, secondSerial);
    Mark();

    const std::vector<tagMarkRunEnd> ends = m_heard.Ends();
    // The count is asserted, not just expected, because the loop pairs index 0 with the first
    // serial and any other index with the second.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(m_heard.Starts().size(), 2u);
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(i);
        const tagMarkRunEnd& end = ends[i];
        EXPECT_EQ(end.run.strCardId, kCard1);
        EXPECT_EQ(end.run.strCardAlias, Card().GetAlias());
        EXPECT_EQ(end.run.strParamSet, ActiveCardPar().m_strName);
        EXPECT_EQ(end.run.strDocPath, Doc().GetPathName());
        EXPECT_EQ(end.run.strDocTitle, Doc().GetTitle());
        EXPECT_EQ(end.run.origin, RunOrigin::ControlBar);
        EXPECT_EQ(end.run.nPlanItem, -1);
        EXPECT_EQ(end.nParts, 3);
        EXPECT_EQ(end.result, RunResult::Finished);
        EXPECT_EQ(end.nErrorCode, 0);
        EXPECT_GT(end.tEndUtcMs, end.run.tStartUtcMs) << "three passes take time";
        ASSERT_EQ(end.texts.size(), 1u);
        // The text as it was marked, not as the run's end advanced it.
        EXPECT_EQ(end.texts[0].strText, i == 0 ? firstSerial : secondSerial);
    }
}

TEST_F(RunReportClockTest, ARunTheOperatorStopsIsReportedStoppedWithThePartsItMade) {
    Open();
    // The total is far beyond what the run reaches before the click, so only the stop can end it.
    Type(IDC_EDIT_TOTAL, L"1000");
    // Mark blocks until the run is over, so the click has to be scripted before it.
    markbar_test::CIdleScript script;
    script.When(
        "two parts", [&] { return Card().GetMarkCount() >= 2; },
        [] { input::Click(kStatus, IDOK); });
    Mark();
    const std::vector<tagMarkRunEnd> ends = m_heard.Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].result, RunResult::Stopped);
    // Compared with the card's own count and not with 2, since the condition is "at least two" and
    // further parts may be done before the stop takes effect.
    EXPECT_EQ(ends[0].nParts, Card().GetMarkCount());
    EXPECT_LT(ends[0].nParts, 1000);
}

TEST_F(RunReportTest, ACardErrorIsReportedWithItsCode) {
    Open();
    Type(IDC_EDIT_TOTAL, L"5");
    Card().SetFault(SimCardOp::Run, 1, false);  // the next run fails in its first pass
    markbar_test::CIdleScript script;
    script.When(
        "the error shows", [&] { return Card().GetState().m_nState == 10; },
        [] { input::Click(kStatus, IDOK); });
    Mark();
    const std::vector<tagMarkRunEnd> ends = m_heard.Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].result, RunResult::Error);
    EXPECT_EQ(ends[0].nErrorCode, StateCode(MarkState::Error));
    // Five parts were asked for, but the fault hits the first pass, so no part was completed.
    EXPECT_EQ(ends[0].nParts, 0);
}

TEST_F(RunReportTest, RedLightRunsAreNeverReported) {
    Open();
    // The continuous red light, ended by Esc, marks nothing.
    Check(IDC_CHECK_CONTINUOUSRED, 1);
    markbar_test::CIdleScript script;
    script.When(
        "the red light",
        [&] {
            // Esc waits for all three: the window exists, the card is in state 2, and the control
            // data it runs with has the red light set. Sent earlier, it could miss the run.
            return markui::ResolveWindow(kStatus) && Card().GetState().m_nState == 2 &&
                   Card().GetState().m_ctlData.m_nRedLight != 0;
        },
        [] { input::Key(kStatus, VK_ESCAPE); });
    Click(IDC_BUTTON_REDLIGHT);
    // Proves that the red light really ran and was ended by the step. Without this, the empty
    // lists below would also pass if nothing had started.
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_EQ(Card().GetMarkCount(), 0);
    EXPECT_TRUE(m_heard.Starts().empty());
    EXPECT_TRUE(m_heard.Ends().empty());
}

TEST_F(RunReportTest, AMultiCardRunIsReportedOncePerCard) {
    // With this at 0 the run is not limited to the active document, so the second card takes part.
    SysPar().nMarkAct = 0;
    // No operator step is scripted in this test, so the status window has to go away by itself for
    // Mark to return.
    SysPar().nExitWhenMarkFinished = 1;
    std::vector<CBaseDoc*> docs;
    Frame().GetAllBaseDocs(docs);
    ASSERT_GE(docs.size(), 2u);
    // Ties the last document to the second card, which gives each of the two cards a document of
    // its own to mark.
    ASSERT_TRUE(MarkMgr().AssocDocToDev(docs.back()->GetPathName(), kCard2));
    Open();
    Check(IDC_CHK_MULTIMARK, 1);
    Type(IDC_EDIT_TOTAL, L"2");
    Mark();
    const std::vector<tagMarkRunEnd> ends = m_heard.Ends();
    ASSERT_EQ(ends.size(), 2u);
    std::vector<CString> cards;
    for (const tagMarkRunEnd& end : ends) {
        cards.push_back(end.run.strCardId);
        EXPECT_EQ(end.run.origin, RunOrigin::MultiCard);
        EXPECT_EQ(end.result, RunResult::Finished);
        EXPECT_EQ(end.nParts, 2);
    }
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(cards, (std::vector<CString>{kCard1, kCard2}));
    EXPECT_EQ(ends[1].run.strDocPath, docs.back()->GetPathName());
}

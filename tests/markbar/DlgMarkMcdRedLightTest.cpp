// The red light: the continuous red-light cycle, the automatic red light following the
// selection, its pause during a mark, and the waits for its thread while it sends to the bar.

#include <gtest/gtest.h>

#include "markbar/DlgMarkMcd.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::kStatus;
using markbar_test::MarkBarClockTest;
using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

// The card traces paths with the red light (a red-light run in state 2).
bool RedLightShows(CSimCard& card) {
    const tagMarkerState state = card.GetState();
    return state.m_nState == 2 && state.m_ctlData.m_nRedLight != 0;
}

// The status window of a red-light run whose button reads "Mark" (the continuous cycle).
bool CycleWindowOpen() {
    CWnd* pStatus = CWnd::FromHandle(markui::ResolveWindow(kStatus));
    if (!pStatus)
        return false;
    CString caption;
    pStatus->GetDlgItem(IDOK)->GetWindowText(caption);
    return caption == CLang::Instance()->GetString(L"IDS_MARK");
}

}  // namespace

TEST_F(MarkBarTest, ContinuousRedLightMarksOnceWhenItsButtonEndsItAndStopsOnEsc) {
    Open();
    Check(IDC_CHECK_CONTINUOUSRED, 1);
    markbar_test::CIdleScript script;
    script
        .When(
            "the red light", [&] { return CycleWindowOpen() && RedLightShows(Card()); },
            [] { input::Click(kStatus, IDOK); })
        .When(
            "the red light again after one mark",
            [&] {
                return CycleWindowOpen() && RedLightShows(Card()) && Card().GetMarkCount() == 1;
            },
            [] { input::Key(kStatus, VK_ESCAPE); });
    Click(IDC_BUTTON_REDLIGHT);
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_FALSE(StatusOpen());
    EXPECT_EQ(Card().GetMarkCount(), 1) << "Esc ended the cycle without a mark";
    EXPECT_EQ(Card().GetState().m_nState, 5);
    EXPECT_TRUE(BarWindow().IsMarkIdle());
}

TEST_F(MarkBarClockTest, TheAutomaticRedLightFollowsTheSelection) {
    Open();
    Check(IDC_CHECK_CONTINUOUSRED, 1);
    Click(IDC_CHECK_AUTO_REDLIGHT);
    ASSERT_TRUE(BarApi().AutoRedLightThreadRunning());
    platform::ManualClock::Advance(5 * CAutoRedLight::kCycleMs);
    EXPECT_FALSE(RedLightShows(Card())) << "nothing is selected";
    EXPECT_EQ(Card().GetTracedPathCount(), 0);

    // Within about one cycle of a selection the red light traces it, and it switches the
    // continuous red-light mode off.
    constexpr DWORD kAboutOneCycle = CAutoRedLight::kCycleMs + 20;
    Doc().SelectShape(0, true);
    EXPECT_TRUE(markui::WaitFor([&] { return RedLightShows(Card()); }, kAboutOneCycle));
    EXPECT_GT(Card().GetTracedPathCount(), 0);
    EXPECT_TRUE(markui::WaitFor(
        [&] { return BarWindow().IsDlgButtonChecked(IDC_CHECK_CONTINUOUSRED) == BST_UNCHECKED; }));
    Doc().SelectShape(0, false);
    EXPECT_TRUE(markui::WaitFor([&] { return Card().GetState().m_nState == 4; }, kAboutOneCycle))
        << "deselecting ends the red light";
}

TEST_F(MarkBarClockTest, AMarkMakesTheAutomaticRedLightWaitAndItResumesAfterwards) {
    Open();
    Click(IDC_CHECK_AUTO_REDLIGHT);
    Doc().SelectShape(0, true);
    ASSERT_TRUE(markui::WaitFor([&] { return RedLightShows(Card()); }, 200));
    int nRedLightPolls = 0;
    int nPolls = 0;
    bool bAnswered = true;
    BarWindow().m_onPoll = [&](bool) {
        ++nPolls;
        nRedLightPolls += Card().GetState().m_ctlData.m_nRedLight != 0 ? 1 : 0;
        bAnswered = bAnswered && BarApi().AutoRedLightPauseAnswered();
    };
    Type(IDC_EDIT_TOTAL, L"2");
    Mark();
    EXPECT_EQ(Card().GetMarkCount(), 2) << "the red light made way for the run";
    EXPECT_GT(nPolls, 0);
    EXPECT_EQ(nRedLightPolls, 0) << "no red light during the run";
    EXPECT_TRUE(bAnswered) << "the run went ahead before the thread had ended its red light";
    EXPECT_TRUE(markui::WaitFor([&] { return RedLightShows(Card()); }, 200)) << "it resumes";
}

TEST_F(MarkBarTest, TheAutomaticRedLightStartsOnlyWithASelectedDevice) {
    for (int i = 0; i < MarkMgr().GetCardCount(); ++i)
        MarkMgr().GetCardAt(i)->SetConnected(false);
    Open();
    ASSERT_TRUE(BarWindow().GetCurDevID().IsEmpty());
    Click(IDC_CHECK_AUTO_REDLIGHT);
    EXPECT_FALSE(BarApi().AutoRedLightThreadRunning());

    for (int i = 0; i < MarkMgr().GetCardCount(); ++i)
        MarkMgr().GetCardAt(i)->SetConnected(true);
    BarWindow().ResetDeviceList();  // as the host does once its devices changed
    Click(IDC_CHECK_AUTO_REDLIGHT);
    Click(IDC_CHECK_AUTO_REDLIGHT);
    EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_AUTO_REDLIGHT), BST_CHECKED);
    EXPECT_TRUE(BarApi().AutoRedLightThreadRunning());
}

// The automatic red-light thread sends to the bar every cycle while it traces. Whoever waits for
// it on the bar's thread (a red-light run stopping it, the bar's destructor) must handle that
// message meanwhile; a plain wait would never return.
TEST_F(MarkBarClockTest, WaitsForTheAutomaticRedLightHandleWhatItSends) {
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"a red-light run",
         [this] {
             // The question holds the bar's thread while the thread sends; Yes then switches
             // the card back online and the run stops the thread.
             m_operator.ExpectMessageBox(L"IDC_MSG_SWITCH_ONLINE", IDYES);
             markbar_test::CIdleScript script;
             script.When(
                 "the red light's status window", [this] { return StatusOpen(); },
                 [] { input::Key(kStatus, VK_ESCAPE); });
             Click(IDC_BUTTON_REDLIGHT);
         }},
        {"destroying the bar",
         [this] {
             Sleep(2 * CAutoRedLight::kCycleMs);  // the thread's send now waits
             Frame().SetMarkControlBar(nullptr);
             m_bar.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Click(IDC_CHECK_AUTO_REDLIGHT);
        // Offline, the card traces nothing, but the thread goes on sending every cycle.
        ASSERT_TRUE(Card().EnterOfflineMode());
        Doc().SelectShape(0, true);
        ASSERT_TRUE(markui::WaitFor([&] { return !Frame().IsFrameInputEnabled(); }, 200));
        c.wait();
        EXPECT_TRUE(m_bar == nullptr || !BarApi().AutoRedLightThreadRunning());
        Close();
        Card().LeaveOfflineMode();
        Frame().EnableFrameInput(true);
        Doc().SelectShape(0, false);
    }
}

// The bar starts the thread as it opens, with the run flag clear, and that thread ends at once;
// on a loaded machine it may end only after the operator's first run has started on the card.
TEST_F(MarkBarTest, AnAutomaticRedLightThreadThatShowedNothingLeavesARunAlone) {
    Open();
    SimRunPlan plan;
    plan.m_ctlData.m_nMarkCount = 100;
    plan.m_docs.push_back(SimRunDoc{Doc().GetPathName(), 1000});
    ASSERT_TRUE(Card().StartRun(plan));
    BarApi().RunAutoRedLightLoop();
    EXPECT_NE(Card().GetState().m_nState, static_cast<int>(MarkState::Cancelled))
        << "the thread's end stopped the run";
    Card().Stop();
}

// The host ends the bar's automatic red light through the hook, as the multi-file dialog does
// when it opens and when its marking starts: the thread ends for good (its run flag cleared,
// its red light ended), and the boxes it names are unticked with their members cleared.
TEST_F(MarkBarClockTest, TheHostEndsTheAutomaticRedLightForGoodThroughTheBarsHook) {
    const struct {
        const char* name;
        bool bAutoOn;
        bool bContinuousToo;
        int nContinuousAfter;  // -1: the thread itself may have unticked it as it drew
    } cases[] = {
        {"automatic on, continuous not asked", true, false, -1},
        {"automatic and continuous on, both ended", true, true, 0},
        {"automatic off, continuous ended", false, true, 0},
        {"automatic off, continuous not asked: nothing changes", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        CDlgRTSBase* pHook = Frame().GetMarkControlBar();
        ASSERT_EQ(pHook, m_bar.get());
        if (c.bAutoOn) {
            Click(IDC_CHECK_AUTO_REDLIGHT);
            Doc().SelectShape(0, true);
            ASSERT_TRUE(markui::WaitFor([&] { return RedLightShows(Card()); }, 200));
        }
        // The automatic red light switches the continuous mode off as it draws: the box is
        // ticked again for the case.
        BarWindow().CheckDlgButton(IDC_CHECK_CONTINUOUSRED, BST_CHECKED);
        BarWindow().UpdateData(TRUE);
        pHook->EndAutoRedLight(c.bContinuousToo);
        EXPECT_FALSE(BarApi().AutoRedLightThreadRunning()) << "the thread has ended";
        EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_AUTO_REDLIGHT), BST_UNCHECKED);
        EXPECT_EQ(BarWindow().IsAutoRedLight(), 0);
        platform::ManualClock::Advance(3 * CAutoRedLight::kCycleMs);
        EXPECT_FALSE(RedLightShows(Card())) << "no red light follows the selection";
        if (c.nContinuousAfter >= 0) {
            EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_CONTINUOUSRED),
                      static_cast<UINT>(c.nContinuousAfter));
            // The member follows its box: a data exchange towards the controls shows it.
            BarWindow().UpdateData(FALSE);
            EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_CONTINUOUSRED),
                      static_cast<UINT>(c.nContinuousAfter));
        }
        Close();
        Doc().SelectShape(0, false);
    }
}

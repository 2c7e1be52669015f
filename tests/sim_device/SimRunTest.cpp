// Marking runs of the simulated device service: state sequences, counts, pause, continue,
// stop, red light, injected errors, refusals.

#include "SimDeviceFixture.h"

namespace {

// The device service reports states as plain integers, so the enum values are converted once here
// for the comparisons.
constexpr int kWaiting = StateCode(MarkState::Waiting);
constexpr int kMarking = StateCode(MarkState::Marking);
constexpr int kPaused = StateCode(MarkState::Paused);
constexpr int kFinished = StateCode(MarkState::Finished);
constexpr int kCancelled = StateCode(MarkState::Cancelled);
constexpr int kError = StateCode(MarkState::Error);

}  // namespace

// A line of 100 units takes 100 ms, so three marks take 300 ms after the wait. The count is 1 at
// 100 ms, still 2 at 299 ms, and 3 at 300 ms, when the state changes to finished.
TEST_F(SimDeviceTest, RunGoesThroughWaitingMarkingFinishedAndCountsEachMark) {
    tagMarkCtlData ctl;
    ctl.m_nMarkCount = 3;
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})}, ctl));
    EXPECT_EQ(State(L"CARD-A"), kWaiting);
    Advance(kWait);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 0);
    Advance(100);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 1);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    Advance(199);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 2);
    Advance(1);
    EXPECT_EQ(State(L"CARD-A"), kFinished);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 3);

    std::vector<tagDocMarkState> docs;
    ASSERT_TRUE(m_mgr->GetDocMarkState(L"CARD-A", docs));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].m_strPath, L"C:\\a.orz");
    EXPECT_EQ(docs[0].m_nState, kFinished);
    EXPECT_EQ(docs[0].m_nMarkCount, 3);
    // The ticks wrapped during the run; the difference is still the run's length.
    EXPECT_EQ(docs[0].m_dwEndTick - docs[0].m_dwStartTick, 300u);

    // The ID is given in lower case and must still find CARD-A.
    m_mgr->ClearMarkCount(L"card-a");
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 0);
}

TEST_F(SimDeviceTest, RunTimeFollowsPathLengthPenSpeedMachiningCountAndTimeScale) {
    tagDocItem doc = Doc(L"C:\\a.orz", 300);
    tagPenPar pen;
    pen.m_fSpeed = 600.0f;  // 300 units at 600 units/s = 500 ms
    pen.m_nMachineCount = 2;
    // The shape uses pen 0, which is an index into this list; a list with one entry therefore
    // decides speed, repeat count and switch for the whole document.
    doc.m_pens = {pen};
    // 300 units at 600 units/s take 500 ms, and two machining passes make 1000 ms. The time scale
    // 0.1 then reduces this to 100 ms.
    EXPECT_EQ(m_mgr->CalcMarkMs(doc), 1000u);
    m_mgr->SetTimeScale(0.1);
    EXPECT_EQ(m_mgr->CalcMarkMs(doc), 100u);
    doc.m_pens[0].m_nSwitch = 0;  // a pen that is off marks nothing
    // Even with nothing to mark the time is 1 ms, not 0, so a run over such a document still takes
    // time.
    EXPECT_EQ(m_mgr->CalcMarkMs(doc), 1u);
    doc.m_pens[0] = pen;
    doc.m_pens[0].m_fSpeed = 0.0f;  // no division by zero: 1 unit/s
    // At 1 unit/s the 300 units take 300 s, two passes 600 s, and the scale of 0.1 leaves 60 s.
    EXPECT_EQ(m_mgr->CalcMarkMs(doc), 60000u);
}

TEST_F(SimDeviceTest, DocumentsOfOneDeviceMarkInTurnWithTheirOwnStates) {
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 50), Doc(L"C:\\b.orz", 50)})}));
    // 60 ms into the run the first document, which takes 50 ms, is done and the second has been
    // marking for 10 ms.
    Advance(kWait + 60);
    std::vector<tagDocMarkState> docs;
    m_mgr->GetDocMarkState(L"CARD-A", docs);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].m_nMarkCount, 1);
    EXPECT_EQ(docs[1].m_nState, kMarking);
    EXPECT_EQ(docs[1].m_nMarkCount, 0);
    Advance(40);
    m_mgr->GetDocMarkState(L"CARD-A", docs);
    EXPECT_EQ(docs[0].m_nState, kFinished);
    EXPECT_EQ(docs[1].m_nState, kFinished);
    // Two documents were marked, yet the card's count is 1: it counts passes through the whole
    // list, while each document keeps its own count.
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 1);
}

TEST_F(SimDeviceTest, PauseFreezesTheRunAndContinueResumesIt) {
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})}));
    Advance(kWait + 50);
    EXPECT_TRUE(m_mgr->MarkPause(nullptr));
    EXPECT_EQ(State(L"CARD-A"), kPaused);
    std::vector<tagDocMarkState> docs;
    m_mgr->GetDocMarkState(L"CARD-A", docs);
    EXPECT_EQ(docs[0].m_nState, kPaused);
    // Paused time must not count. 50 of the 100 ms were used before the pause, so after continuing
    // the run needs exactly 50 more, checked below as 49 and 1.
    Advance(1000);
    EXPECT_EQ(State(L"CARD-A"), kPaused);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 0);
    EXPECT_TRUE(m_mgr->MarkContinue(L"CARD-A"));
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    Advance(49);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    Advance(1);
    EXPECT_EQ(State(L"CARD-A"), kFinished);
    EXPECT_FALSE(m_mgr->MarkContinue(nullptr));  // nothing paused any more
}

TEST_F(SimDeviceTest, TwoCardsRunAtOnceAndStopAllEndsOnlyTheBusyOne) {
    ASSERT_TRUE(Mark(
        {Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)}), Job(L"CARD-B", {Doc(L"C:\\b.orz", 1000)})}));
    Advance(kWait);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    EXPECT_EQ(State(L"CARD-B"), kMarking);
    // Pauses B alone, before any of its 1000 ms have passed; A goes on and finishes in its 100 ms.
    EXPECT_TRUE(m_mgr->MarkPause(L"CARD-B"));
    Advance(100);
    EXPECT_EQ(State(L"CARD-A"), kFinished);
    EXPECT_EQ(State(L"CARD-B"), kPaused);

    std::vector<tagMarkerState> states;
    // A finished run is still reported, so both cards are in the list.
    EXPECT_EQ(m_mgr->GetMarkState(states), 2);
    EXPECT_TRUE(m_mgr->StopMark(L"", 1));
    // The stop leaves a finished card as it is, while the paused one counts as busy and ends as
    // cancelled.
    EXPECT_EQ(State(L"CARD-A"), kFinished);
    EXPECT_EQ(State(L"CARD-B"), kCancelled);
    std::vector<tagDocMarkState> docs;
    m_mgr->GetDocMarkState(L"CARD-B", docs);
    EXPECT_EQ(docs[0].m_nState, kCancelled);
    EXPECT_EQ(m_mgr->GetMarkCount(L""), 1);
}

TEST_F(SimDeviceTest, ContinuousRunMarksUntilStopped) {
    tagMarkCtlData ctl;
    ctl.m_nContinuous = 1;
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})}, ctl));
    Advance(kWait + 1000);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    // 1000 ms at 10 ms per mark make 100 marks. After the stop the clock moves on by another 1000
    // ms and the count must stay.
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 100);
    EXPECT_TRUE(m_mgr->StopMark(L"CARD-A", 1));
    EXPECT_EQ(State(L"CARD-A"), kCancelled);
    Advance(1000);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 100);
}

TEST_F(SimDeviceTest, RedLightStaysMarkingUntilStoppedOrEnded) {
    tagMarkCtlData ctl;
    ctl.m_nRedLight = 1;
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})}, ctl));
    // The 10-unit line would be done in 10 ms as a normal run. Under red light it repeats without
    // end and adds nothing to the mark count.
    Advance(kWait + 60000);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 0);
    EXPECT_TRUE(m_mgr->StopMark(L"CARD-A", 1));
    EXPECT_EQ(State(L"CARD-A"), kCancelled);

    // MarkPaths: the automatic red light sends the selection again and again.
    std::vector<tagPathData> paths(2);
    EXPECT_TRUE(m_mgr->MarkPaths(L"CARD-A", paths, &ctl, nullptr));
    EXPECT_TRUE(m_mgr->MarkPaths(L"CARD-A", paths, &ctl, nullptr));
    Advance(60000);
    EXPECT_EQ(State(L"CARD-A"), kMarking);
    // Two paths were sent twice and the count is 2, not 4: a new selection replaces the one being
    // shown, and the second call is accepted while the red light is on.
    EXPECT_EQ(m_pA->GetTracedPathCount(), 2);
    // A marking run is refused while the red light shows, and the red light while one marks.
    EXPECT_FALSE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})}));
    // Ending the red light gives finished, whereas StopMark above gave cancelled; either way the
    // card is free for the next run.
    EXPECT_TRUE(m_mgr->EndRedLight(L"CARD-A", &ctl, tagPenPar(), nullptr));
    EXPECT_EQ(State(L"CARD-A"), kFinished);
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})}));
    EXPECT_FALSE(m_mgr->MarkPaths(L"CARD-A", paths, &ctl, nullptr));
}

TEST_F(SimDeviceTest, InjectedRunErrorEndsInStateTenOnTheNthRunOnly) {
    m_pA->SetFault(SimCardOp::Run, 2, false);
    for (int nRun = 1; nRun <= 3; ++nRun) {
        SCOPED_TRACE(nRun);
        ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})}));
        Advance(kWait + 10);
        EXPECT_EQ(State(L"CARD-A"), nRun == 2 ? kError : kFinished);
    }
    std::vector<tagDocMarkState> docs;
    // The fault is now permanent from the first run on, so the fourth run of this test fails too.
    m_pA->SetFault(SimCardOp::Run, 1, true);
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})}));
    Advance(kWait + 10);
    m_mgr->GetDocMarkState(L"CARD-A", docs);
    EXPECT_EQ(docs[0].m_nState, kError);
    // The count adds up over the runs and leaves out those that failed: runs 1 and 3 succeeded, 2
    // and 4 did not.
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 2);
}

TEST_F(SimDeviceTest, LosingTheLinkEndsTheRunInError) {
    ASSERT_TRUE(Mark({Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})}));
    Advance(kWait);
    m_pA->SetConnected(false);
    EXPECT_EQ(State(L"CARD-A"), kError);
    EXPECT_EQ(m_mgr->GetMarkerByDevID(L"CARD-A")->GetCtlLink(), nullptr);
    // With 1 as first argument the card without a link is left out; with 0 both cards are listed.
    EXPECT_TRUE(m_mgr->GetAllDevices(1, 1).size() == 1);
    EXPECT_TRUE(m_mgr->GetAllDevices(0, 1).size() == 2);
}

TEST_F(SimDeviceTest, DoMarkLeavesOutDevicesThatCannotMark) {
    struct Case {
        const wchar_t* pDevID;
        std::function<void(CSimCard&)> setUp;
    };
    const std::vector<Case> cases = {
        {L"DOOR-OPEN", [](CSimCard& c) { c.SetDoorClosed(false); }},
        {L"NOT-READY", [](CSimCard& c) { c.SetReady(false, L"Laser warming up"); }},
        {L"LINK-LOST", [](CSimCard& c) { c.SetConnected(false); }},
        {L"OFFLINE", [](CSimCard& c) { EXPECT_TRUE(c.EnterOfflineMode()); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.pDevID);
        SimCardConfig config;
        config.m_strDevID = test.pDevID;
        // Each case gets a card of its own, so no state from an earlier case can be the reason for
        // the refusal.
        CSimCard* pCard = m_mgr->AddCard(config);
        ASSERT_NE(pCard, nullptr);
        test.setUp(*pCard);
        EXPECT_FALSE(Mark({Job(test.pDevID, {Doc(L"C:\\a.orz", 10)})}));
        // A refused job leaves no trace: the card reports no run at all, rather than one that
        // failed.
        EXPECT_EQ(State(test.pDevID), StateCode(MarkState::Invalid));
    }
    // An unknown device and a document without shapes are left out; the rest marks.
    tagDocItem empty;
    empty.m_strPath = L"C:\\empty.orz";
    // Each of the two jobs drops out for its own reason, so nothing is left to start and the call
    // returns false. In the next call one good document is enough for true.
    EXPECT_FALSE(Mark({Job(L"NOPE", {Doc(L"C:\\a.orz", 10)}), Job(L"CARD-B", {empty})}));
    EXPECT_TRUE(Mark(
        {Job(L"NOPE", {Doc(L"C:\\a.orz", 10)}), Job(L"CARD-B", {empty, Doc(L"C:\\b.orz", 10)})}));
    std::vector<tagDocMarkState> docs;
    m_mgr->GetDocMarkState(L"CARD-B", docs);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].m_strPath, L"C:\\b.orz");
    EXPECT_EQ(State(L"NOPE"), StateCode(MarkState::Invalid));
}

TEST_F(SimDeviceTest, SynchronousDoMarkCompletesWithinTheCall) {
    tagMarkCtlData ctl;
    ctl.m_nMarkCount = 4;
    std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {Doc(L"C:\\a.orz", 100)})};
    // The last argument false makes the call synchronous. The test never advances the clock
    // itself, so the wait and the four marks of 100 ms all have to pass inside the call.
    ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, false));
    EXPECT_EQ(State(L"CARD-A"), kFinished);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 4);
    ctl.m_nContinuous = 1;  // would never return
    EXPECT_FALSE(m_mgr->DoMark(jobs, &ctl, nullptr, false));
}

TEST_F(SimDeviceTest, StateListHoldsOnlyDevicesWithARunToReport) {
    std::vector<tagMarkerState> states;
    EXPECT_EQ(m_mgr->GetMarkState(states), 0);
    ASSERT_TRUE(Mark({Job(L"CARD-B", {Doc(L"C:\\b.orz", 10)})}));
    ASSERT_EQ(m_mgr->GetMarkState(states), 1);
    EXPECT_EQ(states[0].m_strDevID, L"CARD-B");
    EXPECT_FALSE(states[0].m_bIdle);
    EXPECT_EQ(states[0].m_byAccept, 0);
    // Clearing while busy keeps the running documents; once idle it empties them.
    m_mgr->GetMarkerByDevID(L"CARD-B")->ClearDocMarkStates();
    EXPECT_EQ(m_mgr->GetMarkState(states), 1);
    Advance(kWait + 10);
    // Index 1 is CARD-B, the second card that the fixture added, counted from 0.
    EXPECT_TRUE(m_mgr->GetMarker(1)->GetStateRecord(states[0]));
    EXPECT_TRUE(states[0].m_bIdle);
    m_mgr->GetMarkerByDevID(L"CARD-B")->ClearDocMarkStates();
    EXPECT_EQ(m_mgr->GetMarkState(states), 0);
}

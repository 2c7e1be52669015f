// The controller link: offline switching with injected faults, and downloads whose progress
// climbs to 100 or stops at each failure code.

#include "SimDeviceFixture.h"

namespace {

// Polls the progress as the offline dialog's watch does, stepping the clock, until it reaches
// 100 or fails; the bound keeps a broken card from hanging the test.
int WatchDownload(CCtlLink& link, std::vector<int>* pSeen = nullptr) {
    // At most 1000 steps of 100 ms, that is 100 s of simulated time; the clock is advanced by
    // hand, so nothing really waits.
    for (int nStep = 0; nStep < 1000; ++nStep) {
        const int nProgress = link.GetDownloadProgress();
        if (pSeen != nullptr) {
            pSeen->push_back(nProgress);
        }
        // Failure codes are negative and percentages run from 0 to 100, so one comparison on each
        // side recognises both ends.
        if (nProgress < 0 || nProgress >= 100) {
            return nProgress;
        }
        platform::ManualClock::Advance(100);
    }
    ADD_FAILURE() << "download never ended";
    // Zero is neither success nor one of the failure codes, so the caller's own comparison fails
    // as well.
    return 0;
}

}  // namespace

// The fixture gives CARD-A type 8 and CARD-B type 2, and only the first may go offline. A card
// that is offline counts as not ready for the host, and a refused switch must leave the mode as it
// was.
TEST_F(SimDeviceTest, OfflineModeSwitchesOnlyOnOfflineCardTypes) {
    CCtlLink* pLink = m_mgr->GetMarkerByDevID(L"CARD-A")->GetCtlLink();
    ASSERT_NE(pLink, nullptr);
    EXPECT_FALSE(pLink->IsOfflineMode(1));
    EXPECT_TRUE(pLink->EnterOfflineMode());
    EXPECT_TRUE(pLink->IsOfflineMode(1));
    EXPECT_FALSE(m_mgr->GetMarkerByDevID(L"CARD-A")->IsReady(1));
    EXPECT_TRUE(pLink->LeaveOfflineMode());
    EXPECT_TRUE(pLink->ReInit());
    EXPECT_FALSE(pLink->IsOfflineMode(1));
    EXPECT_EQ(m_pA->GetReInitCount(), 1);

    CCtlLink* pLinkB = m_mgr->GetMarkerByDevID(L"CARD-B")->GetCtlLink();
    EXPECT_FALSE(pLinkB->EnterOfflineMode());  // card type 2 has no offline mode
    EXPECT_FALSE(pLinkB->IsOfflineMode(1));
    tagDevPar devPar;
    ASSERT_TRUE(m_mgr->GetMarkerByDevID(L"CARD-B")->GetDevPar(devPar));
    EXPECT_FALSE(tagDevPar::IsOfflineCardType(devPar.m_nCardType));
    EXPECT_FALSE(m_mgr->IsFirstCardRestricted());
}

TEST_F(SimDeviceTest, SwitchFaultsFailTheNthCallOnceOrFromThenOn) {
    CCtlLink& link = *m_pA;
    ASSERT_TRUE(link.EnterOfflineMode());
    // The arguments are the operation, which call of it fails, and whether later calls fail too.
    // Here only the next leave fails, so the retry below succeeds.
    m_pA->SetFault(SimCardOp::LeaveOffline, 1, false);
    EXPECT_FALSE(link.LeaveOfflineMode());
    EXPECT_TRUE(link.IsOfflineMode(1));  // the switch failed: still offline
    EXPECT_TRUE(link.LeaveOfflineMode());
    EXPECT_FALSE(link.IsOfflineMode(1));

    // Calls are counted from the moment the fault is set: the enter made at the top of the test
    // does not count, so the next one succeeds, the second fails, and with true so does the third.
    m_pA->SetFault(SimCardOp::EnterOffline, 2, true);
    EXPECT_TRUE(link.EnterOfflineMode());
    EXPECT_TRUE(link.LeaveOfflineMode());
    EXPECT_FALSE(link.EnterOfflineMode());
    EXPECT_FALSE(link.EnterOfflineMode());
    m_pA->SetFault(SimCardOp::ReInit, 1, true);
    EXPECT_FALSE(link.ReInit());
}

// Shows the order a download needs: prepare, start, then a DoMark with m_nDownload set, which
// hands over the data. Starting without preparing is refused.
TEST_F(SimDeviceTest, DownloadProgressClimbsToOneHundred) {
    CCtlLink& link = *m_mgr->GetMarkerByDevID(L"CARD-A")->GetCtlLink();
    EXPECT_FALSE(link.StartDownload());  // not prepared
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    tagMarkCtlData ctl;
    ctl.m_nDownload = 1;
    ctl.m_bMulMark = true;
    std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})};
    ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
    EXPECT_EQ(State(L"CARD-A"), StateCode(MarkState::Invalid));  // nothing was marked
    std::vector<int> seen;
    EXPECT_EQ(WatchDownload(link, &seen), 100);
    // Progress may stand still between two polls but must not fall back, and more than three polls
    // rule out a jump straight to 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 3u);
}

TEST_F(SimDeviceTest, DownloadStopsAtEachInjectedFailureCode) {
    for (int nCode : {CCtlLink::kProgressOverflow, CCtlLink::kProgressEraseError,
                      CCtlLink::kProgressWriteError, CCtlLink::kProgressOtherError}) {
        SCOPED_TRACE(nCode);
        // Set again in each round, because a fault given with false is used up by the one download
        // that fails.
        m_pA->SetFault(SimCardOp::Download, 1, false);
        m_pA->SetDownloadFailure(nCode, 40);
        CCtlLink& link = *m_pA;
        ASSERT_TRUE(link.PrepareDownload(1));
        ASSERT_TRUE(link.StartDownload());
        tagMarkCtlData ctl;
        ctl.m_nDownload = 1;
        std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})};
        ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
        std::vector<int> seen;
        EXPECT_EQ(WatchDownload(link, &seen), nCode);
        // The failure code at the end of the list is negative and cannot be the maximum, so this
        // checks the percentages alone: none went beyond the 40 at which the failure was set.
        EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 40);
        EXPECT_EQ(link.GetDownloadProgress(), nCode);  // it stays failed
        // The next download (fault was once) succeeds.
        ASSERT_TRUE(link.PrepareDownload(1));
        ASSERT_TRUE(link.StartDownload());
        ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
        EXPECT_EQ(WatchDownload(link), 100);
    }
}

TEST_F(SimDeviceTest, DownloadIsRefusedOfflineAndFailsWhenTheLinkIsLost) {
    // Refers to the card object itself, so progress can still be read after the link is lost, when
    // the marker's GetCtlLink gives null.
    CCtlLink& link = *m_pA;
    ASSERT_TRUE(link.EnterOfflineMode());
    EXPECT_FALSE(link.PrepareDownload(1));
    ASSERT_TRUE(link.LeaveOfflineMode());
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    tagMarkCtlData ctl;
    ctl.m_nDownload = 1;
    std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})};
    ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
    // The same 10-unit document needed more than three polls of 100 ms above, so after 200 ms the
    // download is still under way when the link goes.
    Advance(200);
    m_pA->SetConnected(false);
    EXPECT_EQ(m_mgr->GetMarkerByDevID(L"CARD-A")->GetCtlLink(), nullptr);
    EXPECT_EQ(link.GetDownloadProgress(), CCtlLink::kProgressOtherError);
    EXPECT_FALSE(link.EnterOfflineMode());
}

TEST_F(SimDeviceTest, OfflineCardMarksDownloadedDataWhenItsTriggerInputGoesLow) {
    CCtlLink& link = *m_pA;
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    tagMarkCtlData ctl;
    ctl.m_nDownload = 1;
    tagCtlPort trigger;
    // Written in lower case on purpose of the check: the port must be matched to CARD-A whatever
    // the case of the ID.
    trigger.m_strDevID = L"card-a";
    // The mask 1 << 3 is 0x0008 and selects input 3; a zero in the value at that bit makes low the
    // starting level.
    trigger.m_wMask = 1u << 3;  // input 3, starting on a low level
    trigger.m_wValue = 0;
    ctl.m_ports.push_back(trigger);
    std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})};
    ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
    ASSERT_EQ(WatchDownload(link), 100);

    m_pA->SetInput(3, true);
    m_pA->SetInput(3, false);  // online: the host marks, not the card
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 0);
    ASSERT_TRUE(link.EnterOfflineMode());
    m_pA->SetInput(3, true);
    m_pA->SetInput(3, false);
    // Input 3 is still low from the line before. Only its change from high to low starts a mark,
    // so a change elsewhere leaves the count at 1.
    m_pA->SetInput(5, true);  // another input: no new edge
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 1);
    // Sets all inputs as one word: 0x0008 raises input 3 and the following zero drops it, which
    // gives the second edge.
    m_pA->SetInputs(0x0008);
    m_pA->SetInputs(0x0000);
    EXPECT_EQ(m_mgr->GetMarkCount(L"CARD-A"), 2);
}

TEST_F(SimDeviceTest, DownloadWithoutDataFailsInsteadOfKeepingItsWatcherWaiting) {
    CCtlLink& link = *m_pA;
    // Data without a document to download fails at once.
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    tagMarkCtlData ctl;
    ctl.m_nDownload = 1;
    tagDocItem empty;
    empty.m_strPath = L"C:\\empty.orz";
    std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {empty})};
    // The document has no shapes, so the call fails and also ends the started download; otherwise
    // a watcher would go on polling at 0.
    EXPECT_FALSE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
    EXPECT_EQ(link.GetDownloadProgress(), CCtlLink::kProgressOtherError);
    // A started download that never receives its data fails after the data wait.
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    // Checks the limit to the millisecond: one before it the progress is still 0, and at the limit
    // it turns into the error.
    Advance(CSimCard::kDownloadDataWaitMs - 1);
    EXPECT_EQ(link.GetDownloadProgress(), 0);
    Advance(1);
    EXPECT_EQ(link.GetDownloadProgress(), CCtlLink::kProgressOtherError);
}

TEST_F(SimDeviceTest, StallingDownloadStaysAtItsPercentUntilTheLinkIsLost) {
    CCtlLink& link = *m_pA;
    m_pA->SetFault(SimCardOp::Download, 1, false);
    // A stall is no failure code that the watcher would see: progress stops at 30 and stays there
    // however far the clock moves, until the lost link turns it into an error.
    m_pA->SetDownloadFailure(CSimCard::kDownloadStalls, 30);
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    tagMarkCtlData ctl;
    ctl.m_nDownload = 1;
    std::vector<tagDevDocs> jobs = {Job(L"CARD-A", {Doc(L"C:\\a.orz", 10)})};
    ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
    Advance(60 * CSimCard::kDownloadStepMs);
    EXPECT_EQ(link.GetDownloadProgress(), 30);
    EXPECT_EQ(m_pA->AdvanceAndGetNextDue(), UINT32_MAX) << "a stalled card has nothing due";
    Advance(1000 * CSimCard::kDownloadStepMs);
    EXPECT_EQ(link.GetDownloadProgress(), 30);
    m_pA->SetConnected(false);
    EXPECT_EQ(link.GetDownloadProgress(), CCtlLink::kProgressOtherError);
    // The next download (the fault was once) reaches 100.
    m_pA->SetConnected(true);
    ASSERT_TRUE(link.PrepareDownload(1));
    ASSERT_TRUE(link.StartDownload());
    ASSERT_TRUE(m_mgr->DoMark(jobs, &ctl, nullptr, true));
    EXPECT_EQ(WatchDownload(link), 100);
}

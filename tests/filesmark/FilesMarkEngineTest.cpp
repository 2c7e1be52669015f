/*
 * Runs CFilesMarkEngine against simulated cards on a manual clock and checks what is marked,
 * logged, counted and posted. A typical test adds items, calls Start, then sets card inputs and
 * advances the clock so that the worker polls them. Results are read back from the cards, the
 * recorder and the log. The worker is given a pointer to the fixture's item list, so items are
 * added only while no worker runs, and Stop joins it before that list changes or goes away. The
 * pattern table at the end uses engines of its own.
 */
#include "filesmark/FilesMarkEngine.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/runtime/Clock.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Metrics.h"
#include "platform/text/Paths.h"
#include "sim/device/SimMarkMgr.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/SimTestStation.h"

using filesmark_test::CountLogLines;
using filesmark_test::MakeItem;

namespace {

constexpr const wchar_t* kCard1 = L"SIM-CARD-1";
constexpr const wchar_t* kCard2 = L"SIM-CARD-2";
constexpr uint16_t kIn0 = 1u << 0;
constexpr uint16_t kIn1 = 1u << 1;

// Input 0 is the (active low) start input; inputs 1 high and 2 low select the item.
const std::vector<tagFileItem::tagCtlPort> kPattern = {0, 1, 0, -1, -1, -1, -1, -1};
// kIdle is 0b011 and fails kPattern, which wants input 0 low. kStart is 0b010 and fits: input 0
// low, input 1 high, input 2 low, while the -1 entries ask nothing. Going from kIdle to kStart
// makes the low edge.
constexpr uint16_t kIdle = kIn0 | kIn1;
constexpr uint16_t kStart = kIn1;

// What the worker posts to its window.
class CRecorder : public CMessageTarget {
public:
    CRecorder() : m_hWnd(platform::RegisterTarget(this)) {}
    ~CRecorder() override { platform::UnregisterTarget(m_hWnd); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override {
        if (message == CFilesMarkEngine::kStatusMessage) {
            // The message carries a pointer to a CString. Its text is copied here, so later checks
            // do not depend on the sender's string.
            m_statuses.push_back(*reinterpret_cast<const CString*>(lParam));
        } else if (message == CFilesMarkEngine::kReportMessage) {
            m_reports.push_back(*reinterpret_cast<const CString*>(lParam));
        } else if (message == CFilesMarkEngine::kLockFrameMessage) {
            ++m_nLocks;
        }
        return 0;
    }
    HWND m_hWnd;
    std::vector<CString> m_statuses;
    std::vector<CString> m_reports;
    int m_nLocks = 0;
};

class FilesMarkEngineTest : public ::testing::Test {
protected:
    // Joins the worker while the members it works with still exist. After a test that called Stop
    // itself this is a second call, so Stop has to work with no worker left.
    ~FilesMarkEngineTest() override { Stop(); }

    CSimCard& Card(const wchar_t* id) { return *m_station->GetMarkMgr().GetCard(id); }
    CString Doc(const wchar_t* name) { return m_station.Folder() + L"docs\\" + name; }

    void AddItem(const wchar_t* device, std::vector<tagFileItem::tagCtlPort> ports,
                 const wchar_t* document) {
        tagFileItem item = MakeItem(device, L"Default", std::move(ports), Doc(document));
        // A failed ASSERT_TRUE returns from this helper only: the item is not added, and the test
        // itself goes on.
        ASSERT_TRUE(item.LoadItemDocument(item.m_strFileName));
        m_items.push_back(std::move(item));
    }
    void Start(tagEngineSetup setup) {
        setup.m_hNotify = m_recorder.m_hWnd;
        m_engine.SetHost(&m_station->GetMarkMgr(), &m_station->GetFrame());
        // The running flag is raised and the jobs are built before StartWorker, so the worker
        // finds both in place from the beginning.
        m_engine.SetRunning(true);
        m_engine.BuildJobs(m_items);
        ASSERT_TRUE(m_engine.StartWorker(&m_items, setup));
    }
    void Stop() {
        // The flag has to drop before the join, since the worker is expected to end once it is no
        // longer running.
        m_engine.SetRunning(false);
        m_station->GetMarkMgr().StopMark(L"", 1);
        m_engine.JoinWorker();
    }
    // Sets a card's inputs and lets the engine poll and the card mark for `ms`.
    void Inputs(const wchar_t* card, uint16_t bits, DWORD ms = 100) {
        // The level is set before time moves, so the polls of this step see the new bits. With ms
        // at 0 only the level changes.
        Card(card).SetInputs(bits);
        platform::ManualClock::Advance(ms);
    }
    int Count(const wchar_t* card) { return Card(card).GetMarkCount(); }
    // The file names of the documents the card's last run marked.
    std::vector<CString> LastRun(const wchar_t* card) {
        std::vector<CString> names;
        for (const tagDocMarkState& doc : Card(card).GetDocStates()) {
            names.push_back(PathFileName(doc.m_strPath));
        }
        return names;
    }

    // The clock comes first: the station's threads start on it.
    platform::ScopedManualClock m_clock{0xFFFFF000};
    // Members are destroyed in reverse order, so the station outlives the engine, which holds
    // pointers to its mark manager and frame.
    sim::CSimTestStation m_station;
    std::vector<tagFileItem> m_items;
    CRecorder m_recorder;
    CFilesMarkEngine m_engine;
};

// A start port of -1 means there is no start input; others count from 0. A pulse value of 1
// triggers on edges and 0 on levels. The interval is in milliseconds.
tagEngineSetup Trigger(int nStartPort, int nPulse, int nInterval, int nMode = 1) {
    tagEngineSetup setup;
    setup.m_nStartPort = nStartPort;
    setup.m_nPulsePattern = nPulse;
    setup.m_nTimeInterval = nInterval;
    setup.m_nMode = nMode;
    return setup;
}

TEST_F(FilesMarkEngineTest, PulseModeMarksOncePerLowEdgeOfTheStartInput) {
    AddItem(kCard1, kPattern, L"plate.orzx");
    Start(Trigger(0, 1, 50));
    Inputs(kCard1, kIdle);
    EXPECT_EQ(Count(kCard1), 0) << "start input high: idle";
    Inputs(kCard1, kStart);
    EXPECT_EQ(Count(kCard1), 1);
    EXPECT_EQ(LastRun(kCard1), std::vector<CString>{L"plate.orzx"});
    Inputs(kCard1, kStart, 300);
    EXPECT_EQ(Count(kCard1), 1) << "a held level is no new edge";
    Inputs(kCard1, kIdle);
    EXPECT_EQ(Count(kCard1), 1) << "the high edge fails the pattern";
    // The first low edge came at 100 ms and this one comes at 600 ms, so the 50 ms interval has
    // long passed.
    Inputs(kCard1, kStart);
    EXPECT_EQ(Count(kCard1), 2) << "the next low edge, more than 50 ms later";
    EXPECT_EQ(m_recorder.m_nLocks, 2) << "the frame is locked before each hand-over";
    ASSERT_FALSE(m_recorder.m_statuses.empty());
    EXPECT_EQ(m_recorder.m_statuses.back(), m_station->GetLang().GetString(L"IDS_WAIT_IO_MESSAGE"));
}

TEST_F(FilesMarkEngineTest, AnEdgeWithinTheIntervalOfTheLastTriggerIsDropped) {
    AddItem(kCard1, kPattern, L"plate.orzx");
    // The low edges come at about 100, 180 and 580 ms. The second is 80 ms after the first and is
    // dropped; the third is 480 ms after the edge that marked and counts.
    Start(Trigger(0, 1, 400));
    Inputs(kCard1, kIdle);
    Inputs(kCard1, kStart, 40);
    Inputs(kCard1, kIdle, 40);
    Inputs(kCard1, kStart, 200);
    EXPECT_EQ(Count(kCard1), 1) << "second edge came within 400 ms";
    Inputs(kCard1, kIdle, 200);
    Inputs(kCard1, kStart);
    EXPECT_EQ(Count(kCard1), 2);
}

TEST_F(FilesMarkEngineTest, LevelModeMarksOnEveryPollWhileThePatternHolds) {
    AddItem(kCard1, {1}, L"plate.orzx");
    Start(Trigger(-1, 0, 500));
    // The 300 ms hold is shorter than the 500 ms interval, so three or more marks show that the
    // interval plays no part.
    Inputs(kCard1, kIn0, 300);
    const int nWhileHeld = Count(kCard1);
    EXPECT_GE(nWhileHeld, 3) << "level mode ignores the interval and the edges";
    // These 100 ms let a run already handed over finish before the count is taken as the final
    // one.
    Inputs(kCard1, 0, 100);
    const int nAfter = Count(kCard1);
    Inputs(kCard1, 0, 300);
    EXPECT_EQ(Count(kCard1), nAfter) << "nothing more once the pattern is gone";
}

// Each inner list holds the documents expected from one trigger. In turn goes back to the first
// item on the third trigger, while all puts both documents into a single run.
TEST_F(FilesMarkEngineTest, SamePortModesSettleTwoItemsWithTheSamePattern) {
    const struct {
        const char* name;
        int mode;
        std::vector<std::vector<CString>> runs;
    } cases[] = {
        {"first",
         CFilesMarkEngine::kModeFirst,
         {{L"plate.orzx"}, {L"plate.orzx"}, {L"plate.orzx"}}},
        {"in turn",
         CFilesMarkEngine::kModeInTurn,
         {{L"plate.orzx"}, {L"serial.orzx"}, {L"plate.orzx"}}},
        {"all",
         CFilesMarkEngine::kModeAll,
         {{L"plate.orzx", L"serial.orzx"}, {L"plate.orzx", L"serial.orzx"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's worker still has a pointer to m_items, so it must be joined before
        // the list is cleared.
        Stop();
        m_items.clear();
        AddItem(kCard1, kPattern, L"plate.orzx");
        AddItem(kCard1, kPattern, L"serial.orzx");
        Start(Trigger(0, 1, 1, c.mode));
        Inputs(kCard1, kIdle);
        for (const std::vector<CString>& run : c.runs) {
            // The same card serves all cases, so the count is compared with its value just before
            // the trigger.
            const int nBefore = Count(kCard1);
            Inputs(kCard1, kStart);
            EXPECT_EQ(LastRun(kCard1), run);
            EXPECT_EQ(Count(kCard1), nBefore + 1) << "one run per trigger";
            Inputs(kCard1, kIdle);
        }
    }
}

TEST_F(FilesMarkEngineTest, TwoItemsWithTheSameDocumentFillOneEntry) {
    AddItem(kCard1, kPattern, L"plate.orzx");
    AddItem(kCard1, kPattern, L"plate.orzx");
    Start(Trigger(0, 1, 1, CFilesMarkEngine::kModeAll));
    // Both items share device and document, so they merge into one job with one document even in
    // the mode that marks all matches.
    ASSERT_EQ(m_engine.GetJobs().size(), 1u);
    EXPECT_EQ(m_engine.GetJobs()[0].m_docs.size(), 1u);
    Inputs(kCard1, kIdle);
    Inputs(kCard1, kStart);
    EXPECT_EQ(LastRun(kCard1), std::vector<CString>{L"plate.orzx"});
    ASSERT_EQ(Card(kCard1).GetDocStates().size(), 1u);
    EXPECT_EQ(Card(kCard1).GetDocStates()[0].m_nMarkCount, 1) << "marked once, not twice";
}

TEST_F(FilesMarkEngineTest, OnlyTheMatchingDeviceIsMarkedAndTheMissIsLogged) {
    // The plant's figures count the trigger and the miss too.
    struct CTriggers : platform::IMetrics {
        // Atomic because the engine's worker can count while the test thread goes on.
        std::atomic<int> triggers{0};
        std::atomic<int> misses{0};
        void CountIoTrigger(std::string_view card) override { triggers += card == "SIM-CARD-1"; }
        void CountMissedTrigger() override { ++misses; }
    } metrics;
    platform::IMetrics* previous = platform::SetMetrics(&metrics);
    AddItem(kCard1, kPattern, L"plate.orzx");
    AddItem(kCard2, kPattern, L"logo.orz");
    Start(Trigger(0, 1, 1));
    // Card 2 is set without moving the clock, so both cards are idle before the first timed step.
    // It then stays at 3 while card 1 drops to 2, which gives the "2 3 " looked for in the log.
    Inputs(kCard2, kIdle, 0);
    Inputs(kCard1, kIdle);
    const size_t nMissesBefore = CountLogLines(L"CDlgFilesMark::ThreadIOTest MISS OUT");
    Inputs(kCard1, kStart);
    EXPECT_EQ(Count(kCard1), 1);
    EXPECT_EQ(Count(kCard2), 0);
    EXPECT_EQ(CountLogLines(L"CDlgFilesMark::ThreadIOTest MISS OUT"), nMissesBefore + 1);
    EXPECT_GE(CountLogLines(L"2 3 "), 1u) << "the inputs of both devices, in poll order";
    // The worker must be joined before the old metrics return, because the local object it reports
    // to dies with this test.
    Stop();
    platform::SetMetrics(previous);
    EXPECT_EQ(metrics.triggers, 1);
    EXPECT_EQ(metrics.misses, 1);
}

TEST_F(FilesMarkEngineTest, ALostLinkIsNoReadingLoggedOncePerEpisodeAndNeverAPattern) {
    // Every input high: what a masked -1 would read as.
    AddItem(kCard2, {1, 1, 1, 1, 1, 1, 1, 1}, L"logo.orz");
    Start(Trigger(-1, 1, 1));
    // All inputs low fails the pattern, so no trigger is due before, between or after the lost
    // links.
    Inputs(kCard2, 0);
    const std::wstring kNoReading = L"NO INPUT READING SIM-CARD-2";
    const size_t nBefore = CountLogLines(kNoReading);
    for (int episode = 1; episode <= 2; ++episode) {
        Card(kCard2).SetConnected(false);
        // The link stays down for 300 ms, yet the log grows by only one line. The reading after
        // the reconnect ends the episode, so the next loss is logged again.
        platform::ManualClock::Advance(300);
        EXPECT_EQ(CountLogLines(kNoReading), nBefore + episode);
        Card(kCard2).SetConnected(true);
        Inputs(kCard2, 0);
    }
    EXPECT_EQ(m_recorder.m_nLocks, 0) << "no hand-over";
    EXPECT_TRUE(m_recorder.m_statuses.empty());
    Inputs(kCard2, 0xFF);
    EXPECT_EQ(Count(kCard2), 1) << "a real reading still triggers";
}

TEST_F(FilesMarkEngineTest, AnOpenDoorIsReportedAndNothingIsHandedOver) {
    AddItem(kCard1, kPattern, L"plate.orzx");
    Card(kCard1).SetDoorClosed(false);
    Start(Trigger(0, 1, 1));
    Inputs(kCard1, kIdle);
    Inputs(kCard1, kStart);
    EXPECT_EQ(Count(kCard1), 0);
    EXPECT_EQ(m_recorder.m_reports,
              std::vector<CString>{m_station->GetLang().GetString(L"IDS_ERR_DOOROPEN")});
    EXPECT_EQ(m_recorder.m_nLocks, 0);
    // The card is made not ready before its door is closed, so it is at no moment able to mark.
    // The next trigger then reports the text given here.
    Card(kCard1).SetReady(false, L"Laser warming up");
    Card(kCard1).SetDoorClosed(true);
    Inputs(kCard1, kIdle);
    Inputs(kCard1, kStart);
    EXPECT_EQ(m_recorder.m_reports.back(), CString(L"Laser warming up"));
    Stop();
    EXPECT_FALSE(m_engine.HasWorker());
}

TEST_F(FilesMarkEngineTest, TheReadyOutputIsActiveWhileRunningAndInactiveAfter) {
    AddItem(kCard1, kPattern, L"plate.orzx");
    // Level 1 tests an active high output and level 0 an active low one; inactive is 1 - nLevel in
    // both.
    for (int nLevel : {1, 0}) {
        SCOPED_TRACE(nLevel);
        tagEngineSetup setup = Trigger(0, 1, 50);
        // Ready ports count from 1, unlike the start port, so port 3 is bit 2 and is read back
        // with a shift by 2.
        setup.m_nReadyPort = 3;  // output 2
        setup.m_nReadyLevel = nLevel;
        Start(setup);
        platform::ManualClock::Advance(30);
        for (const wchar_t* card : {kCard1, kCard2}) {
            EXPECT_EQ((Card(card).GetOutputs() >> 2) & 1, nLevel) << "every known device";
        }
        Stop();
        // The test itself drives the outputs inactive here, after the join, so no running worker
        // can set them active again.
        CFilesMarkEngine::DriveReadyOutputs(&m_station->GetMarkMgr(), 3, nLevel, false);
        for (const wchar_t* card : {kCard1, kCard2}) {
            EXPECT_EQ((Card(card).GetOutputs() >> 2) & 1, 1 - nLevel);
        }
    }
}

TEST_F(FilesMarkEngineTest, ThePatternTest) {
    const struct {
        int startPort;
        std::vector<tagFileItem::tagCtlPort> conditions;
        uint16_t state;
        bool match;
    } cases[] = {
        {-1, {}, 0xFFFF, true},
        {-1, {1, 0, -1}, 0b001, true},
        {-1, {1, 0, -1}, 0b101, true},
        {-1, {1, 0, -1}, 0b011, false},
        {-1, {0, 7}, 0b00, true},  // any value but 1 wants the input low
        {-1, {0, 7}, 0b10, false},
        {2, {-1, -1, -1}, 0b100, false},  // the start input must be low
        {2, {}, 0b011, true},
        {-1, std::vector<tagFileItem::tagCtlPort>(17, -1), 0, true},
        {-1,
         [] {
             // Only the entry for input 16 asks for high. The 16-bit state has no such bit, so
             // even 0xFFFF cannot meet it.
             std::vector<tagFileItem::tagCtlPort> v(17, -1);
             v[16] = 1;
             return v;
         }(),
         0xFFFF, false},  // inputs from 16 on read low
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startPort << " " << c.state);
        CFilesMarkEngine engine;
        const std::vector<tagFileItem> none;
        engine.SetHost(&m_station->GetMarkMgr(), nullptr);
        tagEngineSetup setup;
        setup.m_nStartPort = c.startPort;
        // StartWorker is how the setup with the start port reaches the engine. The worker is
        // joined before IsMatchIOStatus is called directly.
        ASSERT_TRUE(engine.StartWorker(&none, setup));  // no plan devices: the worker ends
        engine.JoinWorker();
        EXPECT_EQ(engine.IsMatchIOStatus(c.conditions, c.state), c.match);
    }
}

}  // namespace

// The Mark command: a full run with its status window, counters and statistics, and every way
// a request or a run is refused or ends early.

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "markbar/DlgMarkMcd.h"
#include "platform/text/Paths.h"
#include "res/DlgMarkMgrChild.h"
#include "sim/documents/SimRectangle.h"
#include "sim/documents/SimTextShape.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::kStatus;
using markbar_test::MarkBarClockTest;
using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

// MainStore section under which these tests read and seed TOTALPARTNUM and MARKTOTALTIME.
constexpr wchar_t kSet[] = L"Default";  // the parameter set of the active document's card

// "hh:mm:ss.mmm" in milliseconds; -1 when the text is not of that form.
long long LabelMs(const CString& label) {
    int h = 0, m = 0, s = 0, ms = 0;
    // All four numbers must be read, otherwise the result is -1. The digit widths are not checked.
    // "00:01:02.345" gives ((0 * 60 + 1) * 60 + 2) * 1000 + 345 = 62345.
    if (swscanf(label.GetString(), L"%d:%d:%d.%d", &h, &m, &s, &ms) != 4)
        return -1;
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// Text of the first text shape in list order, or an empty string when the document has none. It is
// returned by value, so a text taken before a run stays as it was while the shape moves on.
std::wstring SerialText(sim::CSimDoc& doc) {
    for (CBaseShape* pShape : doc.GetShapeList())
        if (auto* pText = dynamic_cast<sim::CSimTextShape*>(pShape))
            return pText->GetText();
    return L"";
}

// A rectangle that records how the bar prepares and settles it.
class CRecordingShape : public sim::CSimRectangle {
public:
    using sim::CSimRectangle::CSimRectangle;
    // The count is noted and the hook run before the base class prepares, so a test can look at
    // the settings in force at that moment.
    void PrepareBeforeMark(tagMarkCtlData ctlData, int nCount) override {
        m_prepared.push_back(nCount);
        if (m_onPrepare)
            m_onPrepare();
        sim::CSimRectangle::PrepareBeforeMark(ctlData, nCount);
    }
    // Keeps the counts before and after the run as a pair; equal numbers mean that this run marked
    // nothing.
    void CleanupAfterMark(int nBefore, int nAfter, tagMarkCtlData ctlData) override {
        m_cleanups.push_back({nBefore, nAfter});
        sim::CSimRectangle::CleanupAfterMark(nBefore, nAfter, ctlData);
    }
    std::vector<int> m_prepared;
    std::vector<std::pair<int, int>> m_cleanups;
    // Optional: an empty function is skipped, so a test that only needs the records can leave it
    // unset.
    std::function<void()> m_onPrepare;
};

}  // namespace

// Samples the bar's fields and the status window at each poll during the run, then compares the
// samples with the card, the document and the stored statistics once Mark() is back.
TEST_F(MarkBarClockTest, AMarkShowsTheRunInTheStatusWindowAndKeepsTheStatistics) {
    Open();
    const std::wstring serialBefore = SerialText(Doc());
    Type(IDC_EDIT_TOTAL, L"3");
    struct Seen {
        CString parts;
        CString time;
        bool statusOpen;
    };
    // Declared outside the hook because the hook stays set for the second Mark() below and goes on
    // appending here.
    std::vector<Seen> polls;
    BarWindow().m_onPoll = [&](bool) {
        polls.push_back({ItemText(IDC_EDIT_PART), ItemText(IDC_STATIC_MARK_TIME), StatusOpen()});
    };
    Mark();

    ASSERT_FALSE(polls.empty());
    std::vector<CString> partsShown;
    for (const Seen& seen : polls) {
        EXPECT_TRUE(seen.statusOpen);
        // Drops repeated neighbours, so readings of 0, 0, 1, 1, 2, 3 become 0, 1, 2, 3. The number
        // of polls per part does not matter, but a skipped or falling count changes the list.
        if (partsShown.empty() || partsShown.back() != seen.parts)
            partsShown.push_back(seen.parts);
    }
    EXPECT_EQ(partsShown, (std::vector<CString>{L"0", L"1", L"2", L"3"})) << "the counter rises";
    EXPECT_FALSE(StatusOpen());
    EXPECT_EQ(ItemText(IDC_EDIT_PART), L"3");
    EXPECT_EQ(Card().GetMarkCount(), 3);
    EXPECT_TRUE(Frame().IsFrameInputEnabled());
    EXPECT_FALSE(Frame().GetFrameMarkState());
    EXPECT_EQ(Frame().GetMarkCTime(), 0);

    // Afterwards the serial number has advanced by the parts marked, and the document with
    // variable text counts as modified.
    EXPECT_NE(SerialText(Doc()), serialBefore);
    // The inequality above would accept any change; this pins the serial reached after three
    // parts.
    EXPECT_EQ(SerialText(Doc()), L"LOT-0004");
    EXPECT_TRUE(Doc().IsModified());

    // One document entry was marked; the time is what the label showed last.
    const long long shownMs = LabelMs(polls.back().time);
    // Stops the test when the label could not be read (-1) or showed no time (0), since the
    // comparisons below would then mean nothing.
    ASSERT_GT(shownMs, 0) << polls.back().time.StdString();
    // Three parts were marked, yet the statistic grows by 1 because it counts document entries.
    // The default of -1 makes a key that was never written fail the check.
    EXPECT_EQ(MainStore().GetInt(kSet, L"TOTALPARTNUM", -1), 1);
    EXPECT_EQ(MainStore().GetInt(kSet, L"MARKTOTALTIME", -1), shownMs);
    // The same figures must stand in the card's parameters in memory as well as in the store.
    EXPECT_EQ(ActiveCardPar().m_nTotalParts, 1);
    EXPECT_EQ(ActiveCardPar().m_nTotalMarkTime, shownMs);

    // A second run on the same bar: the count goes from 1 to 2, and the time must exceed the first
    // run's total instead of replacing it.
    Mark();
    EXPECT_EQ(MainStore().GetInt(kSet, L"TOTALPARTNUM", -1), 2) << "the statistics add up";
    EXPECT_GT(MainStore().GetInt(kSet, L"MARKTOTALTIME", -1), shownMs);
}

// Mark() is back only after the run, so the second request and the stop are scripted beforehand
// and fire while it is under way. The total of 1000 leaves room for both.
TEST_F(MarkBarClockTest, ARequestDuringARunIsIgnoredAndTheOperatorStopsTheRun) {
    Open();
    Type(IDC_EDIT_TOTAL, L"1000");
    // Collects the status window's handle at each poll; a second window opened by the second
    // request would add another handle to the set.
    std::set<HWND> statusWindows;
    int nPolls = 0;
    BarWindow().m_onPoll = [&](bool) {
        ++nPolls;
        statusWindows.insert(BarWindow().GetMarkStatusWnd());
    };
    markbar_test::CIdleScript script;
    script
        .When(
            "the run marks its second part", [&] { return Card().GetMarkCount() >= 2; },
            [&] { input::Send(Bar(), kMsgDoMark); })
        .When(
            "some polls after the second request", [&] { return nPolls > 200; },
            [&] { input::Click(kStatus, IDOK); });
    Mark();
    EXPECT_EQ(statusWindows.size(), 1u) << "the running window stayed the only one";
    EXPECT_EQ(Card().GetState().m_nState, 5) << "stopped";
    // Fewer parts than the total shows that the operator's click ended the run, not its natural
    // end.
    EXPECT_LT(Card().GetMarkCount(), 1000);
    // A stopped run still counts as one entry, and the ignored request adds none.
    EXPECT_EQ(MainStore().GetInt(kSet, L"TOTALPARTNUM", -1), 1) << "one run";
    EXPECT_EQ(Frame().GetMarkCTime(), 0);
}

TEST_F(MarkBarTest, RequestsTheDevicesCannotTakeAreRefusedWithTheirMessage) {
    const struct {
        const char* name;
        std::function<void(CSimMarkMgr&)> arrange;
        const wchar_t* message;
    } cases[] = {
        {"door open", [](CSimMarkMgr& m) { m.GetCard(L"SIM-CARD-1")->SetDoorClosed(false); },
         L"IDS_ERR_DOOROPEN"},
        {"not ready",
         [](CSimMarkMgr& m) { m.GetCard(L"SIM-CARD-1")->SetReady(false, L"cooling down"); },
         L"cooling down"},
        {"no device",
         [](CSimMarkMgr& m) {
             // Both cards have to go, or a connected device would be left.
             m.GetCard(L"SIM-CARD-1")->SetConnected(false);
             m.GetCard(L"SIM-CARD-2")->SetConnected(false);
         },
         L"IDC_NON_AVAILABLE_DEVICE"},
    };
    Open();
    int nPolls = 0;
    BarWindow().m_onPoll = [&](bool) { ++nPolls; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(MarkMgr());
        m_operator.ExpectMessageBox(c.message, IDOK);
        Mark();
        EXPECT_EQ(nPolls, 0);
        // The run record is not reset between cases, so this also holds that no earlier case
        // started a run.
        EXPECT_FALSE(Card().HasRunRecord());
        EXPECT_EQ(Frame().GetMarkCTime(), 0);
        // Undoes all three arrangements on both cards, whichever case ran, so that the next case
        // is refused for its own reason alone.
        for (const wchar_t* id : {L"SIM-CARD-1", L"SIM-CARD-2"}) {
            Card(id).SetDoorClosed(true);
            Card(id).SetReady(true, L"");
            Card(id).SetConnected(true);
        }
    }
}

// The refusal comes first because the mark count is not reset: it must still be 0 after "no", and
// then reaches 1 after "yes".
TEST_F(MarkBarTest, AnOfflineCardIsSwitchedOnlineOnlyWhenTheOperatorSaysYes) {
    const struct {
        int answer;
        bool marked;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // In the second case the card is still offline from the first, so entering the mode again
        // has to succeed as well.
        ASSERT_TRUE(Card().EnterOfflineMode());
        m_operator.ExpectMessageBox(L"IDC_MSG_SWITCH_ONLINE", c.answer);
        Mark();
        EXPECT_EQ(Card().IsOfflineMode(1), !c.marked);
        EXPECT_EQ(Card().GetMarkCount(), c.marked ? 1 : 0);
    }
}

TEST_F(MarkBarTest, PartCountModeRefusesAtTheTotalAndMarksOnceBelowIt) {
    ActiveCardPar().m_nPartCountMode = 1;
    SysPar().nSaveMarkedCount = 1;
    const struct {
        int partsShown;
        bool marks;
    } cases[] = {{5, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partsShown);
        // Stored before Open() so that the bar comes up with this count; the assertion on the part
        // field below confirms it. With a total of 5, a shown 5 is refused and a shown 4 leaves
        // room for one more part.
        DialogStore().SetInt(L"MARKMCD", L"m_nMarkedCount", c.partsShown);
        Open();
        Type(IDC_EDIT_TOTAL, L"5");
        ASSERT_EQ(ItemText(IDC_EDIT_PART), CString(std::to_wstring(c.partsShown).c_str()));
        if (!c.marks)
            m_operator.ExpectMessageBox(L"IDS_CURNUMGREATETOTALNUM", IDOK);
        Mark();
        EXPECT_EQ(Card().GetMarkCount(), c.marks ? 1 : 0);
        if (c.marks) {
            EXPECT_EQ(BarApi().CtlData().m_nMarkCount, 1) << "one part per run";
        }
        // The bar is closed in each round so that the next Open() takes up the newly stored count.
        Close();
    }
}

TEST_F(MarkBarTest, ObjectsMayReachHalfTheFieldButNotAHairBeyond) {
    // The field of the set is 100 wide: objects must lie within -50..50 both ways.
    constexpr double kHair = 1e-9;
    // The rectangle extends right and down from its top left corner: {-50, 50, 100, 100} covers
    // -50..50 both ways. Each other case pushes just one edge out. Moving the left edge to -50 -
    // 1e-9, for example, also moves the right edge inward, to 50 - 1e-9.
    const struct {
        const char* name;
        RectF rect;  // X, Y (top), width, height
        bool fits;
    } cases[] = {
        {"exactly the field", {-50, 50, 100, 100}, true},
        {"right edge beyond", {-50, 50, 100 + kHair, 100}, false},
        {"left edge beyond", {-50 - kHair, 50, 100, 100}, false},
        {"top beyond", {-50, 50 + kHair, 100, 100}, false},
        {"bottom beyond", {-50, 50, 100, 100 + kHair}, false},
    };
    Open();
    int nRun = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = L"docs\\field" + std::to_wstring(nRun++) + L".orz";
        // Each case gets a document of its own, field0.orz to field4.orz, so that an oversized
        // rectangle from an earlier case does not decide a later one.
        sim::CSimDoc* pDoc = Frame().NewDoc(PathAppend(m_station.Folder(), name.c_str()));
        pDoc->AddShape(std::make_unique<sim::CSimRectangle>(c.rect));
        // The card's count runs on through the cases, so the result is measured against its value
        // just before this run.
        const int nCountBefore = Card().GetMarkCount();
        if (!c.fits)
            m_operator.ExpectMessageBox(L"TEXT_MARK_SIZE_OVERFLOW", IDOK);
        Mark();
        EXPECT_EQ(Card().GetMarkCount(), nCountBefore + (c.fits ? 1 : 0));
        EXPECT_EQ(Frame().GetMarkCTime(), 0);
    }
}

TEST_F(MarkBarTest, ARunTheServiceRefusesOpensNoWindowButSettlesTheShapes) {
    // Starts at 0 so that the 1 seen during preparation can only have been set for the run, and
    // the 0 afterwards shows it was put back.
    SysPar().nMarkAct = 0;
    auto shape = std::make_unique<CRecordingShape>(RectF{-10, 10, 20, 20});
    // Taken before the move: the document then owns the shape, but the object stays at the same
    // address, so the reference remains valid as long as the document keeps it.
    CRecordingShape& recorder = *shape;
    Doc().AddShape(std::move(shape));
    // A value the setting does not take here, so a hook that never ran is told apart from a
    // setting of 0.
    int nMarkActDuring = -1;
    recorder.m_onPrepare = [&] { nMarkActDuring = SysPar().nMarkAct; };
    Open();
    // A red light keeps the card busy: it takes no marking run.
    tagPathData path;
    path.m_points = {{0, 0}, {1, 1}};
    tagMarkCtlData redLight;
    ASSERT_TRUE(MarkMgr().MarkPaths(L"SIM-CARD-1", {path}, &redLight, &ActiveCardPar()));
    int nPolls = 0;
    BarWindow().m_onPoll = [&](bool) { ++nPolls; };
    m_operator.ExpectMessageBox(L"IDS_NO_AVAILABLE_DEVICE_OR_DOC", IDOK);
    Mark();
    EXPECT_EQ(nPolls, 0) << "no status window";
    // Preparation and cleanup must come in pairs even when the run is refused. The assertions also
    // guard the access to element 0 below.
    ASSERT_EQ(recorder.m_prepared.size(), 1u);
    ASSERT_EQ(recorder.m_cleanups.size(), 1u);
    EXPECT_EQ(recorder.m_cleanups[0].first, recorder.m_cleanups[0].second) << "nothing marked";
    EXPECT_EQ(nMarkActDuring, 1);
    EXPECT_EQ(SysPar().nMarkAct, 0) << "restored";
    EXPECT_TRUE(Frame().IsFrameInputEnabled());
}

TEST_F(MarkBarClockTest, TheTimeLabelNeverShowsLessThanTenMilliseconds) {
    Open();
    int nPolls = 0;
    CString label;
    BarWindow().m_onPoll = [&](bool) {
        // Only the first poll is kept; later ones would overwrite the label with a longer time.
        if (nPolls++ == 0)
            label = ItemText(IDC_STATIC_MARK_TIME);
    };
    markbar_test::CIdleScript script;
    // The first poll comes before any time has passed since the hand-over.
    script.When(
        "the status window is up", [&] { return StatusOpen(); },
        [] { input::Send(kStatus, WM_TIMER, CDlgMarkStatus::kPollTimerId); });
    // Waits for the counted poll before closing the window, so the label has been captured by
    // then.
    script.When(
        "the first poll", [&] { return nPolls > 0; }, [] { input::Click(kStatus, IDOK); });
    Mark();
    EXPECT_EQ(label, L"00:00:00.010");
}

// The statistics are 32-bit keys: the time is held at the largest value instead of wrapping
// to a negative one, and a part count that does not fit starts again at 0.
TEST_F(MarkBarTest, StatisticsThatOutgrowTheirKeysNeverTurnNegative) {
    // One below the limit, so any real run passes it: adding 10 ms in 32 bits would wrap to
    // -2147483640. The two keys differ on overflow: the time stays at INT_MAX, while the part
    // count at INT_MAX goes to 0 with the next entry.
    MainStore().SetInt(kSet, L"MARKTOTALTIME", INT_MAX - 1);
    MainStore().SetInt(kSet, L"TOTALPARTNUM", INT_MAX);
    Open();
    Mark();
    ASSERT_EQ(Card().GetMarkCount(), 1);
    EXPECT_EQ(MainStore().GetInt(kSet, L"MARKTOTALTIME", -1), INT_MAX);
    EXPECT_EQ(MainStore().GetInt(kSet, L"TOTALPARTNUM", -1), 0);
}

// A total the edit's range refuses (0 to 999999999) is refused on every way to a run: the
// operator sees the range message once, and nothing is handed to a card.
TEST_F(MarkBarTest, ATotalOutOfRangeIsRefusedOnEveryWayToARun) {
    const struct {
        const char* name;
        bool multiCard;
        std::function<markui::InputResult(HWND hBar)> request;
    } cases[] = {
        {"the Mark button", false,
         [](HWND hBar) { return input::Click(markui::WindowRef::Of(hBar), IDC_BUTTON_MARK); }},
        {"the host's mark message", false,
         [](HWND hBar) { return input::Send(markui::WindowRef::Of(hBar), kMsgDoMark); }},
        {"the Red light button", false,
         [](HWND hBar) { return input::Click(markui::WindowRef::Of(hBar), IDC_BUTTON_REDLIGHT); }},
        {"the host's red-light message", false,
         [](HWND hBar) {
             return input::Send(markui::WindowRef::Of(hBar), kMsgRedLight,
                                reinterpret_cast<WPARAM>(hBar));
         }},
        {"the multi-card Mark button", true,
         [](HWND hBar) { return input::Click(markui::WindowRef::Of(hBar), IDC_BUTTON_MARK); }},
    };
    // This is the range message of MFC's own data validation, so it is compared as full text and
    // not by a resource name as elsewhere.
    const std::wstring kRange = L"Please enter an integer between 0 and 999999999.";
    Open();
    int nPolls = 0;
    // A run that started anyway ends at its first poll, so that the case ends.
    BarWindow().m_onPoll = [&](bool) {
        // The poll is counted even as the run is being ended, so a run that should not have
        // started still fails the check for 0 polls below.
        if (nPolls++ == 0) {
            Card().Stop();
            input::Send(kStatus, kMsgCloseStatus);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Check(IDC_CHK_MULTIMARK, c.multiCard ? 1 : 0);
        // Above 999999999 but below the 32-bit limit of 2147483647, so the number itself can be
        // read and it is the range that refuses it.
        Type(IDC_EDIT_TOTAL, L"1234567890");
        // The transcript grows over all cases; exactly one more entry than here means the operator
        // was asked once, not once per check.
        const size_t nAsked = m_operator.Transcript().size();
        m_operator.ExpectMessageBox(kRange, IDOK);
        Deliver(c.request(BarWindow().GetSafeHwnd()));
        const auto transcript = m_operator.Transcript();
        ASSERT_EQ(transcript.size(), nAsked + 1) << Questions();
        EXPECT_EQ(transcript.back().text, kRange);
        EXPECT_EQ(nPolls, 0) << "no status window";
        EXPECT_FALSE(Card().HasRunRecord());
        EXPECT_FALSE(Card(L"SIM-CARD-2").HasRunRecord());
        EXPECT_FALSE(BarWindow().IsMarkBusy());
        EXPECT_TRUE(BarWindow().IsMarkIdle());
        EXPECT_EQ(Frame().GetMarkCTime(), 0);
        // A valid total goes back in before the layout changes, so the refused one does not carry
        // over into the next case.
        Type(IDC_EDIT_TOTAL, L"1");
        Check(IDC_CHK_MULTIMARK, 0);
    }
}

// The pen editor refuses a value the card cannot take: the run is abandoned, and the bar is
// idle again, not left busy.
TEST_F(MarkBarTest, ARunThePenEditorRefusesLeavesTheBarIdle) {
    const struct {
        const char* name;
        UINT message;  // 0: the Mark button
        size_t refusals;
    } cases[] = {
        {"the host's mark message", kMsgDoMark, 1},
        // The click takes the focus from the field, which the editor checks as well.
        {"the Mark button", 0, 2},
    };
    Open();
    const markui::WindowRef kEditor = markui::WindowRef::Class("CDlgMarkMgrChild");
    // Typed once, before the loop: the refused speed stays in the editor, so both cases meet the
    // same value.
    Deliver(input::EnterText(kEditor, IDC_EDIT_SPEED, L"99999", false));
    int nPolls = 0;
    BarWindow().m_onPoll = [&](bool) {
        if (nPolls++ == 0) {
            Card().Stop();
            input::Send(kStatus, kMsgCloseStatus);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One answer is queued per expected box: one for the message, two for the click, whose
        // focus change triggers an extra check.
        for (size_t i = 0; i < c.refusals; ++i)
            m_operator.ExpectMessageBox(L"IDS_SPDGREATEMAXSPD", IDOK);
        if (c.message != 0)
            Deliver(input::Send(Bar(), c.message));
        else
            Mark();
        // No answer may be left over, which shows that the editor refused as often as the case
        // says.
        EXPECT_EQ(m_operator.PendingAnswers(), 0u);
        EXPECT_EQ(nPolls, 0);
        EXPECT_FALSE(Card().HasRunRecord());
        EXPECT_FALSE(BarWindow().IsMarkBusy());
        EXPECT_TRUE(BarWindow().IsMarkIdle());
        EXPECT_EQ(Frame().GetMarkCTime(), 0);
    }
}

// Multi-card marking from the control bar: the layout of the multi-card check box, the mark and
// red-light runs of every card followed in the task window, the devices a run leaves out or
// refuses for, the association by order, and the scheme the host asks the bar to load.

#include <gtest/gtest.h>

#include "markbar/DlgMarkMcd.h"
#include "res/DlgMarkMulStatus.h"
#include "sim/documents/SimTextShape.h"
#include "status/DlgMarkMulStatus.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::MarkBarClockTest;
using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

const markui::WindowRef kTask = markui::WindowRef::Class("CDlgMarkMulStatus");

constexpr wchar_t kCard1[] = L"SIM-CARD-1";
constexpr wchar_t kCard2[] = L"SIM-CARD-2";
constexpr wchar_t kCard3[] = L"SIM-CARD-3";

bool TaskOpen() {
    return markui::ResolveWindow(kTask) != nullptr;
}

CString TaskStatusLine() {
    CWnd* pTask = CWnd::FromHandle(markui::ResolveWindow(kTask));
    CString text;
    if (pTask)
        pTask->GetDlgItemText(IDC_STATIC_MUL_STATUS, text);
    return text;
}

bool RedLightShows(CSimCard& card) {
    const tagMarkerState state = card.GetState();
    return state.m_nState == 2 && state.m_ctlData.m_nRedLight != 0;
}

std::wstring SerialText(sim::CSimDoc& doc) {
    for (CBaseShape* pShape : doc.GetShapeList())
        if (auto* pText = dynamic_cast<sim::CSimTextShape*>(pShape))
            return pText->GetText();
    return L"";
}

}  // namespace

class MultiCardTest : public MarkBarTest {
protected:
    explicit MultiCardTest(sim::SimStationConfig config = Config(0.01))
        : MarkBarTest(std::move(config)) {
        SysPar().nExitWhenMarkFinished = 1;
    }

    // The open document at `index` in the host's order.
    CString DocPath(size_t index) {
        std::vector<CBaseDoc*> docs;
        Frame().GetAllBaseDocs(docs);
        return index < docs.size() ? docs[index]->GetPathName() : CString();
    }
    // Every document on card 1 except the last, which card 2 marks.
    void GiveLastDocToCard2() {
        std::vector<CBaseDoc*> docs;
        Frame().GetAllBaseDocs(docs);
        ASSERT_TRUE(MarkMgr().AssocDocToDev(docs.back()->GetPathName(), kCard2));
    }
    void MultiOn() { Check(IDC_CHK_MULTIMARK, 1); }
    // The questions asked since `from` (an index into the transcript), their texts.
    std::vector<std::wstring> QuestionsSince(size_t from) const {
        std::vector<std::wstring> texts;
        const auto transcript = m_operator.Transcript();
        for (size_t i = from; i < transcript.size(); ++i)
            texts.push_back(transcript[i].text);
        return texts;
    }
    size_t QuestionCount() const { return m_operator.Transcript().size(); }
};

// Three cards and two open documents.
class MultiCardThreeCardsTest : public MultiCardTest {
protected:
    static sim::SimStationConfig ThreeCardsTwoDocs() {
        sim::SimStationConfig config = Config(0.01);
        SimCardConfig third;
        third.m_strDevID = kCard3;
        third.m_nCardType = 6;
        config.m_cards.push_back(third);
        config.m_docs = {L"docs\\plate.orzx", L"docs\\logo.orz"};
        return config;
    }
    MultiCardThreeCardsTest() : MultiCardTest(ThreeCardsTwoDocs()) {}
};

class MultiCardClockTest : public MarkBarClockTest {};

TEST_F(MultiCardTest, TheCheckBoxSwitchesTheLayoutAndTheOfflineButtonNeedsRightSeven) {
    const struct { bool offlineRight; } cases[] = {{true}, {false}};
    auto visible = [this](int id) { return BarWindow().GetDlgItem(id)->IsWindowVisible() != 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offlineRight);
        Frame().SetUserPower(7, c.offlineRight);
        Open();
        MultiOn();
        for (int id : {IDC_CHECK_REDLIGHTOUTLINE, IDC_CHECK_AUTO_REDLIGHT, IDC_CHECK_CONTINUOUSRED,
                       IDC_BUTTON_OFFLINE})
            EXPECT_FALSE(visible(id)) << id;
        for (int id :
             {IDC_BUTTON_CLEARCOUNT, IDC_BTN_MULTI_PARAM, IDC_BTN_DEVDOC, IDC_CHK_MARKACTDOC})
            EXPECT_TRUE(visible(id)) << id;
        EXPECT_EQ(ItemText(IDC_BUTTON_MARK), Text(L"IDS_MULTI_MARK"));
        EXPECT_EQ(ItemText(IDC_BUTTON_REDLIGHT), Text(L"IDS_MULTI_REDLIGHT"));
        EXPECT_TRUE(BarWindow().bGetMulMark());

        Check(IDC_CHK_MARKACTDOC, 0);
        Check(IDC_CHK_MULTIMARK, 0);
        EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHK_MARKACTDOC), BST_CHECKED)
            << "one device marks the active document";
        for (int id : {IDC_CHECK_REDLIGHTOUTLINE, IDC_CHECK_AUTO_REDLIGHT, IDC_CHECK_CONTINUOUSRED})
            EXPECT_TRUE(visible(id)) << id;
        for (int id :
             {IDC_BUTTON_CLEARCOUNT, IDC_BTN_MULTI_PARAM, IDC_BTN_DEVDOC, IDC_CHK_MARKACTDOC})
            EXPECT_FALSE(visible(id)) << id;
        EXPECT_EQ(visible(IDC_BUTTON_OFFLINE), c.offlineRight);
        EXPECT_EQ(ItemText(IDC_BUTTON_MARK), Text(L"IDC_BUTTON_MARK"));
        EXPECT_EQ(ItemText(IDC_BUTTON_REDLIGHT), Text(L"IDC_BUTTON_REDLIGHT"));
        Close();
    }
}

// A device with its door open or not ready is left out after one message naming it; the run
// goes ahead on the others, and the serial number advances by what was marked.
TEST_F(MultiCardTest, ADeviceThatCannotMarkIsNamedAndLeftOutOfTheRun) {
    SysPar().nMarkAct = 0;
    const CString kDoor = L"[SIM-CARD-2]" + Text(L"IDS_ERR_DOOROPEN");
    const CString kCooling = L"[SIM-CARD-2]cooling down";
    const struct {
        const char* name;
        bool doorClosed;
        bool ready;
        std::vector<std::wstring> messages;
    } cases[] = {
        {"door open", false, true, {kDoor.StdString()}},
        {"not ready", true, false, {kCooling.StdString()}},
        {"door open and not ready", false, false, {kDoor.StdString(), kCooling.StdString()}},
    };
    GiveLastDocToCard2();
    Open();
    MultiOn();
    int nRuns = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Card(kCard2).SetDoorClosed(c.doorClosed);
        Card(kCard2).SetReady(c.ready, L"cooling down");
        for (size_t i = 0; i < c.messages.size(); ++i)
            m_operator.ExpectMessageBox(L"[SIM-CARD-2]", IDOK);
        const size_t nAsked = QuestionCount();
        Mark();
        ++nRuns;
        EXPECT_EQ(QuestionsSince(nAsked), c.messages);
        EXPECT_EQ(Card(kCard1).GetMarkCount(), nRuns) << "the other card marked";
        EXPECT_EQ(Card(kCard1).GetState().m_nState, 4);
        EXPECT_EQ(Card(kCard2).GetMarkCount(), 0);
        EXPECT_FALSE(TaskOpen()) << "it closed when the run was finished";
        EXPECT_EQ(BarWindow().GetMulStatusDlg(), nullptr);
        EXPECT_TRUE(Frame().IsFrameInputEnabled()) << "the devices are free again";
        EXPECT_EQ(SerialText(Doc()), nRuns == 1   ? L"LOT-0002"
                                     : nRuns == 2 ? L"LOT-0003"
                                                  : L"LOT-0004");
    }

    // With every device refused nothing is handed over and no task window opens.
    Card(kCard1).SetDoorClosed(false);
    Card(kCard2).SetDoorClosed(false);
    Card(kCard2).SetReady(true, L"");
    m_operator.ExpectMessageBox(L"[SIM-CARD-1]", IDOK);
    m_operator.ExpectMessageBox(L"[SIM-CARD-2]", IDOK);
    Mark();
    EXPECT_EQ(Card(kCard1).GetMarkCount(), nRuns);
    EXPECT_TRUE(Frame().IsFrameInputEnabled());
}

TEST_F(MultiCardTest, ACardStillMarkingBlocksBothMultiCardButtons) {
    Open();
    MultiOn();
    tagPathData path;
    path.m_points = {{0, 0}, {1, 1}};
    tagMarkCtlData redLight;
    ASSERT_TRUE(MarkMgr().MarkPaths(kCard2, {path}, &redLight, &ActiveCardPar()));
    for (int id : {IDC_BUTTON_MARK, IDC_BUTTON_REDLIGHT}) {
        SCOPED_TRACE(id);
        const size_t nAsked = QuestionCount();
        m_operator.ExpectMessageBox(L"ID_MARK_WARNING", IDOK);
        Click(id);
        const auto transcript = m_operator.Transcript();
        ASSERT_EQ(transcript.size(), nAsked + 1);
        EXPECT_EQ(transcript.back().type & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
        EXPECT_EQ(Card(kCard1).GetMarkCount(), 0);
        EXPECT_FALSE(Card(kCard1).HasRunRecord());
    }
}

// Refusals before anything is handed over; an offline card is switched online without a
// question.
TEST_F(MultiCardTest, ARunIsRefusedBeforeTheHandOverWithItsMessage) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const wchar_t* message;  // null: the run goes ahead
    } cases[] = {
        {"no document on any device",
         [this] {
             SysPar().nMarkAct = 0;
             MarkMgr().DeAllDocFromDev(kCard1);
         },
         L"IDS_NO_AVAILABLE_DEVICE_OR_DOC"},
        {"the active document has no device and the association is cancelled",
         [this] {
             SysPar().nMarkAct = 1;
             SysPar().nAutoAss = 0;
             MarkMgr().DeAllDocFromDev(kCard1);
         },
         L"IDC_DOC_ASSOCIATE_DEVICE"},
        {"a card that stays offline",
         [this] {
             ASSERT_TRUE(Card(kCard1).EnterOfflineMode());
             Card(kCard1).SetFault(SimCardOp::LeaveOffline, 1, false);
         },
         L"IDC_SWITCH_MODE_FAIL"},
        {"a card that goes online",
         [this] {
             ASSERT_TRUE(Card(kCard1).IsOfflineMode(1)) << "still offline from the case before";
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        MultiOn();
        c.arrange();
        if (c.message)
            m_operator.ExpectMessageBox(c.message, IDOK);
        markbar_test::CIdleScript script;
        if (c.message && std::wstring(c.message) == L"IDC_DOC_ASSOCIATE_DEVICE")
            script.When(
                "the association dialog",
                [] { return markui::ResolveWindow(markui::WindowRef::Class("CDlgDevDoc")); },
                [] { input::Key(markui::WindowRef::Class("CDlgDevDoc"), VK_ESCAPE); });
        const size_t nAsked = QuestionCount();
        Mark();
        EXPECT_EQ(QuestionsSince(nAsked).size(), c.message ? 1u : 0u) << Questions();
        EXPECT_EQ(Card(kCard1).GetMarkCount(), c.message ? 0 : 1);
        EXPECT_TRUE(Frame().IsFrameInputEnabled());
        Close();
        Card(kCard1).ClearMarkCount();
        for (size_t i = 0; i < 3; ++i)
            MarkMgr().AssocDocToDev(DocPath(i), kCard1);
    }
}

TEST_F(MultiCardThreeCardsTest, AssociationByOrderGivesEachOfTheFirstDevicesOneDocument) {
    SysPar().nAutoAssAsNo = 1;
    SysPar().nMarkAct = 0;
    ASSERT_TRUE(MarkMgr().AssocDocToDev(DocPath(1), kCard3));
    Open();
    MultiOn();
    Mark();
    EXPECT_EQ(MarkMgr().GetDevNoByDocId(DocPath(0)), kCard1);
    EXPECT_EQ(MarkMgr().GetDevNoByDocId(DocPath(1)), kCard2);
    std::vector<CString> third;
    Card(kCard3).GetDocPaths(third);
    EXPECT_TRUE(third.empty()) << "the third device has no document left";
    EXPECT_EQ(Card(kCard1).GetMarkCount(), 1);
    EXPECT_EQ(Card(kCard2).GetMarkCount(), 1);
    EXPECT_EQ(Card(kCard3).GetMarkCount(), 0);
}

TEST_F(MultiCardTest, TheHostLoadsTheSchemeOnlyForMultiCardMarkingWithDevicesAndAPath) {
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"multi-card marking off", [] {}},
        {"no devices",
         [this] {
             BarWindow().bSetMulMark(true);
             Card(kCard1).SetConnected(false);
             Card(kCard2).SetConnected(false);
         }},
        {"no scheme path",
         [this] {
             BarWindow().bSetMulMark(true);
             SysPar().strDevDocScheme = L"";
         }},
    };
    const CString strScheme = SysPar().strDevDocScheme;
    ASSERT_FALSE(strScheme.IsEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.arrange();
        const int nChanges = Frame().GetAssociationChanges();
        EXPECT_EQ(BarWindow().SendMessage(kMsgLoadMultiScheme, 0, 0), 0);
        EXPECT_EQ(Frame().GetAssociationChanges(), nChanges);
        EXPECT_EQ(SysPar().nAutoAss, 1);
        EXPECT_EQ(MarkMgr().GetDevNoByDocId(DocPath(2)), kCard1) << "nothing loaded";
        Close();
        DialogStore().SetInt(L"MARKMCD", L"IsMulMark", 0);  // the bar saved the member
        SysPar().strDevDocScheme = strScheme;
        Card(kCard1).SetConnected(true);
        Card(kCard2).SetConnected(true);
    }

    // The host's setter is enough: the check box stays as it was.
    Open();
    BarWindow().bSetMulMark(true);
    const int nChanges = Frame().GetAssociationChanges();
    EXPECT_EQ(BarWindow().SendMessage(kMsgLoadMultiScheme, 0, 0), 0);
    EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHK_MULTIMARK), BST_UNCHECKED);
    EXPECT_EQ(Frame().GetAssociationChanges(), nChanges + 1);
    EXPECT_EQ(SysPar().nAutoAss, 0);
    // The sample scheme: plate and serial on card 1, logo on card 2.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(MarkMgr().GetDevNoByDocId(DocPath(i)), i < 2 ? kCard1 : kCard2) << i;
}

// The task window follows the run with the bar's event signalled and closes by itself when
// "exit when finished" is on; otherwise it stays with "Mark finished!" until Exit.
TEST_F(MultiCardClockTest, TheRunEndsInTheTaskWindowWhichClosesOnlyWhenAskedTo) {
    SysPar().nMarkAct = 0;
    for (int nExit : {1, 0}) {
        SCOPED_TRACE(nExit);
        SysPar().nExitWhenMarkFinished = nExit;
        Open();
        Check(IDC_CHK_MULTIMARK, 1);
        Type(IDC_EDIT_TOTAL, L"2");
        bool bSeenOpen = false;
        bool bEventSet = false;
        tagMarkCtlData handedOver;
        markbar_test::CIdleScript script;
        script.When(
            "the task window", [] { return TaskOpen(); },
            [&] {
                bSeenOpen = BarWindow().GetMulStatusDlg() != nullptr;
                bEventSet = WaitForSingleObject(BarWindow().GetMarkEvent(), 0) == WAIT_OBJECT_0;
                handedOver = Card(kCard1).GetState().m_ctlData;
            });
        if (nExit == 0)
            script.When(
                "the run finished", [] { return TaskStatusLine() == L"Mark finished!"; },
                [] { input::Click(kTask, IDC_BTN_EXIT); });
        Mark();
        EXPECT_EQ(script.Done(), nExit == 0 ? 2u : 1u);
        EXPECT_TRUE(bSeenOpen);
        EXPECT_TRUE(bEventSet) << "the task window tells the service it is up";
        EXPECT_TRUE(handedOver.m_bMulMark);
        EXPECT_EQ(handedOver.m_nMarkCount, 2);
        EXPECT_EQ(handedOver.m_nRedLight, 0);
        EXPECT_FALSE(TaskOpen());
        EXPECT_EQ(BarWindow().GetMulStatusDlg(), nullptr);
        EXPECT_EQ(WaitForSingleObject(BarWindow().GetMarkEvent(), 0), WAIT_TIMEOUT) << "reset";
        EXPECT_EQ(Card(kCard1).GetMarkCount(), 2);
        EXPECT_FALSE(BarWindow().IsMarkBusy()) << "a multi-card run keeps no bar state";
        Card(kCard1).ClearMarkCount();
        Close();
    }
}

// The red light traces every document on every card, whatever "MarkAct" says, until the
// operator stops all devices in the task window.
TEST_F(MultiCardTest, TheMultiCardRedLightRunsUntilTheOperatorStopsAll) {
    SysPar().nMarkAct = 1;
    GiveLastDocToCard2();
    Open();
    MultiOn();
    m_operator.ExpectMessageBox(L"ID_STOP_ALL_WARNING", IDYES);
    bool bBothLit = false;
    markbar_test::CIdleScript script;
    script.When(
        "both cards show the red light",
        [&] { return TaskOpen() && RedLightShows(Card(kCard1)) && RedLightShows(Card(kCard2)); },
        [&] {
            bBothLit = Card(kCard2).GetState().m_ctlData.m_bMulMark;
            input::Click(kTask, IDC_BTN_STOP_ALL);
        });
    Click(IDC_BUTTON_REDLIGHT);
    EXPECT_TRUE(bBothLit);
    EXPECT_FALSE(TaskOpen());
    EXPECT_EQ(Card(kCard1).GetState().m_nState, 5);
    EXPECT_EQ(Card(kCard2).GetState().m_nState, 5);
    EXPECT_EQ(Card(kCard1).GetMarkCount(), 0) << "a red light marks nothing";
    EXPECT_TRUE(Frame().IsFrameInputEnabled());
}

// The automatic red light sends to the bar while it traces; the run stops it (handling what it
// sends) before the hand-over and does not start it again.
TEST_F(MultiCardClockTest, TheAutomaticRedLightEndsBeforeAMultiCardRun) {
    SysPar().nExitWhenMarkFinished = 1;
    Open();
    Click(IDC_CHECK_AUTO_REDLIGHT);
    ASSERT_TRUE(BarApi().AutoRedLightThreadRunning());
    Doc().SelectShape(0, true);
    ASSERT_TRUE(markui::WaitFor([&] { return RedLightShows(Card()); }, 200));
    Check(IDC_CHK_MULTIMARK, 1);
    const int nFrameEnds = Frame().GetAutoRedLightEnds();
    Mark();
    EXPECT_EQ(Card().GetMarkCount(), 1) << "the red light made way for the run";
    EXPECT_EQ(Frame().GetAutoRedLightEnds(), nFrameEnds + 1) << "the frame's side ended too";
    EXPECT_FALSE(BarApi().AutoRedLightThreadRunning());
    EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_AUTO_REDLIGHT), BST_UNCHECKED);
    platform::ManualClock::Advance(3 * CAutoRedLight::kCycleMs);
    EXPECT_FALSE(RedLightShows(Card())) << "not restarted";
}

// Runs of the multi-file dialog, offline downloads and single runs carry the automatic
// red-light flag too: a card busy with one still blocks both multi-card buttons. Only the bar's
// own automatic red light makes way (it ends before the busy test).
TEST_F(MultiCardTest, ACardBusyWithARunFlaggedAutomaticRedLightBlocksAMultiCardRun) {
    Open();
    MultiOn();
    SimRunPlan plan;
    plan.m_ctlData.m_bMulMark = true;
    plan.m_ctlData.m_nAutoRedLight = 1;
    plan.m_ctlData.m_nMarkCount = 1000000;
    plan.m_docs.push_back(SimRunDoc{DocPath(0), 1000});
    ASSERT_TRUE(Card(kCard2).StartRun(plan));
    // A run that started anyway ends once its task window is up, so that the case ends.
    const int nHook = platform::AddIdleHook([this] {
        if (TaskOpen())
            MarkMgr().StopMark(L"", 1);
        return false;
    });
    for (int id : {IDC_BUTTON_MARK, IDC_BUTTON_REDLIGHT}) {
        SCOPED_TRACE(id);
        const size_t nAsked = QuestionCount();
        m_operator.ExpectMessageBox(L"ID_MARK_WARNING", IDOK);
        Click(id);
        EXPECT_EQ(QuestionsSince(nAsked).size(), 1u) << Questions();
        EXPECT_FALSE(Card(kCard1).HasRunRecord()) << "nothing started beside the busy card";
        EXPECT_FALSE(TaskOpen());
    }
    platform::RemoveIdleHook(nHook);
    Card(kCard2).Stop();
}

// Check box 30044 shows "MarkAct" at all times: as multi-card marking comes on, after the
// operator's choice, and after switching multi-card marking off (which marks the active
// document only, the box ticked and the setting on). A run marks what the box shows.
TEST_F(MultiCardTest, TheActiveDocumentBoxAndItsSettingAgreeThroughTheSwitch) {
    SysPar().nMarkAct = 0;
    Open();
    auto agree = [this](const char* step) {
        const int nBox = BarWindow().IsDlgButtonChecked(IDC_CHK_MARKACTDOC) == BST_CHECKED;
        EXPECT_EQ(nBox, SysPar().nMarkAct) << step;
    };
    MultiOn();
    agree("multi-card on");
    Check(IDC_CHK_MARKACTDOC, 1);
    agree("ticked");
    Check(IDC_CHK_MARKACTDOC, 0);
    agree("unticked");
    Check(IDC_CHK_MULTIMARK, 0);
    agree("multi-card off");
    EXPECT_EQ(SysPar().nMarkAct, 1) << "one device marks the active document";
    MultiOn();
    agree("multi-card on again");
    Mark();
    EXPECT_EQ(Card(kCard1).GetDocStates().size(), SysPar().nMarkAct != 0 ? 1u : 3u)
        << "the run marked what the box showed";
}

// A card whose link drops during a run ends the run in error, whether the card ends its run
// itself or goes on reporting "marking" with its link gone; the main card then gives no
// finish signal, which it gives only after a run in which no card failed.
TEST_F(MultiCardClockTest, ACardLostDuringTheRunEndsItWithoutTheMainCardsFinishSignal) {
    const struct {
        const char* name;
        bool loseLink;
        bool keepsMarking;  // the card goes on reporting "marking" without its link
        bool finishSignal;
    } cases[] = {
        {"the card ends its run as its link goes", true, false, false},
        {"the card stays marking with its link gone", true, true, false},
        {"every card finishes", false, false, true},
    };
    SysPar().nMarkAct = 0;
    SysPar().nExitWhenMarkFinished = 1;
    SysPar().nMainDev = 1;
    Card(kCard1).SetMainDev(1);
    for (tagCardPar& par : Frame().GetParaMgr()->GetCardParList()) {
        par.m_nFinishPort = 3;
        par.m_nFinishLevel = 0;
        par.m_nFinishValue = 7;
    }
    std::vector<CBaseDoc*> docs;
    Frame().GetAllBaseDocs(docs);
    ASSERT_TRUE(MarkMgr().AssocDocToDev(docs.back()->GetPathName(), kCard2));
    auto finishSignals = [this] {
        size_t n = 0;
        for (const SimOutputWrite& write : Card(kCard1).GetOutputWrites())
            n += write.m_nPort == 3 && write.m_nLevel == 1 && write.m_nArg == 7;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Card(kCard2).SetFault(SimCardOp::LinkLossKeepsRun, c.keepsMarking ? 1 : 0, false);
        Open();
        Check(IDC_CHK_MULTIMARK, 1);
        Type(IDC_EDIT_TOTAL, L"3");
        const size_t nSignalsBefore = finishSignals();
        int nCard2State = -1;
        markbar_test::CIdleScript script;
        if (c.loseLink)
            script.When(
                "card 2 marks", [&] { return TaskOpen() && Card(kCard2).GetState().m_nState == 2; },
                [&] {
                    Card(kCard2).SetConnected(false);
                    nCard2State = Card(kCard2).GetState().m_nState;
                });
        Mark();
        EXPECT_FALSE(TaskOpen()) << "the run ended and the window closed by itself";
        EXPECT_EQ(Card(kCard1).GetState().m_nState, 4);
        if (c.loseLink) {
            EXPECT_EQ(nCard2State, c.keepsMarking ? 2 : 10);
        }
        EXPECT_EQ(finishSignals(), nSignalsBefore + (c.finishSignal ? 1 : 0));
        EXPECT_TRUE(Frame().IsFrameInputEnabled());
        Close();
        Card(kCard2).SetConnected(true);
        Card(kCard2).Stop();
        Card(kCard1).ClearMarkCount();
        Card(kCard2).ClearMarkCount();
    }
}

/*
 * Runs the single status window modally and checks how it closes, what it shows, where it opens
 * and how it handles keys. The scripted owner is polled while the window is open: a poll that
 * returns true ends DoModal with IDOK, and the same callback serves as the place to inspect the
 * live window. Input is queued before DoModal and gives back a receipt, which a poll can watch to
 * learn that a key was handled. Card states read 2 for marking, 3 for paused and 5 for stopped.
 */
#include "status/DlgMarkStatus.h"

#include <gtest/gtest.h>

#include "core/RunLog.h"
#include "host/BaseDoc.h"
#include "host/BaseShape.h"
#include "host/FrameMessages.h"
#include "sim/documents/SimDoc.h"
#include "tests/status/DlgMarkStatusTestApi.h"
#include "tests/status/StatusFixture.h"

using markui::WindowRef;
namespace input = markui::input;
using status_test::CScriptedOwner;
using status_test::StatusWindowTest;

namespace {

// Found by class name, so keys and clicks can be queued before the window exists.
const WindowRef kStatus = WindowRef::Class("CDlgMarkStatus");

class DlgMarkStatusTest : public StatusWindowTest {
protected:
    // The last position is remembered beyond the life of a dialog, so without this reset the
    // placement tests would depend on which test ran before them.
    void SetUp() override { CDlgMarkStatusTestApi::ResetPlacementMemory(); }

    // The parameter set of the active document asks (or not) to continue before stopping.
    void SetAskToContinue(bool bAsk) {
        CBaseDoc* pDoc = Frame().GetActiveBaseDoc();
        ASSERT_NE(pDoc, nullptr);
        // The set is looked up through the active document's path; a negative index means that
        // none was found and must not reach the list access below.
        const int nIndex = MarkMgr().GetCardParIdxByDocName(pDoc->GetPathName());
        ASSERT_GE(nIndex, 0);
        Frame().GetParaMgr()->GetCardParList()[nIndex].m_nAskToContinue = bAsk ? 1 : 0;
    }

    CScriptedOwner m_owner;
    CRect m_rcView{100, 100, 900, 700};
};

TEST_F(DlgMarkStatusTest, ClosesWithOkWhenThePollReportsTheEndAndNotBefore) {
    // Polls are numbered from 0, so the true at number 4 comes on the fifth call, and a count of 5
    // shows that no poll followed it.
    m_owner.m_poll = [](int nPoll) { return nPoll == 4; };
    CDlgMarkStatus dlg(&m_owner, m_rcView, false);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_owner.m_nPolls, 5);
}

TEST_F(DlgMarkStatusTest, ShowsTheOwnersStatusTextAndLocksTheFrameWhileOpen) {
    bool bLockedWhileOpen = false;
    CString strShown;
    m_owner.m_poll = [&](int nPoll) {
        if (nPoll == 0) {
            bLockedWhileOpen = !Frame().IsFrameInputEnabled();
            CString strText(L"Marking 3");
            // SendMessage returns only after the window has handled the text, so passing the
            // address of a local string is valid here.
            SendMessage(m_owner.GetMarkStatusWnd(), kMsgStatusText, 0,
                        reinterpret_cast<LPARAM>(&strText));
        }
        // The label is read one poll later, and returning true then ends the window.
        if (nPoll == 1) {
            CWnd* pLabel = CWnd::FromHandle(m_owner.GetMarkStatusWnd())->GetDlgItem(1099);
            pLabel->GetWindowText(strShown);
            return true;
        }
        return false;
    };
    CDlgMarkStatus dlg(&m_owner, m_rcView, false);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bLockedWhileOpen);
    EXPECT_EQ(strShown, L"Marking 3");
}

// Stop, the close box and kMsgCloseStatus all stop every device and end with IDOK.
TEST_F(DlgMarkStatusTest, EveryWayOfStoppingStopsEveryDevice) {
    const struct {
        const char* name;
        std::function<markui::InputResult()> stop;
    } cases[] = {
        {"Stop button", [] { return input::Click(kStatus, IDOK); }},
        {"close box", [] { return input::Close(kStatus); }},
        {"kMsgCloseStatus", [] { return input::Send(kStatus, kMsgCloseStatus); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each way of stopping leaves all cards stopped, so the run is started afresh for every
        // case.
        StartEveryCard();
        ASSERT_TRUE(WaitForEveryCard(2));
        CDlgMarkStatus dlg(&m_owner, m_rcView, false);
        // The receipt is kept because DoModal could also end for another reason; it proves that
        // this input reached the window.
        auto receipt = c.stop();
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(receipt->Delivered()) << receipt->Reason();
        EXPECT_TRUE(WaitForEveryCard(5));
        EXPECT_TRUE(Frame().IsFrameInputEnabled()) << "the frame is unlocked again";
        EXPECT_EQ(m_owner.GetMarkStatusWnd(), nullptr) << "the owner forgets the window";
    }
}

TEST_F(DlgMarkStatusTest, EscAsksToContinueAndOkResumesWithTheWindowStillOpen) {
    SetAskToContinue(true);
    StartEveryCard();
    ASSERT_TRUE(WaitForEveryCard(2));
    m_operator.ExpectMessageBox(L"IDS_CONTINUE_MARK", IDOK);
    CDlgMarkStatus dlg(&m_owner, m_rcView, false);
    auto esc = input::Key(kStatus, VK_ESCAPE);
    std::vector<int> statesAfterEsc;
    m_owner.m_poll = [&](int) {
        // The first poll after Esc was handled records the states and then clicks Stop. The check
        // for an empty list keeps later polls from overwriting the record or clicking again.
        if (esc->Delivered() && statesAfterEsc.empty()) {
            statesAfterEsc = CardStates();
            input::Click(kStatus, IDOK);
        }
        return false;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK) << "Stop, not Esc, ended the window";
    EXPECT_EQ(statesAfterEsc, std::vector<int>(statesAfterEsc.size(), 2)) << "resumed";
    ASSERT_EQ(m_operator.Transcript().size(), 1u);
    EXPECT_EQ(m_operator.Transcript()[0].caption, std::wstring(AfxGetAppName()));
}

TEST_F(DlgMarkStatusTest, EscAskingToContinuePausesEveryDeviceAndCancelStops) {
    SetAskToContinue(true);
    StartEveryCard();
    ASSERT_TRUE(WaitForEveryCard(2));
    // Record what the cards do while the question is up.
    struct CProbe : platform::IOperator {
        platform::IOperator* m_next = nullptr;
        std::function<void()> m_onAsk;
        int AskMessageBox(const platform::MessageBoxQuestion& q) override {
            m_onAsk();
            return m_next->AskMessageBox(q);
        }
        std::optional<std::wstring> AskFileDialog(const platform::FileDialogQuestion& q) override {
            return m_next->AskFileDialog(q);
        }
    } probe;
    std::vector<int> statesWhileAsking;
    probe.m_onAsk = [&] { statesWhileAsking = CardStates(); };
    // SetOperator hands back the operator that was installed before, which becomes the target for
    // forwarding.
    probe.m_next = platform::SetOperator(&probe);
    m_operator.ExpectMessageBox(L"IDS_CONTINUE_MARK", IDCANCEL);
    CDlgMarkStatus dlg(&m_owner, m_rcView, false);
    input::Key(kStatus, VK_ESCAPE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The probe is a local object, so the earlier operator is put back before the probe goes out
    // of scope.
    platform::SetOperator(probe.m_next);
    // All cards must already be paused when the question appears, not only after it is answered.
    EXPECT_EQ(statesWhileAsking, std::vector<int>(MarkMgr().GetCardCount(), 3));
    EXPECT_TRUE(WaitForEveryCard(5));
}

TEST_F(DlgMarkStatusTest, EscStopsWithoutAQuestionInRedLightModeOrWhenTheSetDoesNotAsk) {
    for (bool bRedLight : {true, false}) {
        SCOPED_TRACE(bRedLight ? "red light" : "set does not ask");
        // In the red-light case the set does ask, which shows that the mode overrides it; in the
        // other case the set itself is silent.
        SetAskToContinue(bRedLight);
        StartEveryCard();
        ASSERT_TRUE(WaitForEveryCard(2));
        CDlgMarkStatus dlg(&m_owner, m_rcView, false);
        dlg.SetRedLightMode(bRedLight);
        input::Key(kStatus, VK_ESCAPE);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(WaitForEveryCard(5));
    }
    EXPECT_TRUE(m_operator.Transcript().empty());
}

TEST_F(DlgMarkStatusTest, EnterNeverClosesAndConsumedEscDoesNothing) {
    CDlgMarkStatus dlg(&m_owner, m_rcView, false);
    dlg.EnableEscReturn(true);
    auto enter = input::Key(kStatus, VK_RETURN);
    auto esc = input::Key(kStatus, VK_ESCAPE);
    // Enter was queued ahead of Esc, so once Esc is delivered both keys have been handled and
    // neither has closed the window.
    m_owner.m_poll = [&](int) { return esc->Delivered(); };
    EXPECT_EQ(dlg.DoModal(), IDOK) << "only the poll ended the window";
    EXPECT_TRUE(enter->Delivered()) << enter->Reason();
}

TEST_F(DlgMarkStatusTest, ArrowKeysMoveTheSelectionByTheStepInRedLightModeOnly) {
    CBaseDoc* pDoc = Frame().GetActiveBaseDoc();
    ASSERT_NE(pDoc, nullptr);
    ASSERT_FALSE(pDoc->GetShapeList().empty());
    ASSERT_NE(dynamic_cast<sim::CSimDoc*>(pDoc), nullptr);
    static_cast<sim::CSimDoc*>(pDoc)->SelectAll(true);
    Frame().GetSysPar().fArrowStep = 0.5f;
    // Document y grows upwards, so Up adds the step of 0.5 and Down subtracts it.
    const struct {
        UINT key;
        double dx, dy;
    } keys[] = {{VK_LEFT, -0.5, 0}, {VK_UP, 0, 0.5}, {VK_RIGHT, 0.5, 0}, {VK_DOWN, 0, -0.5}};
    for (bool bRedLight : {false, true}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(testing::Message() << "key " << k.key << (bRedLight ? " red" : ""));
            // Measured anew for each key, so the shifts of earlier keys do not add up in the
            // comparison.
            RectF before;
            ASSERT_TRUE(pDoc->GetShapesRect(before, true));
            CDlgMarkStatus dlg(&m_owner, m_rcView, false);
            dlg.SetRedLightMode(bRedLight);
            auto key = input::Key(kStatus, k.key);
            m_owner.m_poll = [&](int) { return key->Delivered(); };
            EXPECT_EQ(dlg.DoModal(), IDOK);
            RectF after;
            ASSERT_TRUE(pDoc->GetShapesRect(after, true));
            EXPECT_NEAR(after.X - before.X, bRedLight ? k.dx : 0, 1e-6);
            EXPECT_NEAR(after.Y - before.Y, bRedLight ? k.dy : 0, 1e-6);
        }
    }
}

TEST_F(DlgMarkStatusTest, ArrowKeysWithoutADocumentDoNothing) {
    Frame().CloseEveryBaseDoc(1);
    ASSERT_EQ(Frame().GetActiveBaseDoc(), nullptr);
    CDlgMarkStatus dlg(&m_owner, m_rcView, false);
    dlg.SetRedLightMode(true);
    auto key = input::Key(kStatus, VK_LEFT);
    m_owner.m_poll = [&](int) { return key->Delivered(); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(DlgMarkStatusTest, FirstWindowSitsAboveTheViewsBottomAndTheNextWhereTheLastClosed) {
    CRect rcFirst, rcSecond;
    m_owner.m_poll = [&](int) {
        CWnd* pWnd = CWnd::FromHandle(m_owner.GetMarkStatusWnd());
        pWnd->GetWindowRect(&rcFirst);
        // Moves the window after measuring it, so the closing position differs from the computed
        // one and the second window can show which was used.
        pWnd->MoveWindow(40, 50, rcFirst.Width(), rcFirst.Height());  // the operator drags it
        return true;
    };
    {
        CDlgMarkStatus dlg(&m_owner, m_rcView, false);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    // The window is centred in the view and ends 18 pixels above its bottom. For the view from 100
    // to 900 and a window 200 wide, left is 100 + 400 - 100 = 400; the bottom is 700 - 18 = 682.
    EXPECT_EQ(rcFirst.left, m_rcView.left + m_rcView.Width() / 2 - rcFirst.Width() / 2);
    EXPECT_EQ(rcFirst.bottom, m_rcView.bottom - 18);
    m_owner.m_poll = [&](int) {
        CWnd::FromHandle(m_owner.GetMarkStatusWnd())->GetWindowRect(&rcSecond);
        return true;
    };
    // A different view makes sure that the remembered position wins over a newly computed one.
    CRect rcOtherView{0, 0, 400, 300};
    CDlgMarkStatus next(&m_owner, rcOtherView, false);
    EXPECT_EQ(next.DoModal(), IDOK);
    EXPECT_EQ(rcSecond, CRect(40, 50, 40 + rcFirst.Width(), 50 + rcFirst.Height()));
}

TEST_F(DlgMarkStatusTest, ADegeneratePlacementRectangleLeavesTheTemplatePosition) {
    // Only one pixel wide, which counts as no usable view although its height is normal. Placement
    // by the usual rule would put the bottom at 500 - 18 = 482, the value excluded below.
    CRect rcNone{10, 10, 11, 500};
    CRect rcShown;
    m_owner.m_poll = [&](int) {
        CWnd::FromHandle(m_owner.GetMarkStatusWnd())->GetWindowRect(&rcShown);
        return true;
    };
    CDlgMarkStatus dlg(&m_owner, rcNone, false);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(rcShown.bottom, rcNone.bottom - 18);
}

TEST_F(DlgMarkStatusTest, ButtonReadsMarkOrStopFromTheLanguageService) {
    for (bool bMark : {false, true}) {
        CString strCaption;
        m_owner.m_poll = [&](int) {
            CWnd::FromHandle(m_owner.GetMarkStatusWnd())
                ->GetDlgItem(IDOK)
                ->GetWindowText(strCaption);
            return true;
        };
        CDlgMarkStatus dlg(&m_owner, m_rcView, false);
        // Set before DoModal, so the caption is already right at the first poll.
        dlg.SetMarkCaption(bMark);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(strCaption, m_station->GetLang().GetString(bMark ? L"IDS_MARK" : L"STOP"));
    }
}

}  // namespace

/*
 * Runs the multi-card task window modally against simulated cards and checks its rows, status
 * texts, buttons and closing rules. A test usually starts a run first, scripts the answers to the
 * expected message boxes, and posts a step to its own thread before calling DoModal, which then
 * blocks. The step runs inside the modal loop, sends input, records what it sees in locals and
 * posts the next step behind that input. One of the steps, or the window itself, must end the
 * loop; the recorded values are compared after DoModal returns. Card states come from the mark
 * manager, where 2 is marking, 4 finished and 5 stopped.
 */
#include "status/DlgMarkMulStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/CardPar.h"
#include "host/DevDocs.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMulStatus.h"
#include "sim/device/SimCard.h"
#include "sim/documents/SimDoc.h"
#include "tests/status/StatusFixture.h"

// Reaches the task window's private state for the tests.
class CDlgMarkMulStatusTestApi {
public:
    // Keeps a reference only, so the dialog must outlive this object.
    explicit CDlgMarkMulStatusTestApi(CDlgMarkMulStatus& dlg) : m_dlg(dlg) {}
    CGridListCtrlEx& List() { return m_dlg.m_list; }
    CString StatusString(int nState) const { return m_dlg.GetStatusString(nState); }
    // The end tick comes first and the start tick second; swapping them would give the wrapped
    // complement of the duration.
    static CString FormatedTime(uint32_t dwEnd, uint32_t dwStart) {
        return CDlgMarkMulStatus::GetFormatedTime(dwEnd, dwStart);
    }

private:
    CDlgMarkMulStatus& m_dlg;
};

namespace {

using status_test::CScriptedOwner;
namespace input = markui::input;

// Names the window by its template id rather than by a handle, so input can be addressed to it
// before DoModal has created it.
const markui::WindowRef kTask = markui::WindowRef::Template(IDD_DLG_MARK_MUL_STATUS);

// Adds run control, modal-loop steps and label access to the shared status fixture. The expected
// state lists such as {5, 2} rely on the station having exactly two cards, with card 0 first.
class DlgMarkMulStatusTest : public status_test::StatusWindowTest {
protected:
    // Every card marks one open document, continuously (until stopped) or once.
    void StartRun(bool bContinuous) {
        std::vector<CBaseDoc*> docs;
        Frame().GetAllBaseDocs(docs);
        ASSERT_FALSE(docs.empty());
        std::vector<tagDevDocs> jobs;
        for (int i = 0; i < MarkMgr().GetCardCount(); ++i) {
            // Documents are dealt out in turn and reused when there are fewer of them than cards:
            // with two documents, cards 0, 1 and 2 get documents 0, 1 and 0.
            CBaseDoc* pDoc = docs[static_cast<size_t>(i) % docs.size()];
            tagDocItem item;
            item.m_strPath = pDoc->GetPathName().StdString();
            item.m_shapes = pDoc->GetShapeList();
            item.m_pens = pDoc->GetPenList();
            tagDevDocs job;
            job.m_strDevID = MarkMgr().GetCardAt(i)->GetDevID();
            job.m_docs = {item};
            jobs.push_back(job);
        }
        tagMarkCtlData ctl;
        ctl.m_bMulMark = true;
        ctl.m_nContinuous = bContinuous ? 1 : 0;
        ASSERT_TRUE(MarkMgr().DoMark(jobs, &ctl, nullptr, true));
    }

    // Runs `step` inside the window's modal loop, after what is queued before it.
    static void During(std::function<void()> step) {
        // The task waits in this thread's queue until the modal loop takes it. Steps capture test
        // locals by reference, so they must run before DoModal returns. A step posted from within
        // another step lands behind the input that step has just queued, which is why the tests
        // nest them instead of reading results straight after a click.
        platform::PostThreadTask(GetCurrentThreadId(), std::move(step));
    }
    CString Text(const wchar_t* key) { return m_station->GetLang().GetString(key); }
    // Goes through the owner's window handle, so it may be called only while the task window is
    // open.
    CString Label(int id) {
        CString text;
        CWnd::FromHandle(m_owner.GetMarkStatusWnd())->GetDlgItemText(id, text);
        return text;
    }
    // Reads the label again until it matches. The result says whether the text appeared; callers
    // that ignore it depend on their later comparisons to reveal a run that did not finish.
    bool WaitForLine(const wchar_t* text) {
        return markui::WaitFor([&] { return Label(IDC_STATIC_MUL_STATUS) == text; });
    }
    void SetExitWhenFinished(bool bOn) { Frame().GetSysPar().nExitWhenMarkFinished = bOn ? 1 : 0; }
    // The default of -1 separates a key that was not written from a stored 0, which is a valid
    // setting here.
    int StoredSysPar(const wchar_t* key) {
        return CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0)->GetInt(L"SYSPAR", key, -1);
    }
    // The pointer is dereferenced unchecked, so the index must be below the card count.
    CSimCard& Card(int i) { return *MarkMgr().GetCardAt(i); }

    CScriptedOwner m_owner;
};

TEST(DlgMarkMulStatusTime, FormatsTheTickDifferenceAcrossTheWrap) {
    // 3723004 ms is 3600000 + 120000 + 3000 + 4, or 01:02:03.004. With end 5 and start 0xFFFFFFFB
    // the unsigned difference wraps to 5 + 5 = 10 ms. The largest difference, 4294967295 ms, shows
    // that hours grow past two digits instead of rolling over into days.
    const struct {
        uint32_t end, start;
        const wchar_t* text;
    } cases[] = {
        {1, 1, L"00:00:00.000"},
        {3723004, 0, L"01:02:03.004"},
        {5, 0xFFFFFFFBu, L"00:00:00.010"},
        {0xFFFFFFFFu, 0, L"1193:02:47.295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgMarkMulStatusTestApi::FormatedTime(c.end, c.start), CString(c.text));
}

TEST_F(DlgMarkMulStatusTest, StatusTextsOfTheMarkAndRedLightForms) {
    CDlgMarkMulStatus mark(&m_owner);
    CDlgMarkMulStatus redLight(&m_owner, true);
    // A null key stands for an empty text, as for code 7. Only code 5 differs between the forms: a
    // stopped card reads as cancelled when marking but as finished in the red-light form.
    const struct {
        int code;
        const wchar_t* markKey;
        const wchar_t* redLightKey;
    } cases[] = {
        {0, L"IDC_INWALID", L"IDC_INWALID"},
        {2, L"IDS_MARKING", L"IDS_MARKING"},
        {4, L"IDS_MARK_FINISH", L"IDS_MARK_FINISH"},
        {5, L"IDC_CANCEL", L"IDS_MARK_FINISH"},
        {7, nullptr, nullptr},
        {10, L"IDC_ERROR", L"IDC_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CDlgMarkMulStatusTestApi(mark).StatusString(c.code),
                  c.markKey ? Text(c.markKey) : CString());
        EXPECT_EQ(CDlgMarkMulStatusTestApi(redLight).StatusString(c.code),
                  c.redLightKey ? Text(c.redLightKey) : CString());
    }
}

// No device reports a state: the run is over at the first tick. With "exit when finished" off
// the window stays with its finish text, Enter and Esc do nothing, and Exit closes it and
// writes the setting back.
TEST_F(DlgMarkMulStatusTest, ARunWithoutDeviceStatesFinishesAtOnceAndStaysUntilExit) {
    SetExitWhenFinished(false);
    CDlgMarkMulStatus dlg(&m_owner);
    bool bFinished = false;
    int nRows = -1;
    During([&] {
        bFinished = WaitForLine(L"Mark finished!");
        nRows = CDlgMarkMulStatusTestApi(dlg).List().GetItemCount();
        input::Key(kTask, VK_RETURN);
        input::Key(kTask, VK_ESCAPE);
        // Queued behind both keys, so the check sees the window after Enter and Esc have been
        // handled, and Exit is clicked only then.
        During([&] {
            EXPECT_NE(m_owner.GetMarkStatusWnd(), nullptr) << "Enter and Esc left it open";
            input::Click(kTask, IDC_BTN_EXIT);
        });
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    EXPECT_TRUE(bFinished);
    // Rows come from device states, and no run was started, so the list stays empty.
    EXPECT_EQ(nRows, 0);
    EXPECT_EQ(m_owner.GetMarkStatusWnd(), nullptr);
    EXPECT_EQ(StoredSysPar(L"EXITWHENMARKFINISHED"), 0);
    EXPECT_TRUE(m_operator.Transcript().empty());
}

// With "exit when finished" on, the window closes by itself when every card is done, after the
// main card gave its finish signal.
TEST_F(DlgMarkMulStatusTest, ClosesItselfWhenEveryCardFinishedAfterTheMainCardsSignal) {
    SetExitWhenFinished(true);
    Frame().GetSysPar().nMainDev = 1;
    Card(1).SetMainDev(1);
    const int nParIndex = MarkMgr().GetCardParIdxByDocName(L"");
    std::vector<tagCardPar>& pars = Frame().GetParaMgr()->GetCardParList();
    // All sets get the same finish signal, so the result does not depend on which of them the run
    // uses.
    for (tagCardPar& par : pars) {
        par.m_nFinishPort = 3;
        par.m_nFinishLevel = 0;
        par.m_nFinishValue = 7;
    }
    (void)nParIndex;
    StartRun(false);
    CDlgMarkMulStatus dlg(&m_owner);
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    // The expected list is built to the same length as the actual one, so this holds for whatever
    // number of cards the station has.
    EXPECT_TRUE(CardStates() == std::vector<int>(CardStates().size(), 4));
    const std::vector<SimOutputWrite> writes = Card(1).GetOutputWrites();
    // Guards the calls to back() below, which are undefined on an empty list.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().m_nPort, 3);
    // The configured level of 0 is expected to arrive as 1, while port 3 and value 7 arrive
    // unchanged. Only the last write is compared, so earlier writes on this card do not matter.
    EXPECT_EQ(writes.back().m_nLevel, 1);
    EXPECT_EQ(writes.back().m_nArg, 7);
    // Card 0 is not the main card, so it must give no finish signal although its parameters ask
    // for one.
    EXPECT_TRUE(Card(0).GetOutputWrites().empty());
    EXPECT_EQ(StoredSysPar(L"EXITWHENMARKFINISHED"), 1);
}

// A row finds its document among the open ones by path, ignoring case; a document that is not
// open shows -1 and its row is refreshed all the same.
TEST_F(DlgMarkMulStatusTest, RowsFindTheirDocumentByPathIgnoringCase) {
    SetExitWhenFinished(false);
    std::vector<CBaseDoc*> docs;
    Frame().GetAllBaseDocs(docs);
    ASSERT_FALSE(docs.empty());
    CString strOtherCase = docs.front()->GetPathName();
    strOtherCase.MakeUpper();
    std::vector<tagDevDocs> jobs;
    // The first path differs from an open document only in case; the second belongs to no open
    // document.
    const CString paths[] = {strOtherCase, L"C:\\not-open.orz"};
    for (int i = 0; i < 2; ++i) {
        tagDocItem item;
        item.m_strPath = paths[i].StdString();
        // Both jobs borrow the shapes and pens of the open document, so the second card has
        // something to mark although its path matches nothing.
        item.m_shapes = docs.front()->GetShapeList();
        item.m_pens = docs.front()->GetPenList();
        jobs.push_back({Card(i).GetDevID(), {item}});
    }
    tagMarkCtlData ctl;
    ctl.m_bMulMark = true;
    ASSERT_TRUE(MarkMgr().DoMark(jobs, &ctl, nullptr, true));
    CDlgMarkMulStatus dlg(&m_owner);
    CDlgMarkMulStatusTestApi api(dlg);
    std::vector<std::vector<CString>> rows;
    During([&] {
        WaitForLine(L"Mark finished!");
        // The texts are copied while the window is still open, because the list is gone once
        // DoModal returns. Column 0 holds the document id, 3 the status and 4 the count, which is
        // 1 after a single run.
        for (int nRow = 0; nRow < api.List().GetItemCount(); ++nRow)
            rows.push_back({api.List().GetItemText(nRow, 0), api.List().GetItemText(nRow, 3),
                            api.List().GetItemText(nRow, 4)});
        input::Click(kTask, IDC_BTN_EXIT);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    const CString strFinished = Text(L"IDS_MARK_FINISH");
    CString strDocId;
    strDocId.Format(L"%d", docs.front()->GetDocID());
    EXPECT_EQ(rows, (std::vector<std::vector<CString>>{{strDocId, strFinished, L"1"},
                                                       {L"-1", strFinished, L"1"}}));
}

// One row per card; Exit is refused while a card marks; Stop on the selected row stops that card
// only; Stop all stops the rest, after which Exit closes.
TEST_F(DlgMarkMulStatusTest, ExitIsRefusedWhileACardMarksAndStopsEndTheRun) {
    SetExitWhenFinished(false);
    StartRun(true);
    ASSERT_TRUE(WaitForEveryCard(2)) << ::testing::PrintToString(CardStates());
    // The answers are listed in the order the steps raise the questions: Exit while marking, Stop
    // on the selected row, then Stop all. The check for no pending answers at the end proves that
    // each question was really asked.
    m_operator.ExpectMessageBox(L"ID_EXIT_WARNING", IDOK);
    m_operator.ExpectMessageBox(L"ID_STOP_WARNING", IDYES);
    m_operator.ExpectMessageBox(L"ID_STOP_ALL_WARNING", IDYES);
    CDlgMarkMulStatus dlg(&m_owner);
    CDlgMarkMulStatusTestApi api(dlg);
    std::vector<int> statesAfterStop;
    CString strFirstCard, strRow0Status;
    During([&] {
        ASSERT_EQ(api.List().GetItemCount(), MarkMgr().GetCardCount());
        strFirstCard = api.List().GetItemText(0, 1);
        input::Click(kTask, IDC_BTN_EXIT);
        // Stop selected acts on the list selection, so row 0 has to be clicked before the button.
        input::ListClick(kTask, IDC_LIST_MARK_TASK, 0, 1);
        input::Click(kTask, IDC_BTN_STOP_SELECTED);
        During([&] {
            // Stopping takes effect with a delay, so the step waits for card 0 to reach 5 before
            // it records the states. Card 1 must still be at 2 then, which shows that the stop did
            // not spread.
            markui::WaitFor([&] { return CardStates()[0] == 5; });
            statesAfterStop = CardStates();
            strRow0Status = api.List().GetItemText(0, 3);
            input::Click(kTask, IDC_BTN_STOP_ALL);
            // By now the list of stopped cards is complete only after the window's next tick, so
            // Exit waits for the finish text; an earlier click would raise the exit warning again,
            // for which no answer is left.
            During([&] {
                WaitForLine(L"Mark finished!");
                input::Click(kTask, IDC_BTN_EXIT);
            });
        });
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    EXPECT_EQ(strFirstCard, Card(0).GetDevID());
    EXPECT_EQ(statesAfterStop, (std::vector<int>{5, 2}));
    EXPECT_EQ(strRow0Status, Text(L"IDC_CANCEL"));
    EXPECT_EQ(CardStates(), (std::vector<int>{5, 5}));
    EXPECT_EQ(m_operator.PendingAnswers(), 0u);
}

// Enter presses the push button that has the focus, as it does in any window: Stop on the
// selected row, then Stop all. On Exit, the default button, Enter is swallowed: it never ends
// the window.
TEST_F(DlgMarkMulStatusTest, EnterPressesTheFocusedStopButtonsButNeverExit) {
    SetExitWhenFinished(false);
    StartRun(true);
    ASSERT_TRUE(WaitForEveryCard(2)) << ::testing::PrintToString(CardStates());
    m_operator.ExpectMessageBox(L"ID_STOP_WARNING", IDYES);
    m_operator.ExpectMessageBox(L"ID_STOP_ALL_WARNING", IDYES);
    CDlgMarkMulStatus dlg(&m_owner);
    // Gives 0 when no window has the focus, so a lost focus shows up as a mismatch in the list of
    // ids instead of a crash.
    const auto focusId = [] {
        CWnd* pFocus = CWnd::GetFocus();
        return pFocus ? pFocus->GetDlgCtrlID() : 0;
    };
    std::vector<int> focusedIds, statesAfterStop, statesAfterStopAll;
    bool bOpenAfterEnterOnExit = false;
    During([&] {
        input::ListClick(kTask, IDC_LIST_MARK_TASK, 0, 1);
        // Tab moves from the list to Stop selected, then to Stop all and then to Exit. The focus
        // changes only when the queued key is handled, so each reading of it needs a step of its
        // own.
        input::Key(kTask, VK_TAB);
        During([&] {
            focusedIds.push_back(focusId());
            input::Key(kTask, VK_RETURN);
            During([&] {
                // The shorter limit lets the test go on and report the wrong states if Enter did
                // not press the button.
                markui::WaitFor([&] { return CardStates()[0] == 5; }, 1000);
                statesAfterStop = CardStates();
                input::Key(kTask, VK_TAB);
                During([&] {
                    focusedIds.push_back(focusId());
                    input::Key(kTask, VK_RETURN);
                    During([&] {
                        WaitForLine(L"Mark finished!");
                        statesAfterStopAll = CardStates();
                        input::Key(kTask, VK_TAB);
                        During([&] {
                            focusedIds.push_back(focusId());
                            input::Key(kTask, VK_RETURN);
                            During([&] {
                                // Recorded before the stop and the Exit click below, which would
                                // close the window in any case.
                                bOpenAfterEnterOnExit = m_owner.GetMarkStatusWnd() != nullptr;
                                // Whatever Enter did, the run ends here and Exit closes.
                                MarkMgr().StopMark(CString(), 1);
                                WaitForLine(L"Mark finished!");
                                input::Click(kTask, IDC_BTN_EXIT);
                            });
                        });
                    });
                });
            });
        });
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    EXPECT_EQ(focusedIds,
              (std::vector<int>{IDC_BTN_STOP_SELECTED, IDC_BTN_STOP_ALL, IDC_BTN_EXIT}));
    EXPECT_EQ(statesAfterStop, (std::vector<int>{5, 2})) << "Enter on Stop stopped the row's card";
    EXPECT_EQ(statesAfterStopAll, (std::vector<int>{5, 5})) << "Enter on Stop all stopped all";
    EXPECT_TRUE(bOpenAfterEnterOnExit) << "Enter on Exit ended the window";
    EXPECT_EQ(m_operator.PendingAnswers(), 0u);
}

// Stop all first pauses the cards whose parameter set asks to continue: OK resumes them and
// stops nothing; Cancel goes on to the stop question.
TEST_F(DlgMarkMulStatusTest, StopAllOffersToContinueCardsThatAsk) {
    // With this setting on, the window closes after the final stop, so no step has to click Exit.
    SetExitWhenFinished(true);
    for (tagCardPar& par : Frame().GetParaMgr()->GetCardParList())
        par.m_nAskToContinue = 1;
    StartRun(true);
    ASSERT_TRUE(WaitForEveryCard(2)) << ::testing::PrintToString(CardStates());
    // The same question is scripted twice because Stop all is clicked twice. The first click uses
    // OK and ends there; the second uses Cancel and goes on to the stop question.
    m_operator.ExpectMessageBox(L"IDS_CONTINUE_MARK", IDOK);
    m_operator.ExpectMessageBox(L"IDS_CONTINUE_MARK", IDCANCEL);
    m_operator.ExpectMessageBox(L"ID_STOP_ALL_WARNING", IDYES);
    CDlgMarkMulStatus dlg(&m_owner);
    std::vector<int> statesAfterOk;
    During([&] {
        input::Click(kTask, IDC_BTN_STOP_ALL);
        During([&] {
            // Both cards must be back at 2 here: the pause was lifted and nothing was stopped.
            statesAfterOk = CardStates();
            input::Click(kTask, IDC_BTN_STOP_ALL);
        });
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult) << "exit when finished closed it";
    EXPECT_EQ(statesAfterOk, (std::vector<int>{2, 2}));
    EXPECT_EQ(CardStates(), (std::vector<int>{5, 5}));
}

// A card that loses its link during the run ends as an error row; the run is not held open.
TEST_F(DlgMarkMulStatusTest, ACardThatLosesItsLinkEndsAsAnErrorRow) {
    SetExitWhenFinished(false);
    StartRun(true);
    ASSERT_TRUE(WaitForEveryCard(2)) << ::testing::PrintToString(CardStates());
    m_operator.ExpectMessageBox(L"ID_STOP_WARNING", IDYES);
    CDlgMarkMulStatus dlg(&m_owner);
    CDlgMarkMulStatusTestApi api(dlg);
    CString strLostRow;
    During([&] {
        Card(0).SetConnected(false);
        // The row changes when the window next refreshes it, not at the moment the link drops.
        markui::WaitFor([&] { return api.List().GetItemText(0, 3) == Text(L"IDC_ERROR"); });
        strLostRow = api.List().GetItemText(0, 3);
        // Card 1 still marks, so it is stopped by hand. The finish text can then appear only if
        // the error on card 0 counts as an end.
        input::ListClick(kTask, IDC_LIST_MARK_TASK, 1, 1);
        input::Click(kTask, IDC_BTN_STOP_SELECTED);
        During([&] {
            WaitForLine(L"Mark finished!");
            input::Click(kTask, IDC_BTN_EXIT);
        });
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    EXPECT_EQ(strLostRow, Text(L"IDC_ERROR"));
    Card(0).SetConnected(true);
}

// The window cannot be made smaller than 350 x 250 pixels; larger, the list takes the width
// and the buttons keep to the right edge.
TEST_F(DlgMarkMulStatusTest, ResizingKeepsTheMinimumAndLaysTheControlsOut) {
    CDlgMarkMulStatus dlg(&m_owner);
    CRect rcSmall, rcLarge, rcList, rcExit, rcClient;
    During([&] {
        // Asks for less than the minimum in both directions, so the measured size must be the
        // limit itself.
        dlg.MoveWindow(0, 0, 100, 100);
        dlg.GetWindowRect(&rcSmall);
        dlg.MoveWindow(0, 0, 1000, 600);
        dlg.GetWindowRect(&rcLarge);
        dlg.GetClientRect(&rcClient);
        dlg.GetDlgItem(IDC_LIST_MARK_TASK)->GetWindowRect(&rcList);
        dlg.GetDlgItem(IDC_BTN_EXIT)->GetWindowRect(&rcExit);
        // Window rectangles are in screen coordinates; they are converted so that they can be
        // compared with the client size.
        dlg.ScreenToClient(&rcList);
        dlg.ScreenToClient(&rcExit);
        input::Send(kTask, kMsgCloseStatus);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    EXPECT_EQ(rcSmall.Width(), CDlgMarkMulStatus::kMinTrackWidth);
    EXPECT_EQ(rcSmall.Height(), CDlgMarkMulStatus::kMinTrackHeight);
    EXPECT_EQ(rcLarge.Width(), 1000);
    EXPECT_EQ(rcList.right, rcClient.Width());
    // The list leaves a strip of 70 pixels below it for the buttons. In a client area 560 high it
    // ends at 490 and Exit starts at 497; in one 984 wide, Exit starts at 888.
    EXPECT_EQ(rcList.bottom, rcClient.Height() - 70);
    EXPECT_EQ(rcExit.left, rcClient.Width() - 96);
    EXPECT_EQ(rcExit.top, rcList.bottom + 7);
}

// kMsgCloseStatus ends the window at once, busy cards or not, without a question.
TEST_F(DlgMarkMulStatusTest, CloseMessageEndsTheWindowWithoutAsking) {
    StartRun(true);
    ASSERT_TRUE(WaitForEveryCard(2)) << ::testing::PrintToString(CardStates());
    CDlgMarkMulStatus dlg(&m_owner);
    // Sent before the window exists and delivered once DoModal has created it.
    input::Send(kTask, kMsgCloseStatus);
    EXPECT_EQ(dlg.DoModal(), CDlgMarkMulStatus::kResult);
    EXPECT_EQ(m_owner.GetMarkStatusWnd(), nullptr);
    // Closing the window leaves the cards marking, so the test has to stop the continuous run
    // itself.
    MarkMgr().StopMark(CString(), 1);
    EXPECT_TRUE(WaitForEveryCard(5));
}

}  // namespace

/*
 * Drives real windows with injected input and checks what arrives, what is refused and why. An
 * input call queues its work and returns a result object; delivery or refusal is settled when
 * PumpMessages, a modal loop or a menu loop runs, so the results are read afterwards. The
 * fixture's window has two edits and a button with ids 1, 2 and 3, and its handlers append to one
 * log whose order the tests compare. Other tests cover stalled loops, change notification,
 * snapshots, message boxes and the choice of resource module.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/Button.h"
#include "platform/windows/Edit.h"
#include "platform/windows/Menu.h"
#include "platform/windows/Observer.h"
#include "platform/windows/Snapshot.h"
#include "tests/platform_windows/WindowTestSupport.h"

namespace markui::testing {
namespace {

// A window that logs its messages and notifications in order.
class CLogWnd : public CWnd {
public:
    std::vector<std::string> m_log;
    // Read by OnUpdatePick when the menu opens, so a test sets it before TrackPopupMenu.
    bool m_enablePick = true;
    BOOL PreTranslateMessage(MSG* msg) override {
        // GetKeyState is negative while a key is down, so the injected Ctrl modifier has to show
        // in the key state as well as in the message.
        if (msg->message == WM_KEYDOWN && msg->wParam == 'O' && GetKeyState(VK_CONTROL) < 0) {
            m_log.push_back("ctrl+o");
            // TRUE ends the handling here, so the focused edit doesn't receive the keystroke.
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }
    void OnClose() {
        // Logged before the base call, which destroys the window and so logs "destroy" in turn;
        // the other way round the entries would swap.
        m_log.push_back("close");
        CWnd::OnClose();
    }
    void OnDestroy() override {
        m_log.push_back("destroy");
        CWnd::OnDestroy();
    }
    void OnTimer(UINT_PTR id) { m_log.push_back("timer " + std::to_string(id)); }
    void OnKillFocusFirst() { m_log.push_back("kill 1"); }
    void OnChangeFirst() { m_log.push_back("change 1"); }
    void OnKillFocusSecond() { m_log.push_back("kill 2"); }
    void OnPick() { m_log.push_back("pick"); }
    void OnAsk() {
        m_log.push_back("ask");
        // Blocks in the message box until the current operator answers.
        AfxMessageBox(L"question");
    }
    void OnUpdatePick(CCmdUI* ui) {
        ui->Enable(m_enablePick);
        // Replaces the caption the item was appended with, which lets a test tell whether the
        // update handler ran before the pick.
        ui->SetText(L"Pick it");
    }
    LRESULT OnPosted(WPARAM, LPARAM) {
        m_log.push_back("posted");
        return 0;
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar*) {
        m_log.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos));
    }
    BOOL OnMouseWheel(UINT, short delta, CPoint) {
        m_log.push_back("wheel " + std::to_string(delta));
        // TRUE marks the wheel as handled.
        return TRUE;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLogWnd, CWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_EN_KILLFOCUS(1, &CLogWnd::OnKillFocusFirst)
ON_EN_CHANGE(1, &CLogWnd::OnChangeFirst)
ON_EN_KILLFOCUS(2, &CLogWnd::OnKillFocusSecond)
ON_COMMAND(500, &CLogWnd::OnPick)
ON_BN_CLICKED(3, &CLogWnd::OnAsk)
ON_UPDATE_COMMAND_UI(500, &CLogWnd::OnUpdatePick)
ON_MESSAGE(WM_USER + 1, &CLogWnd::OnPosted)
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

// A child whose destruction is logged into its parent's log.
class CLogChild : public CWnd {
public:
    // Not owned. It must be set before the window is destroyed, because OnDestroy uses it without
    // a check.
    std::vector<std::string>* m_log = nullptr;
    void OnDestroy() override {
        m_log->push_back("child destroy");
        CWnd::OnDestroy();
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLogChild, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class InputTest : public WindowTest {
protected:
    InputTest() {
        // The parent comes first, since the three controls need its window to be created in.
        m_window.Create(nullptr, L"log", WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0);
        m_first.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 50, 20), &m_window, 1);
        m_second.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 30, 50, 50), &m_window, 2);
        m_button.Create(L"b", WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 60, 50, 80), &m_window, 3);
    }
    WindowRef Ref() const { return WindowRef::Of(m_window); }
    // Declared before the controls, so it is destructed after them.
    CLogWnd m_window;
    CEdit m_first;
    CEdit m_second;
    CButton m_button;
};

TEST_F(InputTest, CloseRunsOnCloseThenDestroysParentBeforeChildren) {
    CLogChild child;
    child.m_log = &m_window.m_log;
    child.Create(nullptr, L"child", WS_VISIBLE, CRect(0, 0, 10, 10), &m_window, 9);
    input::Close(Ref());
    PumpMessages();
    // The parent hears of its destruction before its children do, so a parent's handler can still
    // reach them.
    EXPECT_EQ(m_window.m_log, (std::vector<std::string>{"close", "destroy", "child destroy"}));
    EXPECT_EQ(m_window.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(m_first.m_hWnd, nullptr);
}

TEST_F(InputTest, MessagesForADestroyedWindowAreDroppedAndCallsFailSafely) {
    // The message and the timer are both left pending when the window dies; the log must then show
    // neither "posted" nor "timer 7".
    m_window.PostMessage(WM_USER + 1);
    m_window.SetTimer(7, 10);
    // Copied now because DestroyWindow clears m_hWnd, and the later checks need the old handle
    // value.
    HWND stale = m_window.m_hWnd;
    m_window.DestroyWindow();
    EXPECT_FALSE(::PostMessage(stale, WM_USER + 1, 0, 0));
    PumpMessages();
    EXPECT_EQ(m_window.m_log, (std::vector<std::string>{"destroy"}));
    // Every operation on the dead window answers the failure value.
    EXPECT_EQ(CWnd::FromHandle(stale), nullptr);
    EXPECT_EQ(m_window.GetDlgItem(1), nullptr);
    EXPECT_FALSE(m_window.ShowWindow(SW_SHOW));
    EXPECT_EQ(m_window.SetTimer(1, 10), 0u);
    EXPECT_EQ(m_window.SendMessage(WM_USER + 1), 0);
    m_window.SetWindowText(L"x");
    EXPECT_FALSE(m_window.DestroyWindow());
    auto click = input::Click(WindowRef::Of(stale), 3);
    PumpMessages();
    EXPECT_TRUE(click->Refused());
    EXPECT_TRUE(SnapshotWindow(stale).is_null());
}

TEST_F(InputTest, GatesRefuseHiddenDisabledAndUnknownControls) {
    struct Case {
        const char* what;
        int control;
        std::function<void()> prepare;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"disabled", 3, [&] { m_button.EnableWindow(FALSE); }, "is disabled"},
        {"hidden parent", 3, [&] { m_window.ShowWindow(SW_HIDE); }, "is hidden"},
        {"unknown", 77, [] {}, "no control 77"},
    };
    for (const Case& c : cases) {
        // The cases share one window, so each starts by undoing what the one before it disabled or
        // hid.
        m_button.EnableWindow(TRUE);
        m_window.ShowWindow(SW_SHOW);
        c.prepare();
        auto click = input::Click(Ref(), c.control);
        PumpMessages();
        EXPECT_TRUE(click->Refused()) << c.what;
        // Matches part of the reason, leaving the rest of its wording free to change.
        EXPECT_NE(click->Reason().find(c.reason), std::string::npos)
            << c.what << ": " << click->Reason();
    }
}

TEST_F(InputTest, ModalDialogKeepsInputFromTheWindowsBehindIt) {
    // Makes the window the dialog's owner, which is disabled while the dialog runs.
    markui::SetMainWnd(&m_window);
    CDialog dialog(kSimpleDialog);
    // Queued ahead of the OK click so that it is tried while the dialog is still open.
    auto behind = input::Click(Ref(), 3);
    auto inside = input::Click(WindowRef::Template(kSimpleDialog), IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Cleared before the fixture's window goes away, as the pointer would otherwise outlive it.
    markui::SetMainWnd(nullptr);
    EXPECT_TRUE(behind->Refused());
    EXPECT_TRUE(inside->Delivered());
    EXPECT_TRUE(m_window.IsWindowEnabled()) << "the owner is enabled again after the dialog";
}

TEST_F(InputTest, TextEntryMovesTheFocusWithKillFocusNotifications) {
    input::EnterText(Ref(), 1, L"abc");
    // With false the focus stays in the field, so no "kill 2" is logged; by default it moves on to
    // the next control, as the round trip test shows.
    input::EnterText(Ref(), 2, L"def", false);
    PumpMessages();
    // The three letters of "abc" give a single change notification.
    EXPECT_EQ(m_window.m_log, (std::vector<std::string>{"change 1", "kill 1"}));
    EXPECT_EQ(CWnd::GetFocus(), &m_second);
    m_first.SetReadOnly(TRUE);
    auto readOnly = input::EnterText(Ref(), 1, L"x");
    input::Key(Ref(), 'O', KeyModifiers::Ctrl);
    // The same key without Ctrl, to show that the shortcut needs the modifier: the count below
    // stays at 1.
    input::Key(Ref(), 'O');
    PumpMessages();
    EXPECT_TRUE(readOnly->Refused());
    EXPECT_EQ(m_window.m_log.back(), "ctrl+o");
    EXPECT_EQ(std::count(m_window.m_log.begin(), m_window.m_log.end(), "ctrl+o"), 1);
}

TEST_F(InputTest, PopupMenuRunsUpdateHandlersAndDeliversThePickedCommand) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 500, L"pick");
    menu.AppendMenu(MF_STRING, 501, L"other");
    // The pick is queued before the menu opens; the menu's own loop takes it.
    auto picked = input::PickMenuText(L"Pick it");
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &m_window));
    PumpMessages();
    EXPECT_TRUE(picked->Delivered()) << picked->Reason();
    EXPECT_EQ(m_window.m_log, (std::vector<std::string>{"pick"}));

    m_window.m_enablePick = false;
    auto refused = input::PickMenu(500);
    // A refused pick leaves the menu open, so this second one, with 0, is needed to dismiss it and
    // let TrackPopupMenu return FALSE.
    auto dismissed = input::PickMenu(0);
    EXPECT_FALSE(menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &m_window));
    EXPECT_TRUE(refused->Refused());
    EXPECT_TRUE(dismissed->Delivered());
    // With no menu open the pick is refused by the ordinary pump.
    auto nothingOpen = input::PickMenu(500);
    PumpMessages();
    EXPECT_TRUE(nothingOpen->Refused());
}

TEST_F(InputTest, ALoopThatCouldOnlyWaitForEverReportsCaptionAndSnapshot) {
    std::vector<std::string> reports;
    {
        // Nothing is queued for the dialog, so its loop has nothing to wait for. The stall is
        // reported to this callback and the dialog ends as cancelled instead of hanging the test.
        ScopedStallReport capture([&](const std::string& report) { reports.push_back(report); });
        CDialog dialog(kSimpleDialog);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"Simple\" (CDialog, template 9001)"), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("\"kind\": \"dialog\""), std::string::npos);
}

TEST_F(InputTest, ChangesWakeAWatcherOnAnotherThread) {
    // Taken before the thread starts, so a change made before the watcher begins to wait still
    // counts as newer and can't be missed.
    const std::uint64_t seen = ChangeVersion();
    std::atomic<std::uint64_t> woke{0};
    std::thread watcher([&] { woke = WaitForChange(seen, 10000); });
    m_first.SetWindowText(L"changed");
    // Joining first makes sure the watcher has stored its result.
    watcher.join();
    EXPECT_GT(woke.load(), seen);
    std::uint64_t heard = 0;
    const int token = AddChangeListener([&](std::uint64_t version) { heard = version; });
    m_second.SetWindowText(L"again");
    // The listener holds a reference to a local, so it must be removed before the test returns.
    // With no pump in between, the equality below also shows that listeners are called during the
    // change itself.
    RemoveChangeListener(token);
    EXPECT_EQ(heard, ChangeVersion());
}

TEST_F(InputTest, SnapshotAndInjectionRoundTrip) {
    // What the snapshot shows is what input can address, and input shows in the next snapshot.
    nlohmann::json before = SnapshotAll();
    ASSERT_FALSE(before["windows"].empty());
    const nlohmann::json& window = before["windows"].back();
    ASSERT_EQ(window["handle"], HwndId(m_window.m_hWnd));
    const int editId = window["children"][0]["id"];
    // Builds the reference from the handle number in the snapshot, written as "#" and the number,
    // to prove that the snapshot alone is enough to address the window.
    input::EnterText(WindowRef::Parse("#" + std::to_string(window["handle"].get<int>())), editId,
                     L"round trip");
    PumpMessages();
    nlohmann::json after = SnapshotWindow(m_window.m_hWnd);
    EXPECT_EQ(after["children"][0]["text"], "round trip");
    // Entering the text moved the focus from the first edit to the second.
    EXPECT_EQ(after["children"][1]["focus"], true);
}

// Answers after a click on the window behind the box was tried.
class ClickingOperator : public platform::AsyncOperator {
public:
    explicit ClickingOperator(WindowRef window) : m_window(std::move(window)) {}
    InputResult m_click;

protected:
    void BeginMessageBox(const platform::MessageBoxQuestion&,
                         std::function<void(int)> answer) override {
        // Queued before the answer is posted, so the click is tried while the box is still open.
        m_click = input::Click(m_window, 3);
        // Answering directly would close the box before the click was tried. The callback is
        // captured by value because the parameter is gone when the task runs.
        platform::PostThreadTask(GetCurrentThreadId(), [answer] { answer(IDOK); });
    }
    void BeginFileDialog(const platform::FileDialogQuestion&,
                         std::function<void(std::optional<std::wstring>)> answer) override {
        answer(std::nullopt);
    }

private:
    WindowRef m_window;
};

TEST_F(InputTest, AnOpenMessageBoxKeepsInputFromTheWindows) {
    ClickingOperator op(Ref());
    // The operator is global and this one is a local, so the previous one is put back before the
    // test ends.
    platform::IOperator* previous = platform::SetOperator(&op);
    input::Click(Ref(), 3);
    PumpMessages();
    platform::SetOperator(previous);
    ASSERT_TRUE(op.m_click);
    EXPECT_TRUE(op.m_click->Refused());
    EXPECT_NE(op.m_click->Reason().find("message box"), std::string::npos) << op.m_click->Reason();
    // A single "ask" means the click made behind the box never reached the button's handler.
    EXPECT_EQ(std::count(m_window.m_log.begin(), m_window.m_log.end(), "ask"), 1);
}

TEST_F(InputTest, ScrollReachesTheWindowAndAWheelOverAControlBubblesUpToIt) {
    // Control 0 addresses the window itself; SB_THUMBTRACK is 5, hence "scroll 5 40" in the log.
    auto scroll = input::Scroll(Ref(), 0, SB_THUMBTRACK, 40);
    // Aimed at the button, but the parent's OnMouseWheel logs it, with one notch down as -120.
    auto wheel = input::Wheel(Ref(), 3, -WHEEL_DELTA);
    PumpMessages();
    EXPECT_TRUE(scroll->Delivered()) << scroll->Reason();
    EXPECT_TRUE(wheel->Delivered()) << wheel->Reason();
    EXPECT_EQ(m_window.m_log, (std::vector<std::string>{"scroll 5 40", "wheel -120"}));
}

TEST_F(WindowTest, ScopedResourceModuleIsRestoredOnEveryPath) {
    ResourceModule other(L"other");
    // Keeps the id of the simple dialog and changes the caption, so the caption tells which module
    // the lookup used.
    DialogTemplate t = SimpleDialogTemplate();
    t.caption = L"Other";
    other.AddDialog(t);
    HINSTANCE before = AfxGetResourceHandle();
    try {
        ScopedResourceModule use(&other);
        EXPECT_EQ(FindDialogTemplate(kSimpleDialog)->caption, L"Other");
        // Leaves the scope by unwinding, so the guard's destructor has to restore the previous
        // module.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_EQ(FindDialogTemplate(kSimpleDialog)->caption, L"Simple");
    DetachModule(&m_module);
    // Finding nothing shows that the other module is searched only inside the scope.
    EXPECT_EQ(FindDialogTemplate(kSimpleDialog), nullptr);
    // Attached again so that the fixture is torn down in the state it was set up in.
    AttachModule(&m_module);
}

}  // namespace
}  // namespace markui::testing

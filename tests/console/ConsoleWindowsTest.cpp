/*
 * Runs page actions against real dialogs in the test process and checks what the console then
 * reports about them. An action goes in as JSON, through ConsoleInjectInput or
 * CConsoleBridge::Act, and its effect is read back from ConsoleSnapshotWindows or from a
 * CConsoleWindowFeed. The test thread owns the dialogs and plays the UI thread, so input is sent
 * from a helper thread while this one keeps handling messages. Windows and controls are keyed in
 * the snapshot by their handle number written as a string, which is why expected paths are built
 * from HwndId.
 */
#include "console/ConsoleWindows.h"

#include <gtest/gtest.h>

#include <atomic>

#include "console/ConsoleBridge.h"
#include "console/StateDiff.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/UiThread.h"
#include "platform/windows/App.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Input.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Resources.h"

using nlohmann::json;

namespace {

// The close box test takes the next two numbers for its own templates, so they must stay free.
constexpr unsigned kTemplate = 9301;

// The tests rely on these details: 1002 is disabled so that a click on it is refused, and the
// caption is what entitles the dialog to a close box.
markui::DialogTemplate PanelTemplate() {
    using markui::ControlKind;
    using markui::CtlStyle;
    markui::DialogTemplate t;
    t.id = kTemplate;
    t.caption = L"Console test";
    t.cx = 200;
    t.cy = 100;
    t.style = markui::DlgStyle::Popup | markui::DlgStyle::Caption | markui::DlgStyle::Visible;
    t.controls = {
        {1001, ControlKind::CheckBox, L"Red light", {10, 10, 80, 10}},
        {1002, ControlKind::PushButton, L"Mark", {10, 30, 50, 14}, CtlStyle::Disabled},
        {1003, ControlKind::Edit, L"", {10, 50, 60, 12}},
        {1004, ControlKind::ListView, L"", {100, 10, 90, 80}},
    };
    return t;
}

// A modeless dialog on the test thread (the UI thread), a page's actions from another thread.
class ConsoleWindowsTest : public ::testing::Test {
protected:
    // Create names the template only by its number, so the module must hold it and be attached
    // first.
    ConsoleWindowsTest() {
        m_module.AddDialog(PanelTemplate());
        markui::AttachModule(&m_module);
        m_dialog.Create(kTemplate, nullptr);
    }
    ~ConsoleWindowsTest() override {
        m_dialog.DestroyWindow();
        // Handles what the destruction left in the queue while the module is still attached.
        markui::PumpMessages();
        markui::DetachModule(&m_module);
    }

    // Runs the input on a helper thread while this thread handles its messages, as the
    // station's UI thread does. Returns the door's answer.
    std::string Inject(const json& action) {
        std::string why = "not run";
        // Atomic because the helper sets it while this thread polls it. The plain string is
        // written before the flag and read only after the helper has ended.
        std::atomic<bool> done{false};
        const DWORD ui = GetCurrentThreadId();
        HANDLE helper = platform::StartThread([&] {
            why = ConsoleInjectInput(action, ui, 5000);
            done = true;
            return DWORD{0};
        });
        // An EXPECT, not an ASSERT: the helper writes to this function's locals by reference, so
        // even after a failure the code must go on to wait for its end.
        EXPECT_TRUE(markui::WaitFor([&] { return done.load(); }, 10000))
            << "the input never came back";
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
        return why;
    }

    // Children are keyed by handle, so a control is found by searching for its id. The result
    // points into state, which must outlive it and must not be reassigned while it is used; null
    // means no such control. The dialog itself must be in the snapshot, since a const json cannot
    // be indexed by an absent key.
    const json* Control(const json& state, int id) {
        const json& window = state["windows"][std::to_string(HwndId(m_dialog.GetSafeHwnd()))];
        for (const auto& [key, child] : window["children"].items()) {
            if (child.value("id", 0) == id) {
                return &child;
            }
        }
        return nullptr;
    }

    // Declared ahead of m_dialog, so it is destroyed after it.
    markui::ResourceModule m_module{L"console tests"};
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
    CDialog m_dialog;
};

}  // namespace

TEST_F(ConsoleWindowsTest, SnapshotIsKeyedByHandleAndInputChangesIt) {
    const uint64_t before = ConsoleWindowsVersion();
    json state = ConsoleSnapshotWindows();
    const json* box = Control(state, 1001);
    ASSERT_NE(box, nullptr) << state.dump(2);
    // The default of -1 keeps a missing field from passing as unchecked, which is 0.
    EXPECT_EQ(box->value("checked", -1), 0);
    EXPECT_TRUE(box->contains("order"));

    const HWND hwnd = m_dialog.GetSafeHwnd();
    // An empty answer means the input was carried out; otherwise it holds the reason.
    EXPECT_EQ(Inject({{"action", "check"}, {"window", HwndId(hwnd)}, {"control", 1001}}), "");
    EXPECT_EQ(
        Inject({{"action", "text"}, {"window", HwndId(hwnd)}, {"control", 1003}, {"text", "42"}}),
        "");
    state = ConsoleSnapshotWindows();
    EXPECT_EQ(Control(state, 1001)->value("checked", -1), 1);
    EXPECT_EQ(Control(state, 1003)->value("text", ""), "42");
    EXPECT_GT(ConsoleWindowsVersion(), before);
}

TEST_F(ConsoleWindowsTest, TheFeedSnapshotsOnlyWhatChanged) {
    CDialog second;
    second.Create(kTemplate, nullptr);
    const std::string first = std::to_string(HwndId(m_dialog.GetSafeHwnd()));
    const std::string other = std::to_string(HwndId(second.GetSafeHwnd()));
    CWnd* edit = second.GetDlgItem(1003);
    const std::string control = std::to_string(HwndId(edit->GetSafeHwnd()));
    CConsoleWindowFeed feed;
    // What the page holds: the feed's changes applied one look after the other, which must
    // always be the whole snapshot.
    json page = json::object();
    // Takes the feed's changes, applies them to the page, compares the page with a full snapshot
    // and returns only the paths, so a test line can state exactly which parts were sent.
    auto look = [&] {
        std::vector<SStateEntry> changes = feed.Changes();
        std::vector<std::vector<std::string>> paths;
        for (const SStateEntry& change : changes) {
            paths.push_back(change.path);
        }
        ApplyStateEntries(page, changes);
        EXPECT_EQ(page["windows"], ConsoleSnapshotWindows()["windows"]);
        return paths;
    };
    using Paths = std::vector<std::vector<std::string>>;
    EXPECT_EQ(look(), Paths({{"windows"}})) << "the first look gives every window at once";
    // One for each of the two dialogs. The full snapshot taken in look does not count, as it does
    // not go through the feed.
    EXPECT_EQ(feed.Snapshots(), 2u);
    EXPECT_EQ(look(), Paths());

    edit->SetWindowText(L"7");
    EXPECT_EQ(look(), Paths({{"windows", other, "children", control}}));
    EXPECT_EQ(feed.Snapshots(), 3u) << "one control of one window";

    // Focus moving from one window's control to the other's changes both controls.
    m_dialog.GetDlgItem(1003)->SetFocus();
    edit->SetFocus();
    const Paths focus = look();
    const std::string firstEdit = std::to_string(HwndId(m_dialog.GetDlgItem(1003)->GetSafeHwnd()));
    // Only looks for the two paths, leaving their order and other changes open. The last part of a
    // path, path[3], is the control's handle.
    for (const std::vector<std::string>& path : Paths({{"windows", first, "children", firstEdit},
                                                       {"windows", other, "children", control}})) {
        EXPECT_NE(std::find(focus.begin(), focus.end(), path), focus.end()) << path[3];
    }

    second.SetWindowText(L"Renamed");
    EXPECT_EQ(look(), Paths({{"windows", other}})) << "a window's own change: the window whole";
    second.GetDlgItem(1002)->DestroyWindow();
    EXPECT_EQ(look(), Paths({{"windows", other}})) << "so is one that lost a control";
    // Removing a window takes an entry but no reading of it, so the count must stand still across
    // the next look.
    const uint64_t snapshots = feed.Snapshots();
    second.DestroyWindow();
    EXPECT_EQ(look(), Paths({{"windows", other}})) << "a window that went is removed";
    EXPECT_EQ(feed.Snapshots(), snapshots);
}

TEST_F(ConsoleWindowsTest, OneChangedListCellPatchesItsRowAlone) {
    CListCtrl list;
    // Ties a list object to the dialog's existing control so that the test can fill it.
    ASSERT_TRUE(list.SubclassDlgItem(1004, &m_dialog));
    list.InsertColumn(0, L"Pen");
    list.InsertColumn(1, L"Power");
    for (int row = 0; row < 50; ++row) {
        list.InsertItem(row, CString(L"Pen " + std::to_wstring(row)));
        list.SetItemText(row, 1, L"50");
    }
    const std::string control = std::to_string(HwndId(list.GetSafeHwnd()));
    const json before = ConsoleSnapshotWindows();
    list.SetItemText(30, 1, L"75");
    const json after = ConsoleSnapshotWindows();
    // The window belongs to the dialog and outlives this local object, so the two are parted here.
    list.UnsubclassWindow();

    const json patch = StateDiff(before, after);
    const std::string dialog = std::to_string(HwndId(m_dialog.GetSafeHwnd()));
    // Both cells are expected although only the second changed: a merge patch replaces an array
    // whole. Rows are keyed by index, so the other 49 stay out of the patch.
    const json row = {{"cells", {{{"text", "Pen 30"}}, {{"text", "75"}}}}};
    EXPECT_EQ(
        patch,
        json({{"windows", {{dialog, {{"children", {{control, {{"rows", {{"30", row}}}}}}}}}}}}))
        << patch.dump();
    json patched = before;
    patched.merge_patch(patch);
    EXPECT_EQ(patched, after);
}

TEST_F(ConsoleWindowsTest, RefusedAndMalformedInputSaysWhy) {
    const uint32_t hwnd = HwndId(m_dialog.GetSafeHwnd());
    struct Case {
        json action;
        std::string contains;
    };
    // The cases go through a disabled control, an absent control, an unknown window, an unknown
    // key, an unknown action and a row of the wrong type. Only the telling part of the answer is
    // compared, which leaves the wording free.
    const Case cases[] = {
        {{{"action", "click"}, {"window", hwnd}, {"control", 1002}}, "disabled"},
        {{{"action", "click"}, {"window", hwnd}, {"control", 4242}}, "4242"},
        {{{"action", "click"}, {"window", "CDlgNowhere"}, {"control", 1}}, "CDlgNowhere"},
        {{{"action", "key"}, {"window", hwnd}, {"key", "Hyper"}}, "unknown key \"Hyper\""},
        {{{"action", "fly"}, {"window", hwnd}}, "unknown input \"fly\""},
        {{{"action", "list"}, {"window", hwnd}, {"row", "first"}}, "bad input"},
    };
    for (const Case& c : cases) {
        const std::string why = Inject(c.action);
        EXPECT_NE(why.find(c.contains), std::string::npos) << c.action.dump() << " -> " << why;
    }
}

TEST_F(ConsoleWindowsTest, InputsWhileTheMainLoopRunsLeaveNothingBehindInTheQueue) {
    // The station's UI thread sits in its main loop while the server's threads send input; the
    // tasks the input leaves in the queue must not reach back into the layer when the queue
    // drops them.
    const DWORD ui = GetCurrentThreadId();
    const uint32_t hwnd = HwndId(m_dialog.GetSafeHwnd());
    std::vector<std::string> answers;
    HANDLE helper = platform::StartThread([&] {
        for (int i = 0; i < 4; ++i) {
            answers.push_back(ConsoleInjectInput(
                {{"action", "click"}, {"window", hwnd}, {"control", 1001}}, ui, 5000));
        }
        // PostQuitMessage ends the loop of the thread that calls it, so it is sent to the UI
        // thread as a task. It is posted after the fourth answer, so the loop runs for as long as
        // clicks are coming.
        platform::PostThreadTask(ui, [] { PostQuitMessage(0); });
        return DWORD{0};
    });
    platform::RunMessageLoop();
    WaitForSingleObject(helper, INFINITE);
    CloseHandle(helper);
    EXPECT_EQ(answers, std::vector<std::string>(4, ""));
    const json state = ConsoleSnapshotWindows();
    // The box goes 1, 0, 1, 0. The empty answers above tell this apart from four clicks that did
    // nothing.
    EXPECT_EQ(Control(state, 1001)->value("checked", -1), 0) << "four clicks toggle back";
}

TEST_F(ConsoleWindowsTest, TheMainWindowIsNotClosedFromTheConsole) {
    CChangeHub hub;
    CConsoleOperator op(
        "/st", [](const std::string&) { return std::vector<CConsoleOperator::SEntry>(); },
        [](const std::string& path) { return std::optional<std::string>(path); });
    CConsoleBridge bridge(hub, op);
    const uint32_t hwnd = HwndId(m_dialog.GetSafeHwnd());
    bridge.SetStation({{"mainWindow", hwnd}});
    // The same window named by number, by "#" and number, and by class name; the refusal must not
    // depend on the spelling.
    for (const json& window : {json(hwnd), json("#" + std::to_string(hwnd)), json("CDialog")}) {
        json result;
        std::atomic<bool> done{false};
        HANDLE helper = platform::StartThread([&] {
            result = bridge.Act({{"kind", "input"}, {"action", "close"}, {"window", window}});
            done = true;
            return DWORD{0};
        });
        EXPECT_TRUE(markui::WaitFor([&] { return done.load(); }, 10000));
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
        // The default of true makes an answer without "ok" fail here.
        EXPECT_EQ(result.value("ok", true), false) << window.dump();
        EXPECT_NE(result.value("error", "").find("main window"), std::string::npos)
            << window.dump() << " -> " << result.dump();
        EXPECT_TRUE(::IsWindow(m_dialog.GetSafeHwnd()));
    }
}

// The page draws a close box only on a top-level window with a title bar: a docked panel, a
// view or a button inside the main window, or a bare popup, would leave nothing to drive.
TEST_F(ConsoleWindowsTest, OnlyWindowsThePageOffersACloseBoxForAreClosed) {
    // Neither variant has a caption: the first is a child of the dialog, the second a popup of its
    // own.
    markui::DialogTemplate docked = PanelTemplate();
    docked.id = kTemplate + 1;
    docked.style = markui::DlgStyle::Child | markui::DlgStyle::Visible;
    markui::DialogTemplate bare = PanelTemplate();
    bare.id = kTemplate + 2;
    bare.style = markui::DlgStyle::Popup | markui::DlgStyle::Visible;
    m_module.AddDialog(docked);
    m_module.AddDialog(bare);
    CDialog child;
    ASSERT_TRUE(child.Create(docked.id, &m_dialog));
    CDialog popup;
    ASSERT_TRUE(popup.Create(bare.id, nullptr));
    HWND button = nullptr;
    m_dialog.GetDlgItem(1001, &button);
    ASSERT_NE(button, nullptr);
    for (const HWND hwnd : {child.GetSafeHwnd(), popup.GetSafeHwnd(), button}) {
        const std::string why = Inject({{"action", "close"}, {"window", HwndId(hwnd)}});
        EXPECT_NE(why.find("no close box"), std::string::npos) << HwndId(hwnd) << " -> " << why;
        // Lets a close that was merely queued take effect before the window is checked.
        markui::PumpMessages();
        EXPECT_TRUE(::IsWindow(hwnd));
    }
    // The counterpart: the plain template has a caption and is no child, so the same action is
    // accepted.
    CDialog captioned;
    ASSERT_TRUE(captioned.Create(kTemplate, nullptr));
    const HWND closing = captioned.GetSafeHwnd();
    EXPECT_EQ(Inject({{"action", "close"}, {"window", HwndId(closing)}}), "")
        << "a window with a close box closes";
    child.DestroyWindow();
    popup.DestroyWindow();
}

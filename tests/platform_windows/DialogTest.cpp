/*
 * Runs dialogs through their full life and checks what they return, which handlers ran and in what
 * order, and what a JSON snapshot of the window shows. DoModal blocks, so the tests queue input or
 * a thread task first and the dialog's own loop takes it once the window is up. The recording
 * dialog appends a string per handler to one event list, which the tests read after DoModal has
 * returned. The last test needs no loop: it creates a child dialog from a template built on the
 * spot and takes its snapshot directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/Button.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Edit.h"
#include "platform/windows/Snapshot.h"
#include "tests/platform_windows/WindowTestSupport.h"

namespace markui::testing {
namespace {

// A dialog that records what reaches it.
class CDlgRecorder : public CDialogEx {
public:
    CDlgRecorder() : CDialogEx(kSimpleDialog) {}
    std::vector<std::string> m_events;
    // Starts inside the 0 to 999999999 range checked below, so OK can close the dialog without any
    // typing.
    int m_count = 5;
    int m_three = 0;

    BOOL OnInitDialog() override {
        // The base call comes first because it runs the data exchange; that is why "change"
        // precedes "init" in the list.
        CDialogEx::OnInitDialog();
        m_events.push_back("init");
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1001, m_count);
        // Follows the DDX_Text line for the same member, so it checks the value just transferred
        // from the control.
        DDV_MinMaxInt(dx, m_count, 0, 999999999);
        DDX_Check(dx, 1002, m_three);
    }
    void OnBnClickedThree() { m_events.push_back("three"); }
    void OnEnChangeCount() { m_events.push_back("change"); }
    LRESULT OnUserMessage(WPARAM wParam, LPARAM) {
        m_events.push_back("user " + std::to_string(wParam));
        return 7;
    }
    void OnClose() {
        m_events.push_back("close");
        // The base handler cancels the dialog, so the event is logged before that starts the
        // teardown.
        CDialogEx::OnClose();
    }
    void OnDestroy() override {
        m_events.push_back("destroy");
        CDialogEx::OnDestroy();
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDlgRecorder, CDialogEx)
ON_BN_CLICKED(1002, &CDlgRecorder::OnBnClickedThree)
ON_EN_CHANGE(1001, &CDlgRecorder::OnEnChangeCount)
ON_MESSAGE(WM_USER + 211, &CDlgRecorder::OnUserMessage)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(WindowTest, ModalDialogEndsWithTheButtonThatWasClicked) {
    CDlgRecorder dialog;
    // Names the window by class because no handle exists until DoModal creates the dialog.
    auto click = input::Click(WindowRef::Class("CDlgRecorder"), IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(click->Delivered()) << click->Reason();
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    // The base OnInitDialog writes the members into the controls, which reports EN_CHANGE
    // before the derived initialisation goes on, as on the platform.
    EXPECT_EQ(dialog.m_events, (std::vector<std::string>{"change", "init", "destroy"}));
}

TEST_F(WindowTest, MissingTemplateFailsDoModal) {
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(WindowTest, EnterAndEscapeReachTheDefaultButtonAndCancel) {
    CDlgRecorder ok;
    input::Key(WindowRef::Class("CDlgRecorder"), VK_RETURN);
    EXPECT_EQ(ok.DoModal(), IDOK);
    CDlgRecorder cancel;
    input::Key(WindowRef::Class("CDlgRecorder"), VK_ESCAPE);
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
}

TEST_F(WindowTest, MessageMapDispatchesUserMessagesAndNotifications) {
    CDlgRecorder dialog;
    // The order of these three matters: the cancel click ends the modal loop, so anything queued
    // behind it would find no dialog.
    auto send = input::Send(WindowRef::Class("CDlgRecorder"), WM_USER + 211, 3);
    input::Click(WindowRef::Class("CDlgRecorder"), 1002);
    input::Click(WindowRef::Class("CDlgRecorder"), IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(send->Delivered());
    EXPECT_NE(std::find(dialog.m_events.begin(), dialog.m_events.end(), "user 3"),
              dialog.m_events.end());
    EXPECT_NE(std::find(dialog.m_events.begin(), dialog.m_events.end(), "three"),
              dialog.m_events.end());
}

TEST_F(WindowTest, CloseBoxGoesThroughOnCloseToCancelThenDestroy) {
    CDlgRecorder dialog;
    input::Close(WindowRef::Class("CDlgRecorder"));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const auto close = std::find(dialog.m_events.begin(), dialog.m_events.end(), "close");
    const auto destroy = std::find(dialog.m_events.begin(), dialog.m_events.end(), "destroy");
    // Both searches must succeed before the comparison, since an end iterator would make "earlier
    // in the list" meaningless.
    ASSERT_NE(close, dialog.m_events.end());
    ASSERT_NE(destroy, dialog.m_events.end());
    EXPECT_LT(close, destroy);
}

TEST_F(WindowTest, SnapshotShowsTemplateCaptionsAndPixelRects) {
    CDlgRecorder dialog;
    nlohmann::json snapshot;
    MSG none;
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
    // Runs inside DoModal's loop, while m_hWnd is valid. Capturing by reference works because both
    // locals outlive the DoModal call, and EndDialog is what lets that call return.
    platform::PostThreadTask(GetCurrentThreadId(), [&] {
        snapshot = SnapshotWindow(dialog.m_hWnd);
        dialog.EndDialog(IDOK);
    });
    dialog.DoModal();
    // Stays null if the task never ran, so this stops the test before the fields are read.
    ASSERT_TRUE(snapshot.is_object());
    EXPECT_EQ(snapshot["kind"], "dialog");
    EXPECT_EQ(snapshot["className"], "CDlgRecorder");
    EXPECT_EQ(snapshot["templateId"], kSimpleDialog);
    EXPECT_EQ(snapshot["caption"], "Simple");
    // 200 x 100 dialog units with "MS Shell Dlg" 8 (6 x 13 base units).
    EXPECT_EQ(snapshot["rect"]["width"], 300);
    // Height is 100 * 13 / 8 = 162.5, rounded to 163; width is 200 * 6 / 4 = 300 exactly.
    EXPECT_EQ(snapshot["rect"]["height"], 163);
    const auto& edit = snapshot["children"][2];
    EXPECT_EQ(edit["kind"], "edit");
    EXPECT_EQ(edit["text"], "5");
    EXPECT_EQ(edit["rect"]["x"], 15);
    EXPECT_EQ(edit["rect"]["y"], 16);
}

// Every kind a template names is made by its own control class, with its style bits, its tab
// stop and what the template gives beyond the common fields.
TEST_F(WindowTest, TemplateControlsAreMadeByTheirKindsClasses) {
    DialogTemplate t;
    t.id = 9010;
    t.style = DlgStyle::Child | DlgStyle::Visible;
    t.controls = EveryTemplateKind();
    // The template has to be in the module before Create looks it up by id.
    m_module.AddDialog(t);
    CDialog panel;
    ASSERT_TRUE(panel.Create(9010));
    const nlohmann::json snapshot = SnapshotWindow(panel.m_hWnd);
    struct Case {
        int id;
        const char* className;
        std::vector<std::string> styles;
    };
    const Case cases[] = {
        {1, "CButton", {"tabStop", "defaultButton"}},
        {2, "CButton", {"tabStop", "threeState"}},
        {3, "CButton", {"group", "tabStop"}},
        {4, "CButton", {}},
        {5, "CEdit", {"readOnly"}},
        {6, "CSpinButtonCtrl", {}},
        {7, "CStatic", {"sunken"}},
        {8, "CComboBox", {"tabStop", "sorted", "dropDownList"}},
        {9, "CListCtrl", {"tabStop", "report", "singleSelection"}},
        {10, "CProgressCtrl", {}},
        {11, "CPreviewWnd", {}},
    };
    // The loop indexes the children by position, so a differing count must end the test here.
    ASSERT_EQ(snapshot["children"].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const nlohmann::json& child = snapshot["children"][i];
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(child["id"], cases[i].id);
        EXPECT_EQ(child["className"], cases[i].className);
        // Compares arrays, so the order of the style names counts, and a control without any must
        // give an empty array rather than null.
        EXPECT_EQ(child["style"], nlohmann::json(cases[i].styles));
    }
    EXPECT_EQ(snapshot["children"][7]["items"], nlohmann::json({"A", "b"}));
    // Index 5 is the spin button with id 6; its buddy is the edit with id 5, the control just
    // before it.
    EXPECT_EQ(snapshot["children"][5]["buddy"], snapshot["children"][4]["handle"]);
}

}  // namespace
}  // namespace markui::testing

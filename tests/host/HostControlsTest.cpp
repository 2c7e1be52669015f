// The host controls on the window layer: the numeric spin's real steps, the report list's
// cell colours, the colour button, the popup menu helper and the caption tables.

#include <gtest/gtest.h>

#include "host/KelColorButton.h"
#include "host/Lang.h"
#include "host/NumSpinCtrl.h"
#include "host/PopupMenu.h"
#include "host/ReportCtrl.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/windows/App.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"
#include "platform/windows/Input.h"
#include "platform/windows/Resources.h"
#include "platform/windows/Snapshot.h"

namespace {

constexpr UINT kPanel = 39001;
constexpr UINT kMenu = 39002;
constexpr int kEdit = 1001;
constexpr int kSpin = 1002;
constexpr int kList = 1003;
constexpr int kButton = 1004;

class HostControlsTest : public ::testing::Test {
protected:
    // Builds one panel with all four controls for each test. The module must hold its templates
    // and be attached before Create(kPanel) asks for the dialog, and the controls can be
    // subclassed only once the panel exists. The checks are EXPECT because GoogleTest's fatal
    // ASSERT macros cannot be used in a constructor.
    HostControlsTest() : m_module(L"host control tests"), m_stall(platform::GTestFailure()) {
        using markui::ControlKind;
        markui::DialogTemplate t;
        t.id = kPanel;
        t.caption = L"Panel";
        t.cx = 200;
        t.cy = 120;
        t.style = markui::DlgStyle::Popup | markui::DlgStyle::Visible;
        t.controls = {
            {kEdit, ControlKind::Edit, L"", {10, 10, 40, 12}},
            {kSpin, ControlKind::Spin, L"", {50, 10, 10, 12}},
            {kList, ControlKind::ListView, L"", {10, 30, 150, 60}},
            {kButton, ControlKind::PushButton, L"", {10, 95, 30, 14}},
        };
        m_module.AddDialog(t);
        markui::MenuTemplate menu;
        menu.id = kMenu;
        markui::MenuItemTemplate popup;
        popup.caption = L"Pen";
        for (UINT nId : {32771u, 32772u}) {
            markui::MenuItemTemplate item;
            item.id = nId;
            item.caption = L"Item";
            popup.popup.push_back(item);
        }
        menu.items = {popup};
        m_module.AddMenu(menu);
        markui::AttachModule(&m_module);
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // gives the test thread its queue
        EXPECT_TRUE(m_panel.Create(kPanel, nullptr));
        EXPECT_TRUE(m_spin.SubclassDlgItem(kSpin, &m_panel));
        EXPECT_TRUE(m_list.SubclassDlgItem(kList, &m_panel));
        EXPECT_TRUE(m_button.SubclassDlgItem(kButton, &m_panel));
        // Ties the spin to the edit box, so that SetPos and each step show up in the text EditText
        // reads.
        m_spin.SetBuddy(m_panel.GetDlgItem(kEdit));
    }
    // Takes the panel down while the module is still attached, lets the pending messages run, and
    // detaches the module last; the members are destroyed only after this body ends.
    ~HostControlsTest() override {
        m_panel.DestroyWindow();
        markui::PumpMessages();
        markui::DetachModule(&m_module);
    }

    CString EditText() {
        CString strText;
        m_panel.GetDlgItemText(kEdit, strText);
        return strText;
    }

    // Sends one scripted spin step and waits until its receipt leaves Pending, so that the text is
    // read only after the step. A step not delivered fails the test with the receipt's reason.
    void Step(int nDelta) {
        auto receipt = markui::input::SpinStep(markui::WindowRef::Of(m_panel), kSpin, nDelta);
        markui::WaitFor([&] { return receipt->Status() != markui::InputStatus::Pending; }, 1000);
        EXPECT_TRUE(receipt->Delivered()) << receipt->Reason();
    }

    markui::ResourceModule m_module;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall;
    CDialogEx m_panel;
    CNumSpinCtrl m_spin;
    CReportCtrl m_list;
    CKelColorButton m_button;
};

}  // namespace

TEST_F(HostControlsTest, NumericSpinStepsItsBuddyByTheRealDeltaWithinTheRange) {
    m_spin.SetRangeAndDelta(0.0, 1.0, 0.1);
    // 0.85 has no exact binary form: the nearest double lies just below it, so one decimal gives
    // 0.8 whether it is rounded or cut off.
    m_spin.SetPos(0.85);
    EXPECT_EQ(EditText(), L"0.8");  // shown with the delta's decimals
    Step(1);
    EXPECT_EQ(EditText(), L"0.9");
    Step(1);
    Step(1);
    EXPECT_EQ(EditText(), L"1.0");  // held at the upper bound
    EXPECT_DOUBLE_EQ(m_spin.GetPos(), 1.0);
    m_spin.SetRangeAndDelta(100.0, -50.0, 25.0);  // bounds given the wrong way round
    // With the bounds put in order the range is -50 to 100, so -1000 is raised to -50, a step down
    // stays there and a step up gives -50 + 25 = -25. A whole delta shows no decimals.
    m_spin.SetPos(-1000.0);
    EXPECT_EQ(EditText(), L"-50");
    Step(-1);
    EXPECT_EQ(EditText(), L"-50");
    Step(1);
    EXPECT_EQ(EditText(), L"-25");
    m_spin.SetRangeAndDelta(0.0, 10.0, 0.0);  // no usable step: 1
    double dLower = 0, dUpper = 0, dDelta = 0;
    m_spin.GetRangeAndDelta(dLower, dUpper, dDelta);
    EXPECT_EQ(dDelta, 1.0);
}

TEST_F(HostControlsTest, ReportListColoursSingleCells) {
    ASSERT_EQ(m_list.InsertColumn(0, L"No", LVCFMT_CENTER, 40, 0), 0);
    ASSERT_EQ(m_list.InsertColumn(1, L"Name", LVCFMT_LEFT, 80, 1), 1);
    ASSERT_EQ(m_list.InsertItem(0, L"0"), 0);
    EXPECT_TRUE(m_list.SetItemBkColor(0, 0, RGB(255, 0, 0)));
    EXPECT_TRUE(m_list.SetItemTextColor(0, 0, RGB(255, 255, 255)));
    EXPECT_FALSE(m_list.SetItemBkColor(5, 0, RGB(255, 0, 0)));
    const std::string snapshot = markui::SnapshotWindow(m_list.GetSafeHwnd()).dump();
    EXPECT_NE(snapshot.find("backColor"), std::string::npos) << snapshot;
    EXPECT_FALSE(m_list.IsSortable());
}

TEST_F(HostControlsTest, ColourButtonKeepsAndShowsItsColour) {
    m_button.SetColor(RGB(0, 0, 255));
    EXPECT_EQ(m_button.GetColor(), RGB(0, 0, 255));
    // RGB keeps red in the lowest byte, so this colour is the number 0xFF0000, while the snapshot
    // writes red, green and blue in that order: #0000FF.
    const std::string snapshot = markui::SnapshotWindow(m_button.GetSafeHwnd()).dump();
    EXPECT_NE(snapshot.find("\"faceColor\":\"#0000FF\""), std::string::npos) << snapshot;
    EXPECT_NE(snapshot.find("CKelColorButton"), std::string::npos) << snapshot;
}

TEST_F(HostControlsTest, PopupMenuShowsASubMenuAndRefusesMissingOnes) {
    // Refused in turn: no owner window, a menu id the module does not have, and submenu index 3 in
    // a menu whose single popup has index 0.
    EXPECT_FALSE(PopupMenu(kMenu, 0, nullptr));
    EXPECT_FALSE(PopupMenu(39999, 0, &m_panel));
    EXPECT_FALSE(PopupMenu(kMenu, 3, &m_panel));
    // The pick is requested before the menu opens and its receipt is read after PopupMenu returns;
    // 32772 is the second item of that popup.
    auto pick = markui::input::PickMenu(32772);
    EXPECT_TRUE(PopupMenu(kMenu, 0, &m_panel));
    EXPECT_TRUE(pick->Delivered()) << pick->Reason();
}

// A language that knows two keys; every other key comes back as itself.
class TwoKeyLang : public CLang {
public:
    CString GetString(const CString& strKey) override {
        if (strKey == L"K_VALUE")
            return L"Value";
        if (strKey == L"K_APPLY")
            return L"Apply";
        return strKey;
    }
};

TEST_F(HostControlsTest, CaptionTableSetsEachControlInOrderAndSkipsMissingOnes) {
    TwoKeyLang lang;
    // Installs the address of a local object, so it has to be taken out again before lang goes out
    // of scope; the captions already set stay in the controls.
    CLang::SetInstance(&lang);
    // In table order the edit box first reads K_UNKNOWN, the button gets Apply, 4999 is passed
    // over without ending the run, and the edit box is overwritten with Value.
    constexpr tagCaptionKey kCaptions[] = {
        {kEdit, L"K_UNKNOWN"},
        {kButton, L"K_APPLY"},
        {4999, L"K_VALUE"},   // no control 4999
        {kEdit, L"K_VALUE"},  // a later entry wins
    };
    SetCaptions(m_panel, kCaptions);
    CLang::SetInstance(nullptr);
    CString strButton;
    m_panel.GetDlgItemText(kButton, strButton);
    EXPECT_EQ(EditText(), L"Value");
    EXPECT_EQ(strButton, L"Apply");
    SetCaptions(m_panel, {});  // an empty table changes nothing
    EXPECT_EQ(EditText(), L"Value");
}

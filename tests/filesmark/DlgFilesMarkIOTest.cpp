/*
 * Drives the dialog that edits one file item, with its device, parameter set, input ports and
 * trigger settings, against a simulated station. A test queues its clicks, texts and checks first;
 * DoModal then plays them in that order, and the stored item is examined after it returns.
 * Expected message boxes and file dialogs are announced to the operator before DoModal, too. The
 * pulse pattern and the time interval live outside the dialog and the item, so the fixture sets
 * them to 1 and 50 around each test. The derived fixtures change just the cards of the station.
 */
#include "filesmark/DlgFilesMarkIO.h"

#include <gtest/gtest.h>

#include "filesmark/PlanSettings.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Input.h"
#include "res/DlgFilesMarkIO.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/SimTestStation.h"

using filesmark_test::MakeItem;
using markui::WindowRef;
namespace input = markui::input;

namespace {

const WindowRef kDialog = WindowRef::Class("CDlgFilesMarkIO");

sim::SimStationConfig Cards(std::vector<std::pair<const wchar_t*, const wchar_t*>> cards) {
    sim::SimStationConfig config = sim::CSimTestStation::FastConfig();
    // The fast configuration may bring cards of its own; clearing them leaves the given ones
    // alone, in the given order.
    config.m_cards.clear();
    for (const auto& [id, alias] : cards) {
        SimCardConfig card;
        card.m_strDevID = id;
        card.m_strAlias = alias;
        config.m_cards.push_back(card);
    }
    return config;
}

class DlgFilesMarkIOTest : public ::testing::Test {
protected:
    explicit DlgFilesMarkIOTest(sim::SimStationConfig config = sim::CSimTestStation::FastConfig())
        : m_station(std::move(config)) {
        SetTriggerSettings(1, 50);
        m_operator.SetKeyLookup([this](const std::wstring& key) {
            return std::wstring(m_station->GetLang().GetString(key.c_str()));
        });
    }
    ~DlgFilesMarkIOTest() override { SetTriggerSettings(1, 50); }

    // Runs `check` inside the dialog's modal loop, after the input queued before it.
    void WhileOpen(std::function<void()> check) {
        MSG none;
        // Looking at the queue makes Windows create it for this thread, and a post to a thread
        // without one fails. PM_NOREMOVE leaves waiting messages in place.
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
        platform::PostThreadTask(GetCurrentThreadId(), std::move(check));
    }

    // The check boxes have three states: 0 for a low level, 1 for high and 2 for an input that is
    // not used.
    static int Check(CDialog& dialog, int id) {
        return static_cast<CButton*>(dialog.GetDlgItem(id))->GetCheck();
    }
    // Counts on the eight input IDs being consecutive, so entry n belongs to input n.
    static std::vector<int> InputChecks(CDialog& dialog) {
        std::vector<int> checks;
        for (int id = IDC_CHK_IO_INPUT_0; id <= IDC_CHK_IO_INPUT_7; ++id) {
            checks.push_back(Check(dialog, id));
        }
        return checks;
    }
    static bool Enabled(CDialog& dialog, int id) {
        return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
    }
    static CString TextOf(CDialog& dialog, int id) {
        CString text;
        dialog.GetDlgItem(id)->GetWindowText(text);
        return text;
    }

    // Declared before the operator so that it is destroyed after it: the operator's key lookup
    // reads the station's language texts.
    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

// OK is tried four times on an incomplete item, and each refusal leaves the dialog open for the
// next step: no file, no parameter set, no level on an input other than the start port, and an
// interval out of range. The fifth try succeeds.
TEST_F(DlgFilesMarkIOTest, AddWithAStartPortRefusesUntilTheItemIsCompleteThenStoresIt) {
    CDlgFilesMarkIO dialog;
    dialog.SetStartPort(2);
    const CString document = m_station.Folder() + L"docs\\logo.orz";
    WhileOpen([&] {
        // Start port 2 fixes the third input at low; the others begin unused.
        EXPECT_EQ(InputChecks(dialog), (std::vector<int>{2, 2, 0, 2, 2, 2, 2, 2}));
        EXPECT_FALSE(Enabled(dialog, IDC_CHK_IO_INPUT_0 + 2)) << "the start input stays low";
        EXPECT_TRUE(Enabled(dialog, IDC_CHK_IO_INPUT_0 + 3));
        EXPECT_EQ(TextOf(dialog, IDC_CMB_IO_DEVICE), CString(L"SIM-CARD-1[Left head]"));
        EXPECT_EQ(TextOf(dialog, IDC_CMB_IO_PARAM), CString(L"")) << "a new item has no set";
        EXPECT_EQ(TextOf(dialog, IDC_EDIT_IO_TIME_INTERVAL), CString(L"50"));
    });
    m_operator.ExpectMessageBox(L"IDS_MSG_NO_FILES_SELECTED", IDOK);
    input::Click(kDialog, IDOK);
    m_operator.ExpectFileDialog(L"orzx", document.StdString());
    input::Click(kDialog, IDC_BTN_IO_BROWSE);
    m_operator.ExpectMessageBox(L"参数不能为空", IDOK);
    input::Click(kDialog, IDOK);
    input::ChooseText(kDialog, IDC_CMB_IO_PARAM, L"Fiber20W");
    input::ChooseText(kDialog, IDC_CMB_IO_DEVICE, L"SIM-CARD-2[Right head]");
    // The start port's own low level is not enough: another input has to get a level, here input
    // 0.
    m_operator.ExpectMessageBox(L"IDS_CHOICE_IO_PORT_LEVEL", IDOK);
    input::Click(kDialog, IDOK);
    input::SetCheck(kDialog, IDC_CHK_IO_INPUT_0, 1);
    input::EnterText(kDialog, IDC_EDIT_IO_TIME_INTERVAL, L"0");
    m_operator.ExpectMessageBox(L"between 1 and 3600000", IDOK);
    input::Click(kDialog, IDOK);
    input::EnterText(kDialog, IDC_EDIT_IO_TIME_INTERVAL, L"120");
    auto ok = input::Click(kDialog, IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ok->Delivered()) << ok->Reason();

    const tagFileItem& item = dialog.GetItem();
    EXPECT_EQ(item.m_strFileName, document);
    EXPECT_EQ(item.m_strDevID, CString(L"SIM-CARD-2"));
    EXPECT_EQ(item.m_strParName, CString(L"Fiber20W"));
    // Check states become port values: 1 stays 1, the fixed low input stays 0 and state 2 turns
    // into -1.
    EXPECT_EQ(item.m_ports, (std::vector<tagFileItem::tagCtlPort>{1, -1, 0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(GetPulsePattern(), 1);
    EXPECT_EQ(GetTimeInterval(), 120);
}

// The item gives three ports, and the dialog shows the five missing ones as unused. After Cancel
// the item still has three entries and its ID in lower case, so nothing the dialog showed was
// written back.
TEST_F(DlgFilesMarkIOTest, ModifyShowsTheItemAndCancelKeepsItAndTheTriggerSettings) {
    CDlgFilesMarkIO dialog;
    dialog.SetItem(MakeItem(L"sim-card-2", L"Fiber20W", {0, 1, -1}, L"C:\\a.orz", 7));
    WhileOpen([&] {
        EXPECT_EQ(InputChecks(dialog), (std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2}));
        EXPECT_EQ(TextOf(dialog, IDC_EDIT_IO_FILE_NAME), CString(L"C:\\a.orz"));
        EXPECT_EQ(TextOf(dialog, IDC_CMB_IO_DEVICE), CString(L"SIM-CARD-2[Right head]"))
            << "chosen by a prefix that ignores case";
        EXPECT_EQ(TextOf(dialog, IDC_CMB_IO_PARAM), CString(L"Fiber20W"));
        EXPECT_EQ(TextOf(dialog, IDC_EDIT_IO_MARKED_COUNT), CString(L"7"));
        EXPECT_FALSE(Enabled(dialog, IDC_EDIT_IO_MARKED_COUNT));
        EXPECT_TRUE(Enabled(dialog, IDC_CHK_IO_INPUT_0)) << "no start port";
    });
    input::SetCheck(kDialog, IDC_CHK_IO_INPUT_0 + 4, 1);
    // Turns the pulse mode off in the dialog; Cancel has to drop this as well and leave the
    // pattern at 1.
    input::Click(kDialog, IDC_CHK_IO_START_PULSE);
    auto cancel = input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancel->Delivered()) << cancel->Reason();
    EXPECT_EQ(dialog.GetItem().m_ports, (std::vector<tagFileItem::tagCtlPort>{0, 1, -1}));
    EXPECT_EQ(dialog.GetItem().m_strDevID, CString(L"sim-card-2"));
    EXPECT_EQ(GetPulsePattern(), 1);
    EXPECT_EQ(GetTimeInterval(), 50);
}

// The pulse box is clicked three times: off, on, off. Off sets the interval to 50 and disables its
// field; on enables the field again but does not bring back the old value.
TEST_F(DlgFilesMarkIOTest, LevelModeResetsTheIntervalAndTheLegendsKeepTheirStates) {
    // 300 differs from the 50 that level mode sets, otherwise the reset could not be seen.
    SetTriggerSettings(1, 300);
    CDlgFilesMarkIO dialog;
    dialog.SetItem(MakeItem(L"SIM-CARD-1", L"Default", {1}, L"C:\\a.orz"));
    input::Click(kDialog, IDC_CHK_IO_START_PULSE);
    WhileOpen([&] {
        EXPECT_EQ(TextOf(dialog, IDC_EDIT_IO_TIME_INTERVAL), CString(L"50"));
        EXPECT_FALSE(Enabled(dialog, IDC_EDIT_IO_TIME_INTERVAL));
    });
    input::Click(kDialog, IDC_CHK_IO_START_PULSE);
    // The legend boxes only illustrate the three states, so a click must not change them: low
    // stays 0, high 1 and invalid 2.
    for (int id : {IDC_CHK_IO_LEGEND_LOW, IDC_CHK_IO_LEGEND_HIGH, IDC_CHK_IO_LEGEND_INVALID}) {
        input::Click(kDialog, id);
    }
    WhileOpen([&] {
        EXPECT_EQ(TextOf(dialog, IDC_EDIT_IO_TIME_INTERVAL), CString(L"50")) << "kept";
        EXPECT_TRUE(Enabled(dialog, IDC_EDIT_IO_TIME_INTERVAL));
        EXPECT_EQ(Check(dialog, IDC_CHK_IO_LEGEND_LOW), 0);
        EXPECT_EQ(Check(dialog, IDC_CHK_IO_LEGEND_HIGH), 1);
        EXPECT_EQ(Check(dialog, IDC_CHK_IO_LEGEND_INVALID), 2);
        EXPECT_EQ(TextOf(dialog, IDC_CHK_IO_LEGEND_HIGH),
                  L"-" + m_station->GetLang().GetString(L"TEXT_INDICATES_HIGH_VOLTAGE"));
    });
    input::Click(kDialog, IDC_CHK_IO_START_PULSE);
    auto ok = input::Click(kDialog, IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ok->Delivered()) << ok->Reason();
    EXPECT_EQ(GetPulsePattern(), 0);
    EXPECT_EQ(GetTimeInterval(), 50);
}

// ZED-1 is configured first but belongs last in the sorted list, and its alias is empty.
class DlgFilesMarkIODevicesTest : public DlgFilesMarkIOTest {
protected:
    DlgFilesMarkIODevicesTest()
        : DlgFilesMarkIOTest(Cards({{L"ZED-1", L""}, {L"ABC-2", L"Front"}})) {}
};

TEST_F(DlgFilesMarkIODevicesTest, DevicesAreSortedAndAnEmptyAliasStoresTheIdAlone) {
    CDlgFilesMarkIO dialog;
    dialog.SetItem(MakeItem(L"", L"Default", {}, L"C:\\a.orz"));
    WhileOpen([&] {
        auto* devices = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_CMB_IO_DEVICE));
        ASSERT_EQ(devices->GetCount(), 2);
        CString first, second;
        devices->GetLBText(0, first);
        devices->GetLBText(1, second);
        EXPECT_EQ(first, CString(L"ABC-2[Front]"));
        EXPECT_EQ(second, CString(L"ZED-1[]"));
        EXPECT_EQ(devices->GetCurSel(), 0) << "an item without device takes the first";
    });
    input::ChooseText(kDialog, IDC_CMB_IO_DEVICE, L"ZED-1[]");
    // The item comes without ports, so one input gets a level before OK; input 7 at low becomes
    // the 0 at the end of the stored ports.
    input::SetCheck(kDialog, IDC_CHK_IO_INPUT_0 + 7, 0);
    auto ok = input::Click(kDialog, IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ok->Delivered()) << ok->Reason();
    EXPECT_EQ(dialog.GetItem().m_strDevID, CString(L"ZED-1"));
    EXPECT_EQ(dialog.GetItem().m_ports,
              (std::vector<tagFileItem::tagCtlPort>{-1, -1, -1, -1, -1, -1, -1, 0}));
}

}  // namespace

namespace {

// One ID is the beginning of the other, which a plain prefix match would confuse.
class DlgFilesMarkIOPrefixTest : public DlgFilesMarkIOTest {
protected:
    DlgFilesMarkIOPrefixTest()
        : DlgFilesMarkIOTest(Cards({{L"CARD-1", L"One"}, {L"CARD-10", L"Ten"}})) {}
};

// CARD-10[Ten] sorts before CARD-1[One] and begins with "CARD-1": Modify must still show the
// item's own card, and OK keep it there.
TEST_F(DlgFilesMarkIOPrefixTest, ModifyShowsTheItemsOwnCardNotOneWhoseIdBeginsWithIt) {
    const struct {
        const wchar_t* device;
        const wchar_t* shown;
    } cases[] = {
        {L"CARD-1", L"CARD-1[One]"},
        {L"card-1", L"CARD-1[One]"},
        {L"CARD-10", L"CARD-10[Ten]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device);
        CDlgFilesMarkIO dialog;
        // Input 1 at high gives the item a level, so OK accepts it without further input.
        dialog.SetItem(MakeItem(c.device, L"Default", {-1, 1}, L"C:\\a.orz"));
        WhileOpen([&] { EXPECT_EQ(TextOf(dialog, IDC_CMB_IO_DEVICE), CString(c.shown)); });
        auto ok = input::Click(kDialog, IDOK);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(ok->Delivered()) << ok->Reason();
        const CString shown(c.shown);
        // The expected ID is the shown text up to the bracket: in CARD-10[Ten] the bracket is at
        // 7, which leaves CARD-10. For the item's card-1 the result is CARD-1, so OK stores the
        // station's spelling.
        EXPECT_EQ(dialog.GetItem().m_strDevID, shown.Left(shown.Find(L'[')));
    }
}

}  // namespace

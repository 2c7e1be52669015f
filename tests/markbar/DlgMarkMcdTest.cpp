// The control bar as a window: what it shows at its first start, the device list, the rights,
// the key filter, the check boxes that store a setting, and the settings it keeps on closing.

#include "markbar/DlgMarkMcd.h"

#include <gtest/gtest.h>

#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

CString SettingsFile(const CString& folder) {
    return PathAppend(folder, L"config\\DlgPar.cfg");
}

}  // namespace

TEST_F(MarkBarTest, FirstStartWithoutDialogSettingsTakesTheDefaults) {
    ASSERT_TRUE(RemoveFile(SettingsFile(m_station.Folder())));
    ActiveCardPar().m_nOutlineType = 4;
    Open();
    EXPECT_EQ(ItemText(IDC_EDIT_TOTAL), L"1");
    EXPECT_EQ(ItemText(IDC_EDIT_PART), L"0");
    for (int id : {IDC_CHECK_CONTINUOUS, IDC_CHECK_SELECT, IDC_CHK_MULTIMARK,
                   IDC_CHECK_CONTINUOUSRED, IDC_CHECK_REDLIGHTOUTLINE}) {
        EXPECT_EQ(BarWindow().IsDlgButtonChecked(id), BST_UNCHECKED) << id;
    }
    EXPECT_EQ(ActiveCardPar().m_nOutlineType, 3);
    EXPECT_EQ(ItemText(IDC_BUTTON_MARK), Text(L"IDC_BUTTON_MARK")) << "captions are the language's";

    // With "SAVEMARKEDCOUNT" on, the part edit starts at the count saved last time.
    Close();
    DialogStore().SetInt(L"MARKMCD", L"m_nMarkedCount", 7);
    SysPar().nSaveMarkedCount = 1;
    Open();
    EXPECT_EQ(ItemText(IDC_EDIT_PART), L"7");
}

class MarkBarDeviceListTest : public MarkBarTest {
protected:
    static sim::SimStationConfig Cards() {
        sim::SimStationConfig config = Config(0.01);
        SimCardConfig plain;
        plain.m_strDevID = L"SIM-A";
        SimCardConfig named;
        named.m_strDevID = L"SIM-B";
        named.m_strAlias = L"Left";
        named.m_strParName = L"Fiber20W";
        SimCardConfig bracketed;
        bracketed.m_strDevID = L"[X]1";
        bracketed.m_strParName = L"Fiber50W";
        config.m_cards = {plain, named, bracketed};
        return config;
    }
    MarkBarDeviceListTest() : MarkBarTest(Cards()) {}
};

TEST_F(MarkBarDeviceListTest, ListsEachDeviceWithAliasAndSetAndTellsTheFrameTheChoice) {
    Open();
    CComboBox* pDevices = static_cast<CComboBox*>(BarWindow().GetDlgItem(IDC_CMB_DEVICE));
    std::vector<CString> items;
    for (int i = 0; i < pDevices->GetCount(); ++i) {
        CString item;
        pDevices->GetLBText(i, item);
        items.push_back(item);
    }
    // A device without a set of its own is listed with the first set of the host.
    EXPECT_EQ(items, (std::vector<CString>{L"SIM-A[Default]", L"SIM-B[Left][Fiber20W]",
                                           L"[X]1[Fiber50W]"}));
    EXPECT_EQ(pDevices->GetCurSel(), 0);
    const struct {
        int index;
        const wchar_t* device;
    } choices[] = {{1, L"SIM-B"}, {2, L"[X]1[Fiber50W]"}, {0, L"SIM-A"}};
    for (const auto& choice : choices) {
        Deliver(input::ChooseIndex(Bar(), IDC_CMB_DEVICE, choice.index));
        EXPECT_EQ(BarWindow().GetCurDevID(), choice.device);
        EXPECT_EQ(Frame().GetCurDevID(), choice.device) << "WM_USER+500 told the frame";
    }
}

// Right 5 guards the parameter buttons, right 6 marking: without right 6 the buttons are
// disabled and every other way to a run or a red light is refused without a word.
TEST_F(MarkBarTest, RightsDisableTheirButtonsAndRightSixGuardsEveryWayToARun) {
    // The automatic red light is a red light: its box goes with the Red light button, so that
    // the operator sees it cannot be switched on rather than a click that undoes itself.
    const std::vector<int> kMarkingControls = {IDC_BUTTON_MARK, IDC_BUTTON_REDLIGHT,
                                               IDC_BUTTON_CLEARCOUNT, IDC_CHECK_AUTO_REDLIGHT};
    const struct {
        int right;
        std::vector<int> disabled;
        std::vector<int> enabled;
    } cases[] = {
        {5, {IDC_BTN_MULTI_PARAM, IDC_BTN_PARAM}, kMarkingControls},
        {6, kMarkingControls, {IDC_BTN_MULTI_PARAM, IDC_BTN_PARAM}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        Frame().SetUserPower(c.right, false);
        Open();
        for (int id : c.disabled)
            EXPECT_FALSE(BarWindow().GetDlgItem(id)->IsWindowEnabled()) << id;
        for (int id : c.enabled)
            EXPECT_TRUE(BarWindow().GetDlgItem(id)->IsWindowEnabled()) << id;
        Close();
        Frame().SetUserPower(c.right, true);
    }

    Frame().SetUserPower(6, false);
    Open();
    int nPolls = 0;
    BarWindow().m_onPoll = [&](bool) { ++nPolls; };
    const HWND hBar = BarWindow().GetSafeHwnd();
    Deliver(input::Send(Bar(), kMsgDoMark));
    Deliver(input::Send(Bar(), kMsgRedLight, reinterpret_cast<WPARAM>(hBar)));
    // A host that presses the buttons by command (its function keys) is refused as well.
    Deliver(input::Send(Bar(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON_MARK, BN_CLICKED)));
    Deliver(input::Send(Bar(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON_REDLIGHT, BN_CLICKED)));
    const markui::InputResult autoRedLight = input::Click(Bar(), IDC_CHECK_AUTO_REDLIGHT);
    Pump();
    EXPECT_TRUE(autoRedLight->Refused()) << "the box is disabled";
    // The host ticking the box and a click reaching the handler still start nothing.
    BarWindow().SetAutoRedLight(1);
    Deliver(input::Send(Bar(), WM_COMMAND, MAKEWPARAM(IDC_CHECK_AUTO_REDLIGHT, BN_CLICKED)));
    EXPECT_EQ(BarWindow().IsDlgButtonChecked(IDC_CHECK_AUTO_REDLIGHT), BST_UNCHECKED);
    EXPECT_FALSE(BarApi().AutoRedLightThreadRunning());
    EXPECT_EQ(nPolls, 0) << "no status window opened";
    EXPECT_FALSE(Card().HasRunRecord());
    EXPECT_EQ(Card().GetState().m_nState, 0);
    EXPECT_TRUE(Questions().empty()) << Questions();
}

TEST_F(MarkBarTest, EnterAndEscInTheTotalEditNeitherCloseTheBarNorMark) {
    Open();
    Deliver(input::EnterText(Bar(), IDC_EDIT_TOTAL, L"3", false));
    for (UINT key : {VK_RETURN, VK_ESCAPE})
        Deliver(input::Key(Bar(), key, markui::KeyModifiers::None, IDC_EDIT_TOTAL));
    EXPECT_TRUE(BarWindow().IsWindowVisible());
    EXPECT_FALSE(Card().HasRunRecord());
    EXPECT_EQ(ItemText(IDC_EDIT_TOTAL), L"3");
}

TEST_F(MarkBarTest, CheckBoxesAndTheTotalEditStoreTheirSettings) {
    SysPar().nMarkAct = 1;
    Open();
    // The mark-active-document box shows only with multi-card marking on.
    EXPECT_FALSE(BarWindow().GetDlgItem(IDC_CHK_MARKACTDOC)->IsWindowVisible());
    Check(IDC_CHK_MULTIMARK, 1);
    Check(IDC_CHK_MARKACTDOC, 0);
    EXPECT_EQ(SysPar().nMarkAct, 0);
    Check(IDC_CHK_MARKACTDOC, 1);
    EXPECT_EQ(SysPar().nMarkAct, 1);
    Check(IDC_CHK_MULTIMARK, 0);
    Check(IDC_CHECK_REDLIGHTOUTLINE, 1);
    EXPECT_EQ(ActiveCardPar().m_nOutlineType, 4);
    Check(IDC_CHECK_REDLIGHTOUTLINE, 0);
    EXPECT_EQ(ActiveCardPar().m_nOutlineType, 3);
    // An empty total is not a count: the edit turns it into 1.
    Type(IDC_EDIT_TOTAL, L"");
    EXPECT_EQ(ItemText(IDC_EDIT_TOTAL), L"1");
}

// With "SAVEMARKEDCOUNT" on, the count goes on from the saved one: one part after a saved 42
// shows 43, and closing the bar keeps 43.
TEST_F(MarkBarTest, TheSavedPartCountGoesOnFromWhereItWas) {
    SysPar().nSaveMarkedCount = 1;
    DialogStore().SetInt(L"MARKMCD", L"m_nMarkedCount", 42);
    Open();
    ASSERT_EQ(ItemText(IDC_EDIT_PART), L"42");
    Mark();
    ASSERT_EQ(Card().GetMarkCount(), 1);
    EXPECT_EQ(ItemText(IDC_EDIT_PART), L"43");
    Close();
    EXPECT_EQ(DialogStore().GetInt(L"MARKMCD", L"m_nMarkedCount", -1), 43);
    // The R button starts the count again from 0.
    Open();
    EXPECT_EQ(ItemText(IDC_EDIT_PART), L"43");
    Click(IDC_BUTTON_RESET);
    Mark();
    EXPECT_EQ(ItemText(IDC_EDIT_PART), L"1");
}

// The host asks whether the bar marks continuously: the answer is the box as the operator left
// it, with no data exchange in between.
TEST_F(MarkBarTest, TheContinuousAnswerIsTheBoxAsItShows) {
    Open();
    for (int nState : {1, 0, 1}) {
        SCOPED_TRACE(nState);
        Check(IDC_CHECK_CONTINUOUS, nState);
        int nContinuous = -1;
        BarWindow().GetContinuousMark(nContinuous);
        EXPECT_EQ(nContinuous, nState);
    }
}

TEST_F(MarkBarTest, ClosingTheBarSavesTheSettingsAndThePartCountItShowed) {
    Open();
    Type(IDC_EDIT_TOTAL, L"2");
    Check(IDC_CHECK_CONTINUOUSRED, 1);
    Mark();
    ASSERT_EQ(ItemText(IDC_EDIT_PART), L"2");
    Close();
    // What reached the file, read as another program would.
    CIniFile saved(SettingsFile(m_station.Folder()), true);
    EXPECT_EQ(saved.GetInt(L"MARKMCD", L"m_nMarkedCount", -1), 2);
    EXPECT_EQ(saved.GetInt(L"MARKMCD", L"TOTALCOUNT", -1), 2);
    EXPECT_EQ(saved.GetInt(L"MARKMCD", L"m_bContinuousRed", -1), 1);
    EXPECT_EQ(saved.GetInt(L"MARKMCD", L"OUTLINETYPE", -1), 3);
}

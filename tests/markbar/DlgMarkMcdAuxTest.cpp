// The control bar's auxiliary commands: the power switch, the card parameter dialog with the
// frame's timer 113, the offline button and the device-document association button.

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>

#include "markbar/DlgMarkMcd.h"
#include "offline/DlgOffline.h"
#include "res/DlgDevDoc.h"
#include "sim/documents/SimRectangle.h"
#include "sim/frame/SimView.h"
#include "tests/markbar/MarkBarFixture.h"

using markbar_test::CIdleScript;
using markbar_test::MarkBarTest;
namespace input = markui::input;

namespace {

const markui::WindowRef kCardParams = markui::WindowRef::Class("CDlgCfg");
const markui::WindowRef kPassword = markui::WindowRef::Class("CDlgPwdEntry");
const markui::WindowRef kOffline = markui::WindowRef::Class("CDlgOffline");
const markui::WindowRef kDevDoc = markui::WindowRef::Class("CDlgDevDoc");

bool IsOpen(const markui::WindowRef& window) {
    return markui::ResolveWindow(window) != nullptr;
}

constexpr unsigned kTimerBefore = 5000;

}  // namespace

class MarkBarAuxTest : public MarkBarTest {
protected:
    using MarkBarTest::MarkBarTest;
    MarkBarAuxTest() = default;
    CComboBox& Devices() {
        return *static_cast<CComboBox*>(BarWindow().GetDlgItem(IDC_CMB_DEVICE));
    }
    tagCardPar& CardSet(const wchar_t* device = L"SIM-CARD-1") {
        return Frame()
            .GetParaMgr()
            ->GetCardParList()[static_cast<size_t>(MarkMgr().GetCardParIdxByDev(device))];
    }
    // The bar's command as a host's accelerator sends it, past the button's own state.
    void Command(int id) { Deliver(input::Send(Bar(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0)); }
};

// The caption names what the next click does; each click switches the selected card, and
// without a selected device only the caption changes.
TEST_F(MarkBarAuxTest, PowerButtonSwitchesTheCardAndNamesTheNextAction) {
    Open();
    ASSERT_TRUE(BarWindow().GetDlgItem(IDC_BUTTON_POWERON)->IsWindowVisible());
    EXPECT_EQ(ItemText(IDC_BUTTON_POWERON), Text(L"IDC_BUTTON_POWERON"));
    ASSERT_FALSE(Card().GetPower());
    Click(IDC_BUTTON_POWERON);
    EXPECT_TRUE(Card().GetPower()) << "the first click switches on";
    EXPECT_EQ(ItemText(IDC_BUTTON_POWERON), Text(L"IDS_POWER_OFF"));
    Click(IDC_BUTTON_POWERON);
    EXPECT_FALSE(Card().GetPower());
    EXPECT_EQ(ItemText(IDC_BUTTON_POWERON), Text(L"IDS_POWER_ON"));

    Devices().SetCurSel(-1);
    Click(IDC_BUTTON_POWERON);
    EXPECT_EQ(ItemText(IDC_BUTTON_POWERON), Text(L"IDS_POWER_OFF"));
    EXPECT_FALSE(Card().GetPower()) << "no device, no switching";
    EXPECT_FALSE(Card(L"SIM-CARD-2").GetPower());

    // A listed device the service no longer knows keeps the caption: the switch did not happen.
    Devices().SetCurSel(Devices().AddString(L"SIM-GONE[Default]"));
    m_operator.ExpectMessageBox(L"IDS_NO_AVAILABLE_DEVICE", IDOK);
    Click(IDC_BUTTON_POWERON);
    EXPECT_EQ(ItemText(IDC_BUTTON_POWERON), Text(L"IDS_POWER_OFF"));
}

// The card parameter dialog runs in the host's parameter-dialog module with timer 113
// stopped; OK stores the edited set, shows the bar by it and restarts the timer at 1000 ms,
// anything else leaves the set as it was and restarts it at 60000 ms. A password that is not
// confirmed ends the command before the dialog.
TEST_F(MarkBarAuxTest, CardParameterDialogKeepsTheSetUnlessConfirmed) {
    Open();
    const HINSTANCE before = AfxGetResourceHandle();
    ASSERT_NE(before, m_station->GetParamDlgModule());
    const struct {
        const char* name;
        const wchar_t* password;  // configured password, typed as is
        int passwordAnswer;       // 0: no password asked
        int answer;               // 0: the card dialog never opens
        unsigned timerAfter;
        double fieldAfter;
        bool powerShownAfter;  // the edit takes the card's power switch away
    } cases[] = {
        {"cancel", L"", 0, IDCANCEL, 60000, 100.0, true},
        {"ok", L"", 0, IDOK, 1000, 150.0, false},
        {"password refused", L"secret", IDCANCEL, 0, kTimerBefore, 150.0, false},
        {"password given, cancel", L"secret", IDOK, IDCANCEL, 60000, 150.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wcsncpy(SysPar().szEntry, c.password, std::size(SysPar().szEntry) - 1);
        Frame().SetFrameTimer(kTimerBefore);
        HINSTANCE whileOpen = nullptr;
        unsigned timerWhileOpen = kTimerBefore;
        CIdleScript script;
        if (c.passwordAnswer != 0) {
            script.When(
                "the password is asked", [] { return IsOpen(kPassword); },
                [&] {
                    if (c.passwordAnswer == IDOK)
                        input::EnterText(kPassword, 1001, c.password);
                    input::Click(kPassword, c.passwordAnswer);
                });
        }
        if (c.answer != 0) {
            script.When(
                "the card parameter dialog is up", [] { return IsOpen(kCardParams); },
                [&] {
                    whileOpen = AfxGetResourceHandle();
                    timerWhileOpen = Frame().GetFrameTimerPeriod();
                    input::EnterText(kCardParams, 1005, L"150");
                    input::EnterText(kCardParams, 1019, L"-1");
                    input::Click(kCardParams, c.answer);
                });
        }
        Click(IDC_BTN_PARAM);
        if (c.answer != 0) {
            EXPECT_EQ(whileOpen, m_station->GetParamDlgModule());
            EXPECT_EQ(timerWhileOpen, 0u) << "timer 113 stops while the dialog is open";
        }
        EXPECT_EQ(Frame().GetFrameTimerPeriod(), c.timerAfter);
        EXPECT_EQ(CardSet().m_dFieldSize, c.fieldAfter);
        EXPECT_EQ(BarWindow().GetDlgItem(IDC_BUTTON_POWERON)->IsWindowVisible() != FALSE,
                  c.powerShownAfter);
        EXPECT_EQ(AfxGetResourceHandle(), before);
    }
    EXPECT_TRUE(Questions().empty()) << Questions();
}

// The offline button opens the offline dialog for the selected card; it is there only with
// right 7 and a first card that can work offline, and each card that cannot go offline from
// here is refused with its reason.
class MarkBarOfflineTest : public MarkBarAuxTest {
protected:
    static sim::SimStationConfig Cards(bool bFirstRestricted) {
        sim::SimStationConfig config = Config(0.01);
        SimCardConfig first;
        first.m_strDevID = L"SIM-CARD-1";
        first.m_bRestricted = bFirstRestricted;
        SimCardConfig online;
        online.m_strDevID = L"SIM-ONLINE";
        online.m_nCardType = 5;
        config.m_cards = {first, online};
        return config;
    }
    explicit MarkBarOfflineTest(bool bFirstRestricted = false)
        : MarkBarAuxTest(Cards(bFirstRestricted)) {}
};

TEST_F(MarkBarOfflineTest, OffersTheOfflineDialogForTheSelectedCard) {
    Open();
    ASSERT_TRUE(BarWindow().GetDlgItem(IDC_BUTTON_OFFLINE)->IsWindowVisible());
    EXPECT_EQ(ItemText(IDC_BUTTON_OFFLINE), Text(L"IDD_DLG_OFFLINE"));
    CString dialogDevice;
    CIdleScript script;
    script.When(
        "the offline dialog is up", [] { return IsOpen(kOffline); },
        [&] {
            auto* pDialog =
                dynamic_cast<CDlgOffline*>(CWnd::FromHandle(markui::ResolveWindow(kOffline)));
            if (pDialog)
                dialogDevice = pDialog->GetDevID();
            input::Click(kOffline, IDOK);
        });
    Click(IDC_BUTTON_OFFLINE);
    EXPECT_EQ(dialogDevice, L"SIM-CARD-1");
    EXPECT_FALSE(IsOpen(kOffline));
}

TEST_F(MarkBarOfflineTest, RefusesCardsThatCannotGoOfflineFromHere) {
    Open();
    const struct {
        const char* name;
        std::function<void()> arrange;
        const wchar_t* message;  // null: refused without a word
    } cases[] = {
        {"no connected device",
         [this] {
             Card().SetConnected(false);
             Card(L"SIM-ONLINE").SetConnected(false);
         },
         L"IDS_NO_AVAILABLE_DEVICE"},
        {"card type without offline mode", [this] { Devices().SetCurSel(1); },
         L"ID_MARKMGR_NO_OFFLINE"},
        {"no offline trigger input", [this] { CardSet().m_nOfflineInPort = -1; },
         L"ID_INPORT_MARK_NO_PORT"},
        {"card busy",
         [this] {
             SimRunPlan waiting;
             waiting.m_docs.push_back({Doc().GetPathName(), 1});
             waiting.m_dwWaitMs = 3600000;
             ASSERT_TRUE(Card().StartRun(waiting));
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tagCardPar saved = CardSet();
        c.arrange();
        if (c.message)
            m_operator.ExpectMessageBox(c.message, IDOK);
        Click(IDC_BUTTON_OFFLINE);
        EXPECT_FALSE(IsOpen(kOffline));
        CardSet() = saved;
        Card().Stop();
        Card().SetConnected(true);
        Card(L"SIM-ONLINE").SetConnected(true);
        Devices().SetCurSel(0);
    }
}

TEST_F(MarkBarOfflineTest, WithoutRightSevenTheButtonIsHiddenAndItsCommandRefused) {
    Frame().SetUserPower(7, false);
    Open();
    EXPECT_FALSE(BarWindow().GetDlgItem(IDC_BUTTON_OFFLINE)->IsWindowVisible());
    Command(IDC_BUTTON_OFFLINE);  // a dialog would stall the queue and fail the test
    EXPECT_FALSE(IsOpen(kOffline));
    EXPECT_TRUE(Questions().empty()) << Questions();
}

class MarkBarRestrictedFirstCardTest : public MarkBarOfflineTest {
protected:
    MarkBarRestrictedFirstCardTest() : MarkBarOfflineTest(true) {}
};

TEST_F(MarkBarRestrictedFirstCardTest, TheButtonIsHiddenAndItsCommandRefused) {
    Open();
    EXPECT_FALSE(BarWindow().GetDlgItem(IDC_BUTTON_OFFLINE)->IsWindowVisible());
    Command(IDC_BUTTON_OFFLINE);
    EXPECT_FALSE(IsOpen(kOffline));
    EXPECT_TRUE(Questions().empty()) << Questions();
}

// Whatever the association dialog's answer, the device list is filled again from the service
// and the main view repainted; only OK takes the dialog's options into the system settings.
TEST_F(MarkBarAuxTest, AssociationButtonRefreshesTheDeviceList) {
    Open();
    Check(IDC_CHK_MULTIMARK, BST_CHECKED);  // the button belongs to the multi-card layout
    auto* pView = dynamic_cast<sim::CSimView*>(Frame().GetMainBaseView());
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(SysPar().nAutoAss, 1);
    const struct {
        int answer;
        bool secondConnected;  // what the second card reports while the dialog is open
        int listed;
        int autoAss;
    } cases[] = {{IDCANCEL, false, 1, 1}, {IDOK, true, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int repaints = pView->GetRepaintCount();
        CIdleScript script;
        script.When(
            "the association dialog is up", [] { return IsOpen(kDevDoc); },
            [&] {
                Card(L"SIM-CARD-2").SetConnected(c.secondConnected);
                input::SetCheck(kDevDoc, IDC_CHK_AUTO_ASS, BST_UNCHECKED);
                input::Click(kDevDoc, c.answer);
            });
        Click(IDC_BTN_DEVDOC);
        EXPECT_EQ(Devices().GetCount(), c.listed);
        EXPECT_EQ(Devices().GetCurSel(), 0);
        EXPECT_GT(pView->GetRepaintCount(), repaints);
        EXPECT_EQ(SysPar().nAutoAss, c.autoAss);
    }
}

// A rectangle that notes when it is told to take its next variable text.
class CRefreshRecorder : public sim::CSimRectangle {
public:
    CRefreshRecorder(int nName, std::vector<int>& log)
        : sim::CSimRectangle(RectF{-5, 5, 10, 10}), m_nName(nName), m_log(log) {}
    void UpdateToNewShape() override { m_log.push_back(m_nName); }

private:
    const int m_nName;
    std::vector<int>& m_log;
};

// The refresh command (hidden; the host binds it) reaches the selected shapes of every open
// document, in document and selection order, and nothing else.
TEST_F(MarkBarAuxTest, RefreshUpdatesTheSelectedShapesOfEveryDocument) {
    Open();
    std::vector<CBaseDoc*> docs;
    Frame().GetAllBaseDocs(docs);
    ASSERT_GE(docs.size(), 2u);
    std::vector<int> log;
    for (int nDoc : {0, 1}) {
        auto* pDoc = dynamic_cast<sim::CSimDoc*>(docs[static_cast<size_t>(nDoc)]);
        ASSERT_NE(pDoc, nullptr);
        pDoc->SelectAll(false);
        for (int nShape : {0, 1})
            pDoc->AddShape(std::make_unique<CRefreshRecorder>(nDoc * 10 + nShape, log));
    }
    Command(IDC_BTN_REFRESH);
    EXPECT_TRUE(log.empty()) << "nothing is selected";

    for (int nDoc : {0, 1}) {
        auto* pDoc = dynamic_cast<sim::CSimDoc*>(docs[static_cast<size_t>(nDoc)]);
        const int nLast = static_cast<int>(pDoc->GetShapeList().size()) - 1;
        pDoc->SelectShape(nLast, true);  // the second recorder only
    }
    Command(IDC_BTN_REFRESH);
    EXPECT_EQ(log, (std::vector<int>{1, 11}));
}

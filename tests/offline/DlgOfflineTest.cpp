/*
 * Drives the offline dialog through its real controls against a simulated station. A test queues
 * its operator steps and the message boxes it expects, then calls DoModal, which blocks while the
 * steps run in the message loop's idle time. Steps copy what they see into the test's locals,
 * because the controls are gone by the time DoModal returns, and the checks follow from there.
 * Each step waits for the effect of the one before it, so their order is the order of the
 * scenario. Where one fixture serves a table of cases, state left by one case carries into the
 * next, so the order of the cases matters too.
 */
#include "offline/DlgOffline.h"

#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseShape.h"
#include "host/FrameMessages.h"
#include "res/DlgOffline.h"
#include "tests/offline/DlgOfflineTestApi.h"
#include "tests/offline/OfflineFixture.h"

using markui::WindowRef;
namespace input = markui::input;
using namespace offline_test;

namespace {

// Names the dialog by window class, so the constant needs no handle and serves each CDlgOffline
// that a test opens.
const WindowRef kDialog = WindowRef::Class("CDlgOffline");

// What the operator sees of the mode.
struct ModeView {
    std::wstring mode;
    std::wstring switchCaption;
    bool bStartEnabled = false;
    bool bSwitchEnabled = false;
    bool bOkEnabled = false;
    // Compares both texts and all three enabled flags, so one EXPECT_EQ on a view also catches a
    // button left in the wrong state.
    bool operator==(const ModeView&) const = default;
};

// Lets gtest print both views in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& os, const ModeView& v) {
    return os << platform::Utf8(v.mode) << " / " << platform::Utf8(v.switchCaption)
              << " start=" << v.bStartEnabled << " switch=" << v.bSwitchEnabled
              << " ok=" << v.bOkEnabled;
}

// Must run while the window exists: without one TextOf gives an empty string and IsEnabled gives
// false, which would read as a dialog with everything disabled.
ModeView ReadMode(CDlgOffline& dlg) {
    return ModeView{TextOf(dlg, IDC_STATIC_MODE), TextOf(dlg, IDC_BTN_SWITCH_MODE),
                    IsEnabled(dlg, IDC_BTN_STARTWRITE), IsEnabled(dlg, IDC_BTN_SWITCH_MODE),
                    IsEnabled(dlg, IDOK)};
}

bool IsOpen(CDlgOffline& dlg) {
    return dlg.GetSafeHwnd() != nullptr;
}

// The download has ended and the dialog has given the controls back.
bool IsIdle(CDlgOffline& dlg) {
    // This also holds before a download has begun, so a step that waits for the end has to be
    // queued behind the one that clicks the start button.
    return IsOpen(dlg) && !dlg.IsDownloading() && IsEnabled(dlg, IDOK);
}

bool IsMidway(CDlgOffline& dlg) {
    // Both ends are left out: -1 means there is no bar, 0 that nothing has moved yet, and 100 that
    // the download is through.
    const int nBar = BarOf(dlg, IDC_PROGRESS_OFFLINE);
    return nBar > 0 && nBar < 100;
}

// The helpers are public because the setup lambdas in the case tables reach them through a
// DlgOfflineTest&. A protected member could not be reached that way from the body of a derived
// test class.
class DlgOfflineTest : public OfflineTest {
public:
    ModeView Online() {
        // The switch button's caption names the mode a press leads to, not the current one. The
        // texts are looked up in the station's language at each call.
        return ModeView{Text(L"IDC_STATIC_MODE_NORMAL"), Text(L"IDC_SWITCH_TO_OFFLINE_MODE"), true,
                        true, true};
    }
    ModeView Offline() {
        // Only the start button is disabled offline. Several steps rely on that and take its
        // enabled state as the sign of which mode is displayed.
        return ModeView{Text(L"IDC_STATIC_MODE_OFFLINE"), Text(L"IDC_SWITCH_TO_ONLINE_MODE"), false,
                        true, true};
    }
    CBaseDoc& ActiveDoc() { return *Frame().GetActiveBaseDoc(); }
};

TEST_F(DlgOfflineTest, OpensShowingTheCardsModeInTheStationsLanguage) {
    for (bool bOffline : {false, true}) {
        SCOPED_TRACE(bOffline ? "offline" : "online");
        // The card is put into its mode before the dialog is constructed, so the display has to
        // come from the card and not from a switch made in the dialog.
        ASSERT_TRUE(bOffline ? Link(kCard1).EnterOfflineMode() : Link(kCard1).LeaveOfflineMode());
        CDlgOffline dlg(kCard1);
        ModeView seen;
        std::vector<std::wstring> texts;
        CIdleSteps steps;
        steps.When(
            "open", [&] { return IsOpen(dlg); },
            [&] {
                // Read before the click on OK, since that click ends the window.
                seen = ReadMode(dlg);
                texts = {CaptionOf(dlg), TextOf(dlg, IDC_BTN_STARTWRITE), TextOf(dlg, IDOK)};
                input::Click(kDialog, IDOK);
            });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(seen, bOffline ? Offline() : Online());
        EXPECT_EQ(texts, Texts({L"IDD_DLG_OFFLINE", L"IDC_BTN_STARTWRITE", L"IDC_OK"}));
    }
}

TEST_F(DlgOfflineTest, SwitchesBothWaysRestoringThePortsAndNotifyingTheFrameInOrder) {
    // Port settings: the second stores its level, the others an active-low flag.
    CardPar(kCard1).m_offlinePorts = {tagCardPort{2, 0}, tagCardPort{3, 1}, tagCardPort{-1, 0},
                                      tagCardPort{4, 1}};
    CDlgOffline dlg(kCard1);
    ModeView afterOffline, afterOnline;
    bool bCardOffline = false;
    CIdleSteps steps;
    steps.When(
        "open", [&] { return IsOpen(dlg); }, [&] { input::Click(kDialog, IDC_BTN_SWITCH_MODE); });
    // The start button going grey shows that the dialog has finished its switch to offline, so the
    // second click cannot land while the first is still being handled.
    steps.When(
        "offline", [&] { return !IsEnabled(dlg, IDC_BTN_STARTWRITE); },
        [&] {
            afterOffline = ReadMode(dlg);
            // Asked of the card itself at this point, because by the time DoModal returns the
            // second click has put it back online.
            bCardOffline = Link(kCard1).IsOfflineMode(1);
            input::Click(kDialog, IDC_BTN_SWITCH_MODE);
        });
    steps.When(
        "online", [&] { return IsEnabled(dlg, IDC_BTN_STARTWRITE); },
        [&] {
            afterOnline = ReadMode(dlg);
            input::Click(kDialog, IDOK);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    EXPECT_TRUE(bCardOffline);
    EXPECT_EQ(afterOffline, Offline());
    EXPECT_EQ(afterOnline, Online());
    EXPECT_FALSE(Link(kCard1).IsOfflineMode(1));
    const std::vector<std::wstring> notifications = {
        L"NotifyModeEnter",    L"NotifyModeChanged", L"NotifyDevicesChanged", L"NotifyDocsChanged",
        L"NotifyModeLeave(1)", L"NotifyModeChanged", L"NotifyDevicesChanged", L"NotifyDocsChanged"};
    // Compares the whole sequence, so a missing, repeated or swapped notification fails. Entering
    // and leaving differ in their first entry only; the other three are the same in both
    // directions.
    EXPECT_EQ(Frame().GetNotifications(), notifications);
    std::vector<std::pair<int, int>> writes;
    for (const SimOutputWrite& write : Card(kCard1).GetOutputWrites()) {
        // The argument is checked here because the pairs collected for the comparison below carry
        // just port and level.
        EXPECT_EQ(write.m_nArg, 0);
        writes.emplace_back(write.m_nPort, write.m_nLevel);
    }
    // Port 2 holds flag 0 and is written as 1, and port 4 holds flag 1 and is written as 0, both
    // inverted. Port 3 is written with its stored 1, and the entry with port -1 is skipped. The
    // three writes are the total for both switches together.
    EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 0}}));
    EXPECT_EQ(Card(kCard1).GetReInitCount(), 2);
}

TEST_F(DlgOfflineTest, FailedOrImpossibleSwitchesSayWhyAndLeaveTheDisplayWithTheCard) {
    const struct {
        const char* name;
        // Passed straight to the dialog's constructor, so a case can also name a device that the
        // station does not have.
        const wchar_t* pDevID;
        std::function<void(DlgOfflineTest&)> setUp;
        std::vector<const wchar_t*> keys;  // every message, from the opening on
        bool bShowsOffline;
    } cases[] = {
        {"card refuses offline",
         kCard1,
         [](DlgOfflineTest& t) { t.Card(kCard1).SetFault(SimCardOp::EnterOffline, 1, false); },
         {L"IDC_SWITCH_MODE_FAIL"},
         false},
        {"card refuses online",
         kCard1,
         [](DlgOfflineTest& t) {
             // The card has to be offline before a return can be refused. This call must succeed,
             // so the refusal set in the case before has to be used up by that case's one click.
             // ASSERT_TRUE leaves only the lambda, not the test.
             ASSERT_TRUE(t.Link(kCard1).EnterOfflineMode());
             t.Card(kCard1).SetFault(SimCardOp::LeaveOffline, 1, false);
         },
         {L"IDC_SWITCH_MODE_FAIL"},
         true},
        {"unknown device",
         L"NO-SUCH-CARD",
         [](DlgOfflineTest&) {},
         {L"ID_CARD_LOST_CONNECTION", L"IDS_NO_AVAILABLE_DEVICE"},
         false},
        {"lost link",
         kCard2,
         [](DlgOfflineTest& t) { t.Card(kCard2).SetConnected(false); },
         {L"ID_CARD_LOST_CONNECTION", L"ID_CARD_LOST_CONNECTION"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup runs before the dialog is built, so the last two cases already have their
        // first message when the window opens and get their second from the click.
        c.setUp(*this);
        for (const wchar_t* pKey : c.keys)
            m_operator.ExpectMessageBox(pKey, IDOK);
        // The transcript runs on through all cases of the test, so each case counts from where it
        // starts.
        const size_t nAskedBefore = Asked().size();
        CDlgOffline dlg(c.pDevID);
        ModeView after;
        CIdleSteps steps;
        steps.When(
            "open", [&] { return IsOpen(dlg); },
            [&] { input::Click(kDialog, IDC_BTN_SWITCH_MODE); });
        // Waits for the exact number of messages. With two keys the one from the opening is not
        // enough, and the view is read after the click has been answered.
        steps.When(
            "answered", [&] { return Asked().size() == nAskedBefore + c.keys.size(); },
            [&] {
                after = ReadMode(dlg);
                input::Click(kDialog, IDOK);
            });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // Compares the mode text only. A device that cannot be reached is shown with the normal
        // mode's text.
        EXPECT_EQ(after.mode, c.bShowsOffline ? Offline().mode : Online().mode);
        // Holds across all cases. The setup that puts the card offline goes through the link and
        // not through the dialog, so it must leave no notification either.
        EXPECT_TRUE(Frame().GetNotifications().empty());
    }
    EXPECT_TRUE(Link(kCard1).IsOfflineMode(1)) << "the refused return left the card offline";
}

TEST_F(DlgOfflineTest, DownloadsTheEnabledPensShapesWithTheTriggerConditionAndLocksTheFrame) {
    CBaseDoc& doc = ActiveDoc();
    ASSERT_GE(doc.GetShapeList().size(), 2u);
    const int nOffPen = doc.GetShapeList().front()->GetPenIndex();
    // Switching off the first shape's pen drops that shape and every other one drawn with the same
    // pen. The expected list is built by that rule, in document order.
    doc.GetPenList()[static_cast<size_t>(nOffPen)].m_nSwitch = 0;
    std::vector<CBaseShape*> expected;
    for (CBaseShape* pShape : doc.GetShapeList())
        if (pShape->GetPenIndex() != nOffPen)
            expected.push_back(pShape);
    // Fails here if all shapes share that one pen, since there would then be nothing left to
    // download.
    ASSERT_FALSE(expected.empty());

    m_operator.ExpectMessageBox(L"IDS_MSG_OFFLINEDOWNLOAD_FINISH", IDOK);
    CDlgOffline dlg(kCard1);
    bool bLockedMidway = false;
    ModeView midway;
    int nBarAtFinish = -1;
    // The probe calls this before the operator answers, so the bar is read as it stands while the
    // finish message is up.
    m_probe.m_onAsk = [&](const platform::MessageBoxQuestion&) {
        nBarAtFinish = BarOf(dlg, IDC_PROGRESS_OFFLINE);
    };
    CIdleSteps steps;
    steps.When(
        "open", [&] { return IsOpen(dlg); }, [&] { input::Click(kDialog, IDC_BTN_STARTWRITE); });
    steps.When(
        "the bar moves", [&] { return IsMidway(dlg); },
        [&] {
            bLockedMidway = !Frame().IsFrameInputEnabled();
            midway = ReadMode(dlg);
        });
    steps.When(
        "done", [&] { return IsIdle(dlg); }, [&] { input::Click(kDialog, IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    EXPECT_TRUE(bLockedMidway);
    // The three flags are joined with or, so a single button still enabled midway fails the check.
    EXPECT_FALSE(midway.bStartEnabled || midway.bSwitchEnabled || midway.bOkEnabled) << midway;
    EXPECT_EQ(nBarAtFinish, 100);
    EXPECT_TRUE(Frame().IsFrameInputEnabled());

    // The dialog object outlives its window, so what it handed over can still be read after
    // DoModal has returned.
    CDlgOfflineTestApi api(dlg);
    ASSERT_EQ(api.DownloadList().size(), 1u);
    const tagDevDocs& entry = api.DownloadList().front();
    EXPECT_EQ(entry.m_strDevID, CString(kCard1));
    ASSERT_EQ(entry.m_docs.size(), 1u);
    EXPECT_EQ(entry.m_docs[0].m_strPath, doc.GetPathName().StdString());
    // Pens are not filtered: the list keeps its full length, the switched-off pen included, and
    // only the shapes are thinned out.
    EXPECT_EQ(entry.m_docs[0].m_pens.size(), doc.GetPenList().size());
    // Compares pointers, so the entry must hold the document's own shapes in the same order, not
    // copies.
    EXPECT_EQ(entry.m_docs[0].m_shapes, expected);
    const tagMarkCtlData& ctl = api.CtlData();
    EXPECT_TRUE(ctl.m_bMulMark);
    EXPECT_EQ(ctl.m_nMarkCount, 1);
    EXPECT_EQ(ctl.m_nContinuous, 0);
    EXPECT_EQ(ctl.m_nSelectedOnly, 0);
    EXPECT_EQ(ctl.m_nAutoRedLight, 1);
    EXPECT_EQ(ctl.m_nDownload, 1);
    const int nTrigger = CardPar(kCard1).m_nOfflineInPort;
    ASSERT_EQ(ctl.m_ports.size(), 1u);
    EXPECT_EQ(ctl.m_ports[0].m_strDevID, CString(kCard1));
    // One bit stands for the trigger input and its wanted value is 0. With input 3, for example,
    // the mask would be 8 and the value 0, so the condition is met when that input is low.
    EXPECT_EQ(ctl.m_ports[0].m_wMask, 1u << nTrigger);
    EXPECT_EQ(ctl.m_ports[0].m_wValue, 0u);

    // Offline, the card marks its new data when the trigger input goes low.
    ASSERT_TRUE(Link(kCard1).EnterOfflineMode());
    // Raised first so that the next line makes a real change from high to low. The count of 1 also
    // shows that raising the input marks nothing.
    Card(kCard1).SetInput(nTrigger, true);
    Card(kCard1).SetInput(nTrigger, false);
    EXPECT_EQ(MarkMgr().GetMarkCount(kCard1), 1);
}

TEST_F(DlgOfflineTest, RefusedDownloadsSayWhyAndSendNothing) {
    const struct {
        const char* name;
        std::function<void(DlgOfflineTest&)> setUp;
        const wchar_t* pKey;
    } cases[] = {
        {"every shape's pen is off",
         [](DlgOfflineTest& t) {
             for (tagPenPar& pen : t.ActiveDoc().GetPenList())
                 pen.m_nSwitch = 0;
         },
         L"IDS_NOENTITY_SELECT"},
        {"trigger input 7", [](DlgOfflineTest& t) { t.CardPar(kCard1).m_nOfflineInPort = 7; },
         L"IDS_OFFLINE_LIMIT_INPORTPORT_IN7"},
        // The dialog still shows the card online: the card switched behind its back.
        {"card went offline",
         [](DlgOfflineTest& t) { ASSERT_TRUE(t.Link(kCard1).EnterOfflineMode()); },
         L"IDS_OFFLINE_SWITCH_ONLINE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_operator.ExpectMessageBox(c.pKey, IDOK);
        const size_t nAskedBefore = Asked().size();
        CDlgOffline dlg(kCard1);
        bool bLocked = false;
        CIdleSteps steps;
        steps.When(
            "open", [&] { return IsOpen(dlg); },
            [&] {
                // Runs once the dialog is open, so that the card is still online when the dialog
                // first shows its mode and the start button can be clicked.
                c.setUp(*this);
                input::Click(kDialog, IDC_BTN_STARTWRITE);
            });
        steps.When(
            "answered", [&] { return Asked().size() > nAskedBefore; },
            [&] {
                // Sampled after the message has been answered, so a refusal that leaves the frame
                // locked or the dialog in its downloading state is caught.
                bLocked = !Frame().IsFrameInputEnabled() || dlg.IsDownloading();
                input::Click(kDialog, IDOK);
            });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(bLocked);
        EXPECT_TRUE(CDlgOfflineTestApi(dlg).DownloadList().empty());
        EXPECT_EQ(MarkMgr().GetMarkCount(kCard1), 0);
    }
}

TEST_F(DlgOfflineTest, RefreshMessageShowsTheModeTheCardIsIn) {
    CDlgOffline dlg(kCard1);
    ModeView before, after;
    CIdleSteps steps;
    steps.When(
        "open", [&] { return IsOpen(dlg); },
        [&] {
            before = ReadMode(dlg);
            ASSERT_TRUE(Link(kCard1).EnterOfflineMode());  // the card's own input, say
            ::PostMessage(dlg.GetSafeHwnd(), kMsgOfflineRefreshMode, 0, 0);
        });
    steps.When(
        "refreshed", [&] { return !IsEnabled(dlg, IDC_BTN_STARTWRITE); },
        [&] {
            after = ReadMode(dlg);
            input::Click(kDialog, IDOK);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(before, Online());
    EXPECT_EQ(after, Offline());
}

// Each reading that ends a download has its message; whatever the outcome the frame takes
// input again, the controls come back with the card's mode, and only a download that reached
// 100 says that the card holds the new data.
TEST_F(DlgOfflineTest, EachEndOfADownloadShowsItsMessageAndGivesEverythingBack) {
    const struct {
        const char* name;
        int nCode;  // injected failure; 1: none
        std::function<void(DlgOfflineTest&)> midway;
        // The first key is the message that ends the download; a second one comes from the display
        // refreshed afterwards.
        std::vector<const wchar_t*> keys;
        bool bEndsOffline = false;
    } cases[] = {
        {"finished", 1, nullptr, {L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"}},
        {"-1", CCtlLink::kProgressOverflow, nullptr, {L"IDS_MSG_OFFLINEDOWNLOAD_OVERFLOW"}},
        {"-2", CCtlLink::kProgressEraseError, nullptr, {L"ID_OFFLINE_DOWNLOAD_ERASE_ERROR"}},
        {"-3", CCtlLink::kProgressWriteError, nullptr, {L"ID_OFFLINE_DOWNLOAD_WRITE_ERROR"}},
        {"-4", CCtlLink::kProgressOtherError, nullptr, {L"IDC_ERROR"}},
        {"stalled", CSimCard::kDownloadStalls, nullptr, {L"IDC_ERROR"}},
        // The refreshed display finds the link gone as well.
        {"link lost",
         1,
         [](DlgOfflineTest& t) { t.Card(kCard1).SetConnected(false); },
         {L"IDC_ERROR", L"ID_CARD_LOST_CONNECTION"}},
        // The card's own input switched it offline meanwhile: the display says so.
        {"card went offline",
         1,
         [](DlgOfflineTest& t) { ASSERT_TRUE(t.Link(kCard1).EnterOfflineMode()); },
         {L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"},
         true},
    };
    struct Seen {
        std::wstring message;
        int nBar = -1;
        bool bFrameEnabled = false;
        ModeView after;
        bool bMovedMidway = false;
    };
    // Each start step adds one entry, so back() belongs to the download in progress and the size
    // tells how many have been started.
    std::vector<Seen> seen;
    CDlgOffline dlg(kCard1);
    m_probe.m_onAsk = [&](const platform::MessageBoxQuestion& q) {
        // Keeps the first message of a download only. When the link is lost a second one follows,
        // and it must not replace the one that reported the end.
        if (seen.back().message.empty()) {
            seen.back().message = q.text;
            seen.back().nBar = BarOf(dlg, IDC_PROGRESS_OFFLINE);
        }
    };
    CIdleSteps steps;
    // All steps and expected messages are queued before DoModal, so one dialog goes through every
    // ending in turn. The case that ends offline has to stay last: it leaves the start button
    // disabled, and the start step of a following case would wait for it in vain.
    for (const auto& c : cases) {
        for (const wchar_t* pKey : c.keys)
            m_operator.ExpectMessageBox(pKey, IDOK);
        steps.When(
            c.name, [&] { return IsOpen(dlg) && IsEnabled(dlg, IDC_BTN_STARTWRITE); },
            [&] {
                // Repairs the link after the case that cut it; for the others the card is
                // connected already.
                Card(kCard1).SetConnected(true);
                // The failure is set at 40 percent, which leaves the bar room to move first, so
                // that the midway step is reached in the failing cases too.
                if (c.nCode != 1)
                    FailNextDownload(kCard1, c.nCode, 40);
                seen.emplace_back();
                input::Click(kDialog, IDC_BTN_STARTWRITE);
            });
        steps.When(
            std::string(c.name) + " midway", [&] { return IsMidway(dlg); },
            [&] {
                seen.back().bMovedMidway = true;
                if (c.midway)
                    c.midway(*this);
            });
        steps.When(
            std::string(c.name) + " ended", [&] { return IsIdle(dlg); },
            [&] {
                seen.back().bFrameEnabled = Frame().IsFrameInputEnabled();
                seen.back().after = ReadMode(dlg);
            });
    }
    steps.When(
        "close", [&] { return IsIdle(dlg) && seen.size() == std::size(cases); },
        [&] { input::Click(kDialog, IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].message, Text(cases[i].keys.front()));
        // One side is a std::wstring, so this compares the characters and not the addresses of two
        // literals.
        if (cases[i].keys.front() == std::wstring(L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"))
            EXPECT_EQ(seen[i].nBar, 100);
        else
            EXPECT_LE(seen[i].nBar, 40);
        EXPECT_TRUE(seen[i].bMovedMidway) << "the bar follows the download";
        EXPECT_TRUE(seen[i].bFrameEnabled);
        EXPECT_EQ(seen[i].after, cases[i].bEndsOffline ? Offline() : Online());
    }
}

TEST_F(DlgOfflineTest, CannotBeClosedWhileDownloadingAndEnterOrEscNeverClose) {
    // Four attempts to close are made midway but one such message is expected. Another one would
    // take the answer meant for the finish message.
    m_operator.ExpectMessageBox(L"ID_OFFLINE_DOWNLOADING", IDOK);
    m_operator.ExpectMessageBox(L"IDS_MSG_OFFLINEDOWNLOAD_FINISH", IDOK);
    CDlgOffline dlg(kCard1);
    markui::InputResult okMidway;
    CIdleSteps steps;
    steps.When(
        "open", [&] { return IsOpen(dlg); }, [&] { input::Click(kDialog, IDC_BTN_STARTWRITE); });
    steps.When(
        "midway", [&] { return IsMidway(dlg); },
        [&] {
            input::Close(kDialog);
            input::Key(kDialog, VK_ESCAPE);
            input::Key(kDialog, VK_RETURN);
            // The result is kept for later because the click is handled after this step returns.
            okMidway = input::Click(kDialog, IDOK);
        });
    steps.When(
        "done", [&] { return IsIdle(dlg); },
        [&] {
            input::Key(kDialog, VK_ESCAPE);
            input::Key(kDialog, VK_RETURN);
        });
    // Had either key closed the dialog, no window would be left for this step, and CIdleSteps
    // reports a step that was not taken.
    steps.When(
        "still open", [&] { return IsOpen(dlg); }, [&] { input::Click(kDialog, IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Checked first because the next line dereferences the result.
    ASSERT_TRUE(okMidway);
    EXPECT_TRUE(okMidway->Refused()) << "OK is disabled while downloading";
}

// A host that destroys the dialog while a download runs (shutting down) gets the frame back.
TEST_F(DlgOfflineTest, DestroyedDuringADownloadStopsTheWatchAndUnlocksTheFrame) {
    // No message box is scripted, so the destroyed dialog is not expected to report an end.
    // Destroying the window makes DoModal return IDCANCEL.
    CDlgOffline dlg(kCard1);
    CIdleSteps steps;
    steps.When(
        "open", [&] { return IsOpen(dlg); }, [&] { input::Click(kDialog, IDC_BTN_STARTWRITE); });
    steps.When(
        "midway", [&] { return IsMidway(dlg); }, [&] { dlg.DestroyWindow(); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.IsDownloading());
    EXPECT_TRUE(Frame().IsFrameInputEnabled());
}

// A card that moves slowly but steadily is not a stalled one; the limit is a setting.
TEST_F(DlgOfflineTest, StallLimitComesFromTheSettings) {
    const struct {
        const char* name;
        int nSeconds;  // 0: not set
        const wchar_t* pKey;
    } cases[] = {
        {"default 30 s", 0, L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"},
        {"1 s", 1, L"IDC_ERROR"},
    };
    // At scale 1 a download takes 2 s, or 20 ms per percent; 75 times that is 1.5 s per percent
    // and 150 s in all. The default limit of 30 s is far below the total but above each single
    // step, so the download finishes. A limit of 1 s is shorter than one step and ends it.
    MarkMgr().SetTimeScale(75.0);  // 1.5 s per percent
    CIniFile& settings = *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting stays in the store, so the case that relies on the default has to come
        // first.
        if (c.nSeconds > 0)
            settings.SetInt(L"OFFLINE", L"DOWNLOADSTALLTIME", c.nSeconds);
        m_operator.ExpectMessageBox(c.pKey, IDOK);
        CDlgOffline dlg(kCard1);
        CIdleSteps steps;
        steps.When(
            "open", [&] { return IsOpen(dlg); },
            [&] { input::Click(kDialog, IDC_BTN_STARTWRITE); });
        steps.When(
            "done", [&] { return IsIdle(dlg); }, [&] { input::Click(kDialog, IDOK); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

TEST(OfflineDownloadStallLimit, ReadsSecondsAndFallsBackToThirtyOutsideOneSecondToADay) {
    sim::CSimTestStation station;
    CIniFile& settings = *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0);
    // Checked before anything is written, so this is the value for a missing entry.
    EXPECT_EQ(OfflineDownloadStallLimitMs(), 30000u);
    const struct {
        const wchar_t* pValue;
        DWORD dwMs;
    } cases[] = {{L"5", 5000},   {L"86400", 86400000}, {L"0", 30000},
                 {L"-3", 30000}, {L"5000000", 30000},  {L"soon", 30000}};
    // Both ends of the range are tested by value: 86400 s is still accepted, while 0 does not mean
    // "no limit" but falls back. 5000000 s would be 5000000000 ms, more than a 32-bit DWORD can
    // hold, and it falls back instead of wrapping.
    for (const auto& c : cases) {
        // Written as text, since one of the values is not a number.
        settings.SetString(L"OFFLINE", L"DOWNLOADSTALLTIME", c.pValue);
        EXPECT_EQ(OfflineDownloadStallLimitMs(), c.dwMs) << platform::Utf8(c.pValue);
    }
}

}  // namespace

/*
 * Drives the modal window that watches downloads already running on one or more cards, and checks
 * its bar, its messages and how it ends. A test first arms faults on the simulated cards, then
 * starts the downloads and hands the resulting list to the dialog. DoModal blocks until the watch
 * is over, so the expected messages, the idle steps and the probe that samples the bar must all be
 * in place before it. Afterwards the tests look at the return value, at AllDownloaded and at what
 * was collected on the way. The return value tells only how the window closed; whether the cards
 * got their data is AllDownloaded's answer.
 */
#include "offline/DlgOfflineDownloadProgress.h"

#include <gtest/gtest.h>

#include "host/BaseMarkMgr.h"
#include "res/DlgOfflineDownloadProgress.h"
#include "tests/offline/OfflineFixture.h"

using markui::WindowRef;
namespace input = markui::input;
using namespace offline_test;

namespace {

const WindowRef kWindow = WindowRef::Class("CDlgOfflineDownloadProgress");

class DlgOfflineDownloadProgressTest : public OfflineTest {
public:
    // Starts a download of the active document into the card, as the multi-file dialog does,
    // and returns the card's entry of the download list.
    tagDevDocs StartDownload(const wchar_t* pDevID) {
        CCtlLink& link = Link(pDevID);
        // The link is prepared and started before DoMark sends the document, so its progress can
        // be watched as soon as this method returns.
        EXPECT_TRUE(link.PrepareDownload(1));
        EXPECT_TRUE(link.StartDownload());
        CBaseDoc& doc = *Frame().GetActiveBaseDoc();
        tagDocItem item;
        item.m_strPath = doc.GetPathName().StdString();
        item.m_pens = doc.GetPenList();
        item.m_shapes = doc.GetShapeList();
        std::vector<tagDevDocs> list = {tagDevDocs{pDevID, {item}}};
        tagMarkCtlData ctl;
        // DoMark also serves marking runs; this field makes the call a download.
        ctl.m_nDownload = 1;
        EXPECT_TRUE(MarkMgr().DoMark(list, &ctl, nullptr, true));
        return list.front();
    }
};

TEST_F(DlgOfflineDownloadProgressTest, ShowsTheSlowestCardAndSaysSoWhenCardsStall) {
    // Faults apply to the next download, so they are armed before StartDownload. With stalls at 40
    // and 70 the bar must stop at the smaller value, 40.
    FailNextDownload(kCard1, CSimCard::kDownloadStalls, 40);
    FailNextDownload(kCard2, CSimCard::kDownloadStalls, 70);
    const std::vector<tagDevDocs> list = {StartDownload(kCard1), StartDownload(kCard2)};
    // One expectation for each stalled card.
    m_operator.ExpectMessageBox(L"IDC_ERROR", IDOK);
    m_operator.ExpectMessageBox(L"IDC_ERROR", IDOK);
    CDlgOfflineDownloadProgress dlg(list);
    std::vector<int> barAtMessages;
    // Samples the bar at the moment a message is asked, while the window still exists.
    m_probe.m_onAsk = [&](const platform::MessageBoxQuestion&) {
        barAtMessages.push_back(BarOf(dlg, IDC_PROGRESS_DOWNLOAD));
    };
    std::wstring caption, label;
    CIdleSteps steps;
    // The texts are read from inside the modal loop, because the window has no handle before
    // DoModal and is gone after it.
    steps.When(
        "open", [&] { return dlg.GetSafeHwnd() != nullptr; },
        [&] {
            caption = CaptionOf(dlg);
            label = TextOf(dlg, IDC_STATIC_DOWNLOAD_PROGRESS);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(caption, Text(L"IDS_MSG_OFFLINEDOWNLOAD_PROGRESS"));
    EXPECT_EQ(label, caption);
    ASSERT_FALSE(barAtMessages.empty());
    // Only the first sample is compared; what the bar shows at the second message is left open.
    EXPECT_EQ(barAtMessages.front(), 40) << "the slower card, not the faster one";
    EXPECT_FALSE(dlg.AllDownloaded());
}

// One message per failing card, the finish message only when every card got its data (even
// when the bar reached 100 before a card failed), and the window closes by itself.
TEST_F(DlgOfflineDownloadProgressTest,
       EndsWithOneMessagePerFailingCardAndFinishesOnlyWhenAllGotTheirData) {
    // Each case holds a function, not a finished list, so its faults are armed and its downloads
    // started only when its turn comes. With an empty list there is nothing left to fetch:
    // AllDownloaded is true, yet no message appears, not even the finish one.
    const struct {
        const char* name;
        std::function<std::vector<tagDevDocs>(DlgOfflineDownloadProgressTest&)> start;
        std::vector<const wchar_t*> keys;
        bool bAllDownloaded;
        int nBarAtFirstMessage;  // -1: not checked
    } cases[] = {
        {"both finish",
         [](DlgOfflineDownloadProgressTest& t) {
             // Elements in braces are evaluated from left to right, so the first card starts
             // first.
             return std::vector<tagDevDocs>{t.StartDownload(kCard1), t.StartDownload(kCard2)};
         },
         {L"IDS_MSG_OFFLINEDOWNLOAD_FINISH"},
         true,
         100},
        {"one fails with -3",
         [](DlgOfflineDownloadProgressTest& t) {
             t.FailNextDownload(kCard1, CCtlLink::kProgressWriteError, 50);
             return std::vector<tagDevDocs>{t.StartDownload(kCard1), t.StartDownload(kCard2)};
         },
         {L"ID_OFFLINE_DOWNLOAD_WRITE_ERROR"},
         false,
         -1},
        // The second card starts 40 ms later and fails at 99 %, just after the first one's
        // 100 has moved the bar to 100.
        {"one fails after the bar showed 100",
         [](DlgOfflineDownloadProgressTest& t) {
             t.FailNextDownload(kCard2, CCtlLink::kProgressWriteError, 99);
             // Started in a statement of its own so that the clock can be moved before the second
             // card starts.
             tagDevDocs first = t.StartDownload(kCard1);
             platform::ManualClock::Advance(40);
             return std::vector<tagDevDocs>{first, t.StartDownload(kCard2)};
         },
         {L"ID_OFFLINE_DOWNLOAD_WRITE_ERROR"},
         false,
         100},
        {"a card without a link",
         [](DlgOfflineDownloadProgressTest& t) {
             std::vector<tagDevDocs> list = {t.StartDownload(kCard1), t.StartDownload(kCard2)};
             // The link is cut after both downloads have started, so the list still names both
             // cards and only this one fails.
             t.Card(kCard1).SetConnected(false);
             return list;
         },
         {L"ID_CARD_LOST_CONNECTION"},
         false,
         -1},
        {"only a card without a link",
         [](DlgOfflineDownloadProgressTest& t) {
             std::vector<tagDevDocs> list = {t.StartDownload(kCard2)};
             t.Card(kCard2).SetConnected(false);
             return list;
         },
         {L"ID_CARD_LOST_CONNECTION"},
         false,
         -1},
        {"empty list",
         [](DlgOfflineDownloadProgressTest&) { return std::vector<tagDevDocs>{}; },
         {},
         true,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases leave a card disconnected, so both links are restored before the next case
        // starts its downloads.
        Card(kCard1).SetConnected(true);
        Card(kCard2).SetConnected(true);
        const std::vector<tagDevDocs> list = c.start(*this);
        for (const wchar_t* pKey : c.keys)
            m_operator.ExpectMessageBox(pKey, IDOK);
        CDlgOfflineDownloadProgress dlg(list);
        int nBarAtFirstMessage = -1;
        m_probe.m_onAsk = [&](const platform::MessageBoxQuestion&) {
            // Bar values are never negative, so -1 means that no message has come yet and later
            // messages do not overwrite the first sample.
            if (nBarAtFirstMessage < 0)
                nBarAtFirstMessage = BarOf(dlg, IDC_PROGRESS_DOWNLOAD);
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.AllDownloaded(), c.bAllDownloaded);
        if (c.nBarAtFirstMessage >= 0) {
            EXPECT_EQ(nBarAtFirstMessage, c.nBarAtFirstMessage);
        }
    }
}

// Several cards download at once, so every failure names its card beside the reason: a link
// that drops midway, a write error, a stall. The other card's download goes on to its end.
TEST_F(DlgOfflineDownloadProgressTest, AFailingCardIsNamedWithItsReason) {
    // A lost link has to happen while the download runs, so it is done in midway. A write error is
    // armed in before and strikes by itself at 30, so its midway is empty.
    const struct {
        const char* name;
        std::function<void(DlgOfflineDownloadProgressTest&)> before;  // before the downloads
        std::function<void(DlgOfflineDownloadProgressTest&)> midway;  // once the bar moved
        const wchar_t* reasonKey;
    } cases[] = {
        {"the link drops", [](DlgOfflineDownloadProgressTest&) {},
         [](DlgOfflineDownloadProgressTest& t) { t.Card(kCard1).SetConnected(false); },
         L"ID_CARD_LOST_CONNECTION"},
        {"a write error",
         [](DlgOfflineDownloadProgressTest& t) {
             t.FailNextDownload(kCard1, CCtlLink::kProgressWriteError, 30);
         },
         nullptr, L"ID_OFFLINE_DOWNLOAD_WRITE_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first card is ever disconnected here, so only its link is restored.
        Card(kCard1).SetConnected(true);
        c.before(*this);
        const std::vector<tagDevDocs> list = {StartDownload(kCard1), StartDownload(kCard2)};
        // Asked() keeps the messages of earlier cases too. In the second case one is already
        // there, so the first entry is cut off below and only this case's message is compared.
        const size_t nAskedBefore = Asked().size();
        m_operator.ExpectMessageBox(kCard1, IDOK);
        CDlgOfflineDownloadProgress dlg(list);
        CIdleSteps steps;
        // Calling an empty std::function throws, so the step is added only when there is something
        // to do.
        if (c.midway) {
            steps.When(
                "the bar moves", [&] { return BarOf(dlg, IDC_PROGRESS_DOWNLOAD) > 0; },
                [&] { c.midway(*this); });
        }
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(dlg.AllDownloaded());
        CString strExpected;
        // The translated text is itself the format and takes the card and the reason as wide
        // string pointers. The temporaries behind them live until the end of this statement, so
        // they are valid throughout the call.
        strExpected.Format(
            CString(Text(L"IDS_MSG_OFFLINEDOWNLOAD_CARD_FAILED").c_str()).GetString(), kCard1,
            Text(c.reasonKey).c_str());
        std::vector<std::wstring> asked = Asked();
        asked.erase(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(nAskedBefore));
        // Comparing the whole list also shows that no finish message followed the failure.
        EXPECT_EQ(asked, std::vector<std::wstring>{strExpected.StdString()});
        EXPECT_EQ(Link(kCard2).GetDownloadProgress(), 100) << "the other card got its data";
    }
}

TEST_F(DlgOfflineDownloadProgressTest, EnterAndEscDoNotCloseTheWindow) {
    const std::vector<tagDevDocs> list = {StartDownload(kCard1)};
    m_operator.ExpectMessageBox(L"IDS_MSG_OFFLINEDOWNLOAD_FINISH", IDOK);
    CDlgOfflineDownloadProgress dlg(list);
    bool bOpenAfterKeys = false;
    CIdleSteps steps;
    steps.When(
        "open", [&] { return dlg.GetSafeHwnd() != nullptr; },
        [&] {
            input::Key(kWindow, VK_ESCAPE);
            input::Key(kWindow, VK_RETURN);
        });
    // This condition always holds, so its place after the first step is what makes the check come
    // after the keys.
    steps.When(
        "keys handled", [] { return true; },
        [&] { bOpenAfterKeys = dlg.GetSafeHwnd() != nullptr; });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bOpenAfterKeys);
    EXPECT_TRUE(dlg.AllDownloaded());
}

// A host that destroys the window while cards are still downloading (shutting down) stops the
// watch with it.
TEST_F(DlgOfflineDownloadProgressTest, DestroyedWhileWatchingStopsTheWatch) {
    // The stall keeps the download from completing before the window is destroyed.
    FailNextDownload(kCard1, CSimCard::kDownloadStalls, 30);
    const std::vector<tagDevDocs> list = {StartDownload(kCard1)};
    CDlgOfflineDownloadProgress dlg(list);
    CIdleSteps steps;
    // A bar above 0 shows that the watch is already running when the window goes.
    steps.When(
        "the bar moves", [&] { return BarOf(dlg, IDC_PROGRESS_DOWNLOAD) > 0; },
        [&] { dlg.DestroyWindow(); });
    // Destroyed from outside, the window returns IDCANCEL, whereas a watch that ran to its end
    // returns IDOK even when cards failed.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.AllDownloaded());
}

}  // namespace

/*
 * Drives simulated cards through the panel's JSON actions and reads the outcome back from its JSON
 * state or from the cards themselves. An action answers with an empty string when it was carried
 * out and otherwise with a message for the operator, in the language set on the panel. The later
 * tests cover what the panel remembers between actions and when it tells its listener of a change.
 * A separate test checks the Base64 encoding of the document panel.
 */
#include "app/markui-station/DocumentPanel.h"
#include "app/markui-station/SimulatorPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sim/device/SimMarkMgr.h"

using nlohmann::json;

namespace {

// Googletest builds a new fixture for each test, so no card setting carries over. The two cards
// differ in type on purpose: type 8 can work offline and type 3 cannot. Their place in the state
// follows the order in which they are added here.
class SimulatorPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimCardConfig offline;
        offline.m_strDevID = L"SIM-1";
        offline.m_nCardType = 8;
        offline.m_strAlias = L"Left";
        SimCardConfig online;
        online.m_strDevID = L"SIM-2";
        online.m_nCardType = 3;
        ASSERT_NE(m_service.AddCard(offline), nullptr);
        ASSERT_NE(m_service.AddCard(online), nullptr);
    }

    // Takes a full State() on each call, which also resets MayHaveChanged(); the listener test
    // depends on that.
    json Card(int index) { return m_panel.State()["cards"][index]; }

    // The panel is constructed from the service, so the service has to stay declared first:
    // members are built in this order and destroyed in reverse.
    CSimMarkMgr m_service;
    CSimulatorPanel m_panel{m_service};
};

}  // namespace

TEST_F(SimulatorPanelTest, ActionsDriveTheCardsAndShowInTheState) {
    const json actions[] = {
        {{"action", "input"}, {"card", "SIM-1"}, {"bit", 3}, {"value", 1}},
        {{"action", "input"}, {"card", "SIM-1"}, {"bit", 0}, {"value", 1}},
        {{"action", "door"}, {"card", "SIM-1"}, {"value", 0}},
        {{"action", "ready"}, {"card", "SIM-1"}, {"value", 0}, {"message", "冷却中"}},
        {{"action", "offline"}, {"card", "SIM-1"}, {"value", 1}},
        {{"action", "fail-download"}, {"card", "SIM-1"}, {"code", -2}, {"call", 1}},
        {{"action", "timescale"}, {"value", 0.5}},
    };
    for (const json& action : actions) {
        EXPECT_EQ(m_panel.Act(action), "") << action.dump();
    }
    const json card = Card(0);
    // Bits 3 and 0 are set by separate actions and add up: 8 + 1 = 9.
    EXPECT_EQ(card["inputs"], 9);
    EXPECT_EQ(card["door"], false);
    EXPECT_EQ(card["ready"], false);
    EXPECT_EQ(card["message"], "冷却中");
    EXPECT_EQ(card["offline"], true);
    EXPECT_EQ(card["offlineCapable"], true);
    EXPECT_EQ(card["alias"], "Left");
    EXPECT_EQ(card["fault"], "-2 at download 1");
    EXPECT_EQ(m_panel.State()["timeScale"], 0.5);
    EXPECT_EQ(Card(1)["offlineCapable"], false);
}

TEST_F(SimulatorPanelTest, RefusesWhatTheCardsCannotDo) {
    struct Case {
        json action;
        const char* error;
    };
    // Bit 16 is one past the last valid input, and code 3 has the wrong sign. A card given as the
    // number 7 must come back as a message, not as a JSON exception thrown out of Act.
    const Case cases[] = {
        {{{"action", "door"}, {"card", "SIM-9"}, {"value", 1}}, "no simulated card \"SIM-9\""},
        {{{"action", "input"}, {"card", "SIM-1"}, {"bit", 16}, {"value", 1}},
         "input bits are 0 to 15"},
        {{{"action", "offline"}, {"card", "SIM-2"}, {"value", 1}},
         "card \"SIM-2\" cannot work offline"},
        {{{"action", "fail-download"}, {"card", "SIM-1"}, {"code", 3}},
         "download failure codes are -1 to -4"},
        {{{"action", "timescale"}, {"value", 0}},
         "the time scale is a factor above 0 and at most 100"},
        {{{"action", "explode"}}, "unknown simulator action \"explode\""},
        // Values as the operator typed them: numbers are read, anything else is named.
        {{{"action", "timescale"}, {"value", "1,5"}},
         "the time scale \"1,5\" is not a number: give a factor above 0 and at most 100"},
        {{{"action", "timescale"}, {"value", nullptr}},
         "the time scale \"null\" is not a number: give a factor above 0 and at most 100"},
        {{{"action", "input"}, {"card", "SIM-1"}, {"bit", "three"}, {"value", 1}},
         "the input bit \"three\" is not a number"},
        {{{"action", "door"}, {"card", 7}, {"value", 1}},
         "the simulator cannot read this action: a field holds the wrong kind of value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_panel.Act(c.action), c.error) << c.action.dump();
    }
    // The refused offline action above must not have altered the card.
    EXPECT_EQ(Card(1)["offline"], false);

    // Blanks around a typed number are accepted, while the decimal comma above is not.
    EXPECT_EQ(m_panel.Act({{"action", "timescale"}, {"value", " 0.25 "}}), "");
    EXPECT_EQ(m_panel.State()["timeScale"], 0.25);
    // Switching the language affects the refusals that follow, so this comes after the cases with
    // English texts.
    m_panel.SetLanguage("zh");
    EXPECT_EQ(m_panel.Act({{"action", "door"}, {"card", "SIM-9"}, {"value", 1}}),
              "没有模拟卡“SIM-9”");
    EXPECT_EQ(m_panel.Act({{"action", "timescale"}, {"value", "x"}}),
              "时间比例“x”不是数字：请填写大于 0、不超过 100 的系数");
}

TEST_F(SimulatorPanelTest, ACardKeepsItsReasonForNotBeingReadyAcrossReadyOnAndOff) {
    CSimCard* card = m_service.GetCard(L"SIM-1");
    // Reads what the card itself reports; Card(0)["message"] is the text the panel keeps, and the
    // two differ while the card is ready.
    const auto reason = [&] { return card->GetStatus().m_strMessage; };
    EXPECT_EQ(m_panel.SetReady("SIM-1", false, "cooling down"), "");
    EXPECT_EQ(reason(), CString(L"cooling down"));
    EXPECT_EQ(m_panel.SetReady("SIM-1", true, ""), "");
    EXPECT_EQ(reason(), CString(L""));  // a ready card has nothing to explain
    EXPECT_EQ(Card(0)["message"], "cooling down");
    // Going not ready with an empty text brings back the kept reason instead of erasing it.
    EXPECT_EQ(m_panel.SetReady("SIM-1", false, ""), "");
    EXPECT_EQ(reason(), CString(L"cooling down"));

    // The operator edits the reason: a card that is not ready shows it at once.
    EXPECT_EQ(m_panel.Act({{"action", "message"}, {"card", "SIM-1"}, {"message", "lens dirty"}}),
              "");
    EXPECT_EQ(reason(), CString(L"lens dirty"));
    // Through the message action, by contrast, an empty text does clear the kept reason.
    EXPECT_EQ(m_panel.Act({{"action", "message"}, {"card", "SIM-1"}, {"message", ""}}), "");
    EXPECT_EQ(Card(0)["message"], "");
}

TEST(DocumentPanel, Base64MatchesTheStandardAlphabetAndPadding) {
    // The last input needs its explicit length, as its third byte is a zero that would end a plain
    // literal. FF FE 00 splits into the six-bit values 63, 63, 56 and 0, giving //4A.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(CDocumentPanel::Base64(bytes), text) << bytes;
    }
}

TEST_F(SimulatorPanelTest, TellsEachChangeOfACardOnceAndNotItsOwnReading) {
    // Atomic because the listener also runs on the thread that changes a card.
    std::atomic<int> told{0};
    ASSERT_TRUE(m_panel.SetChangeListener([&] { ++told; }));
    // A first reading settles the state, so that MayHaveChanged() starts out false.
    m_panel.State();
    EXPECT_FALSE(m_panel.MayHaveChanged());
    m_panel.State();
    EXPECT_EQ(told, 0) << "reading the cards changes nothing";

    // Changes from another thread, as the page's and the cards' own threads make them.
    std::thread([&] { m_service.GetCard(L"SIM-2")->SetInput(4, true); }).join();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(m_panel.MayHaveChanged());
    // Bit 4 alone is 16. This reading also takes in the change, so the next line finds nothing
    // pending.
    EXPECT_EQ(Card(1)["inputs"], 16);
    EXPECT_FALSE(m_panel.MayHaveChanged());
    m_service.GetCard(L"SIM-2")->SetInput(4, true);
    EXPECT_EQ(told, 1) << "an input set to what it was is no change";
    m_service.GetCard(L"SIM-1")->SetReady(false, L"cooling");
    EXPECT_EQ(told, 2) << "a new reason is a change";
    EXPECT_EQ(m_panel.Act({{"action", "timescale"}, {"value", 2}}), "");
    EXPECT_EQ(told, 3) << "the panel's own settings tell too";
    // The listener refers to a local variable, while the panel lives on until the fixture is
    // destroyed, so it is removed before the test returns.
    m_panel.SetChangeListener(nullptr);
    m_service.GetCard(L"SIM-1")->SetDoorClosed(false);
    EXPECT_EQ(told, 3);
}

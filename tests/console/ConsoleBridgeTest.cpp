/*
 * Checks the bridge that links panels and operator questions on the UI thread with the change hub
 * and with actions from the page. State flows outwards: a publish gathers the panels' states and
 * the hub numbers what differs. Actions flow inwards: Act is called on another thread, its fields
 * are checked, and the panel's own Act runs while the UI thread handles messages. The later tests
 * drive time by hand to show how the bridge slows down when nothing changes and what wakes it.
 */
#include "console/ConsoleBridge.h"

#include "console/ActionLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runtime/Clock.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Input.h"

using nlohmann::json;

namespace {

// A panel whose state is a counter the test moves and whose action adds to it.
class CCounterPanel : public IConsolePanel {
public:
    // The name is both the key of the state under "panels" and what an action gives in its "panel"
    // field.
    std::string Name() const override { return "counter"; }
    json State() override {
        ++m_states;
        return {{"value", m_value}};
    }
    // Answering false lets the bridge skip State, so a panel may do so just when its state is the
    // one last read.
    bool MayHaveChanged() override { return !m_saysUnchanged; }
    // An empty result means success and any other text is the error. Without a "by" field the
    // counter goes up by 1.
    std::string Act(const json& action) override {
        if (action.value("action", "") != "add") {
            return "unknown counter action";
        }
        m_value += action.value("by", 1);
        return "";
    }
    int m_value = 0;
    int m_states = 0;  // how often the console asked for the state
    bool m_saysUnchanged = false;
};

// Asks questions without a nested loop: what the console does with them is all that counts.
class CAskingOperator : public CConsoleOperator {
public:
    // One callback returns no entries and the other hands each path back unchanged, so no test
    // depends on real files.
    CAskingOperator()
        : CConsoleOperator(
              "/st", [](const std::string&) { return std::vector<CConsoleOperator::SEntry>(); },
              [](const std::string& path) { return std::optional<std::string>(path); }) {}
    using CConsoleOperator::BeginMessageBox;
};

// The test thread is the UI thread; the page's actions come from a helper thread while this
// thread handles its messages.
class ConsoleBridgeTest : public ::testing::Test {
protected:
    // Runs Act on a helper thread while this one handles messages; blocking here instead would
    // leave the action without a UI thread to carry it out.
    json ActFromServer(const json& action) {
        json result;
        std::atomic<bool> done{false};
        HANDLE helper = platform::StartThread([&] {
            result = m_bridge.Act(action);
            // Set after the result is stored, so whoever sees the flag also sees a complete
            // result.
            done = true;
            return DWORD{0};
        });
        // A timeout is recorded but does not leave the function: the helper writes to locals of
        // this call, so it must have ended before they go away.
        EXPECT_TRUE(markui::WaitFor([&] { return done.load(); }, 10000)) << action.dump();
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
        return result;
    }

    platform::ScriptedOperator m_scripted{platform::GTestFailure()};
    CChangeHub m_hub;
    CConsoleOperator m_operator{
        "/st", [](const std::string&) { return std::vector<CConsoleOperator::SEntry>(); },
        [](const std::string& path) { return std::optional<std::string>(path); }};
    CCounterPanel m_panel;
    // Declared last and so destroyed first, while the hub, the operator and the panel it works
    // with still exist.
    CConsoleBridge m_bridge{m_hub, m_operator};
};

}  // namespace

TEST_F(ConsoleBridgeTest, PublishesOnlyWhatChanged) {
    m_bridge.AddPanel(m_panel);
    m_bridge.SetStation({{"title", "test"}});
    const uint64_t first = m_bridge.PublishNow();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(m_bridge.PublishNow(), 0u) << "nothing moved: nothing is published";
    m_panel.m_value = 5;
    // One moved value makes one change, so the number goes up by exactly one.
    EXPECT_EQ(m_bridge.PublishNow(), first + 1);
    const json snapshot = json::parse(m_hub.Snapshot().data)["state"];
    EXPECT_EQ(snapshot["panels"]["counter"]["value"], 5);
    EXPECT_EQ(snapshot["station"]["title"], "test");
    // "windows" and "questions" belong to the state even when there is nothing to show. The
    // snapshot is const, so indexing it cannot create a missing member.
    EXPECT_TRUE(snapshot.contains("windows"));
    EXPECT_TRUE(snapshot["questions"].empty());
}

TEST_F(ConsoleBridgeTest, APanelThatSaysItIsUnchangedIsNotAskedForItsState) {
    m_bridge.AddPanel(m_panel);
    m_panel.m_saysUnchanged = true;
    m_bridge.PublishNow();
    EXPECT_EQ(m_panel.m_states, 1) << "the first publish asks every panel";
    // The value moves while the panel still claims to be unchanged. The bridge goes by that claim,
    // so the new value stays out of the hub until MayHaveChanged answers true.
    m_panel.m_value = 5;
    EXPECT_EQ(m_bridge.PublishNow(), 0u);
    EXPECT_EQ(m_panel.m_states, 1);
    m_panel.m_saysUnchanged = false;
    EXPECT_GT(m_bridge.PublishNow(), 0u);
    EXPECT_EQ(json::parse(m_hub.Snapshot().data)["state"]["panels"]["counter"]["value"], 5);
}

TEST_F(ConsoleBridgeTest, ActionsReachTheUiThreadAndStopRefusesThem) {
    m_bridge.AddPanel(m_panel);
    EXPECT_EQ(
        ActFromServer({{"kind", "panel"}, {"panel", "counter"}, {"action", "add"}, {"by", 3}}),
        json({{"ok", true}}));
    EXPECT_EQ(m_panel.m_value, 3);
    // In order: a panel nobody added, a text where a number belongs, an answer to a question that
    // was not asked, and an unknown kind.
    const json refused[] = {
        {{"kind", "panel"}, {"panel", "gauges"}},
        {{"kind", "panel"}, {"panel", "counter"}, {"action", "add"}, {"by", "lots"}},
        {{"kind", "answer"}, {"question", 7}, {"button", "ok"}},
        {{"kind", "dance"}},
    };
    for (const json& action : refused) {
        const json result = ActFromServer(action);
        EXPECT_EQ(result["ok"], false) << action.dump();
        EXPECT_FALSE(result.value("error", "").empty()) << action.dump();
    }
    // After Stop an action still gets a reply, but an error one, and the panel keeps its 3.
    m_bridge.Stop();
    EXPECT_EQ(ActFromServer({{"kind", "panel"}, {"panel", "counter"}, {"action", "add"}}),
              json({{"ok", false}, {"error", "the station is stopping"}}));
    EXPECT_EQ(m_panel.m_value, 3);
}

TEST_F(ConsoleBridgeTest, RefusesNumbersOutsideTheirFieldAndOverlongTexts) {
    m_bridge.AddPanel(m_panel);
    const json add = {{"kind", "panel"}, {"panel", "counter"}, {"action", "add"}};
    auto with = [](json action, const char* field, json value) {
        action[field] = std::move(value);
        return action;
    };
    const json close = {{"kind", "input"}, {"action", "close"}};
    const json typing = {{"kind", "input"}, {"action", "text"}, {"window", 1}, {"control", 1}};
    struct Case {
        json action;
        std::string error;
    };
    // The large numbers would turn into plausible ones if cut to 32 bits: 4294967299 is 2^32 + 3
    // and would add 3, 4294967301 would name window 5, and -2147483649 would wrap to 2147483647.
    const Case cases[] = {
        {with(add, "by", 4294967299.0), "field \"by\" takes a whole number"},
        {with(add, "by", json::parse("4294967299")), "field \"by\" takes a whole number"},
        {with(add, "by", -2147483649LL), "field \"by\" takes a whole number"},
        {with(add, "by", 1e308), "field \"by\" takes a whole number"},
        {with(add, "by", 2.5), "field \"by\" takes a whole number"},
        {with(close, "window", json::parse("4294967301")), "field \"window\" takes a whole"},
        {with(close, "window", -1), "field \"window\" takes a whole number"},
        {with(typing, "text", std::string(kMaxWindowTextChars + 1, 'x')),
         "field \"text\" is longer than 32767 characters"},
        {with(add, "panel", std::string(kMaxNameChars + 1, 'p')), "field \"panel\" is longer"},
    };
    for (const Case& c : cases) {
        const json result = ActFromServer(c.action);
        // The default of true makes a reply without "ok" fail the check.
        EXPECT_EQ(result.value("ok", true), false) << c.action.dump().substr(0, 200);
        EXPECT_EQ(result.value("error", "").substr(0, c.error.size()), c.error)
            << c.action.dump().substr(0, 200);
    }
    EXPECT_EQ(m_panel.m_value, 0) << "no refused action reached the panel";

    // Characters, not bytes, are counted; numbers inside the range are carried out as sent.
    std::string longest;
    // Each character takes three bytes, so this text has 32767 characters but 98301 bytes, and a
    // limit on bytes would refuse it.
    for (size_t i = 0; i < kMaxWindowTextChars; ++i) {
        longest += "\xe5\xad\x97";  // one CJK character
    }
    const json typed = ActFromServer(with(typing, "text", longest));
    // The action may still fail for another reason, such as window 1 not existing; what counts is
    // that the error does not start with "field".
    EXPECT_NE(typed.value("error", "").rfind("field", 0), 0u) << typed.dump().substr(0, 200);
    // A whole number written as a double is accepted. The counter is still 0 here, so adding the
    // largest int does not overflow it.
    EXPECT_EQ(ActFromServer(with(add, "by", 2147483647.0)), json({{"ok", true}}));
    EXPECT_EQ(m_panel.m_value, 2147483647);
}

TEST(ConsoleBridgeQuiet, LooksRarelyWhileNothingChangesAndWakesAtOnceWhenSomethingDoes) {
    // Time moves only through Advance, so the quiet period passes without real waiting.
    platform::ScopedManualClock clock;
    platform::ScriptedOperator scripted{platform::GTestFailure()};
    CChangeHub hub;
    CAskingOperator op;
    CCounterPanel panel;
    CConsoleBridge bridge(hub, op);
    bridge.AddPanel(panel);
    bridge.PublishNow();
    EXPECT_TRUE(bridge.IsLively());

    platform::ManualClock::Advance(CConsoleBridge::kQuietAfterMs + 100);
    EXPECT_FALSE(bridge.IsLively()) << "nothing changed: the bridge goes quiet";
    const int asked = panel.m_states;
    platform::ManualClock::Advance(1000);
    // One look per kQuietPollMs is allowed, plus one because a tick may already be nearly due when
    // counting starts.
    EXPECT_LE(panel.m_states - asked, 1000 / static_cast<int>(CConsoleBridge::kQuietPollMs) + 1)
        << "a quiet bridge builds the panels' state only at its slow pace";

    // A question wakes it without waiting for its slow tick.
    const uint64_t before = hub.Seq();
    platform::MessageBoxQuestion question;
    question.text = L"Stop?";
    question.type = MB_YESNO;
    op.BeginMessageBox(question, [](int) {});
    // The question is handed to the bridge as a message, so it reaches the hub once messages are
    // handled, with no clock movement.
    markui::PumpMessages();
    EXPECT_TRUE(bridge.IsLively());
    EXPECT_EQ(hub.Seq(), before + 1) << "the question reached the hub at once";

    // A panel changes on its own: the slow look still finds it.
    platform::ManualClock::Advance(CConsoleBridge::kQuietAfterMs + 100);
    ASSERT_FALSE(bridge.IsLively());
    panel.m_value = 9;
    platform::ManualClock::Advance(CConsoleBridge::kQuietPollMs);
    EXPECT_EQ(json::parse(hub.Snapshot().data)["state"]["panels"]["counter"]["value"], 9);
    // The question was never answered, so it is withdrawn before the objects go out of scope.
    op.CancelAll();
}

namespace {

// A counter that tells its changes, from whichever thread makes them.
class CTellingPanel : public CCounterPanel {
public:
    json State() override {
        // The flag is cleared before the value is read. A change arriving in between sets it again
        // and causes another look; clearing it afterwards would lose that change.
        m_dirty = false;
        return CCounterPanel::State();
    }
    bool MayHaveChanged() override { return m_dirty; }
    // Returning true promises that changes will be told, which lets a quiet bridge stop polling
    // this panel.
    bool SetChangeListener(std::function<void()> changed) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_changed = std::move(changed);
        return true;
    }
    // Value and flag are set before the listener is called, so a look prompted by the call finds
    // both.
    void Set(int value) {
        m_value = value;
        m_dirty = true;
        // The lock is held during the call so the listener cannot be swapped while it runs. The
        // listener must therefore not call SetChangeListener, since this mutex is not recursive.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_changed) {
            m_changed();
        }
    }

private:
    // Starts true so that the first state counts as new.
    std::atomic<bool> m_dirty{true};
    std::mutex m_lock;
    std::function<void()> m_changed;
};

}  // namespace

TEST(ConsoleBridgeQuiet, DoesNothingWhileQuietWhenEveryPanelTellsAndWakesOnAToldChange) {
    platform::ScopedManualClock clock;
    platform::ScriptedOperator scripted{platform::GTestFailure()};
    CChangeHub hub;
    CAskingOperator op;
    CTellingPanel panel;
    CConsoleBridge bridge(hub, op);
    bridge.AddPanel(panel);
    bridge.PublishNow();
    platform::ManualClock::Advance(CConsoleBridge::kQuietAfterMs + 100);
    ASSERT_FALSE(bridge.IsLively());
    const int asked = panel.m_states;
    const uint64_t seq = hub.Seq();
    // Many slow polling periods pass here, and the panel's State is not called once.
    platform::ManualClock::Advance(10000);
    EXPECT_EQ(panel.m_states, asked) << "a quiet bridge with telling panels looks at nothing";
    EXPECT_EQ(hub.Seq(), seq);

    // The second round shows that the listener still works after the bridge has gone quiet again.
    for (int value : {7, 8}) {
        // Told from another thread, as a card tells from its own.
        std::thread([&] { panel.Set(value); }).join();
        // The thread has ended, but its notice still has to be handled on the UI thread.
        markui::PumpMessages();
        EXPECT_TRUE(bridge.IsLively());
        EXPECT_EQ(json::parse(hub.Snapshot().data)["state"]["panels"]["counter"]["value"], value)
            << "the change reached the hub without waiting for a tick";
        platform::ManualClock::Advance(CConsoleBridge::kQuietAfterMs + 100);
        EXPECT_FALSE(bridge.IsLively()) << "and the bridge goes quiet again";
    }
}

#pragma once
// The console's simulator panel: shows each simulated card (state, count, the 16 inputs and
// outputs, door, ready and the reason it is not, offline mode, what its type can do) and lets
// the operator drive them: the inputs, the door, ready with its reason, offline mode, a
// download failure to inject, the time scale. The scenario runner drives the same cards
// through the same operations. Its sentences speak the language set with SetLanguage.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "console/ConsolePanel.h"

class CSimMarkMgr;
class CSimCard;

class CSimulatorPanel : public IConsolePanel {
public:
    explicit CSimulatorPanel(CSimMarkMgr& service);
    ~CSimulatorPanel() override;

    std::string Name() const override { return "simulator"; }
    nlohmann::json State() override;
    // Whether a card or the panel's own settings changed since the last State.
    bool MayHaveChanged() override;
    // The cards tell their changes, from the threads that make them.
    bool SetChangeListener(std::function<void()> changed) override;
    // Actions: "input" {card, bit, value}, "door" {card, value}, "ready" {card, value,
    // message}, "message" {card, message}, "offline" {card, value}, "fail-download" {card,
    // code, call, mode: "once"|"always"}, "timescale" {value}. Numbers may come as numbers or
    // as the text the operator typed; what is not one is refused with a sentence.
    std::string Act(const nlohmann::json& action) override;

    // "zh" or "en" (the default): the language of the panel's sentences.
    void SetLanguage(std::string lang) { m_lang = std::move(lang); }

    // The operations behind the actions, shared with the scenario runner. Each returns "" when
    // done, otherwise why not.
    std::string SetInput(const std::string& card, int bit, bool high);
    std::string SetDoor(const std::string& card, bool closed);
    // A card that is not ready says why: `message`, or when that is empty the reason it was
    // last given, so switching ready off and on again keeps it.
    std::string SetReady(const std::string& card, bool ready, const std::string& message);
    // Sets the reason a card gives when it is not ready (shown at once when it is not).
    std::string SetReadyMessage(const std::string& card, const std::string& message);
    std::string SetOffline(const std::string& card, bool offline);
    std::string FailDownload(const std::string& card, int code, int call, bool always);
    std::string SetTimeScale(double scale);

    // True for card types that can work offline.
    static bool IsOfflineType(int cardType);

private:
    CSimCard* Card(const std::string& id, std::string& why);
    std::string ActOn(const std::string& what, const nlohmann::json& action);

    // Notes a change of the panel's own (a fault armed, a reason remembered, the time scale).
    void Changed();

    CSimMarkMgr& m_service;
    // Set by every change since the last State, shared with the cards' listener.
    std::shared_ptr<std::atomic<bool>> m_changed = std::make_shared<std::atomic<bool>>(true);
    std::function<void()> m_listener;
    std::string m_lang = "en";
    std::map<std::string, std::string> m_faults;    // card -> armed download failure, shown
    std::map<std::string, std::string> m_messages;  // card -> its reason for not being ready
};

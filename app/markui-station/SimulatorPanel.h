#pragma once
// The console's simulator panel: shows each simulated card (state, count, inputs, outputs,
// door, ready and its message, offline mode) and lets the operator drive them: the 8 inputs,
// the door, ready with its message, offline mode, a download failure to inject, the time
// scale. The scenario runner drives the same cards through the same operations.

#include <map>

#include "console/ConsolePanel.h"

class CSimMarkMgr;
class CSimCard;

class CSimulatorPanel : public IConsolePanel {
public:
    explicit CSimulatorPanel(CSimMarkMgr& service);

    std::string Name() const override { return "simulator"; }
    nlohmann::json State() override;
    // Actions: "input" {card, bit, value}, "door" {card, value}, "ready" {card, value,
    // message}, "offline" {card, value}, "fail-download" {card, code, call, mode:
    // "once"|"always"}, "timescale" {value}.
    std::string Act(const nlohmann::json& action) override;

    // The operations behind the actions, shared with the scenario runner. Each returns "" when
    // done, otherwise why not.
    std::string SetInput(const std::string& card, int bit, bool high);
    std::string SetDoor(const std::string& card, bool closed);
    std::string SetReady(const std::string& card, bool ready, const std::string& message);
    std::string SetOffline(const std::string& card, bool offline);
    std::string FailDownload(const std::string& card, int code, int call, bool always);
    std::string SetTimeScale(double scale);

    // True for card types that can work offline.
    static bool IsOfflineType(int cardType);

private:
    CSimCard* Card(const std::string& id, std::string& why);

    CSimMarkMgr& m_service;
    std::map<std::string, std::string> m_faults;  // card -> armed download failure, shown
};

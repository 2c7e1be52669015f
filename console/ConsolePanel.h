#pragma once
// A panel the console shows beside the windows, supplied by the program that serves it (the
// station's simulator panel drives the simulated cards). Its calls run on the UI thread, but for
// the change listener's own calls.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class IConsolePanel {
public:
    virtual ~IConsolePanel() = default;
    // The key the page finds the panel under ("panels": {NAME: ...}).
    virtual std::string Name() const = 0;
    // What the page draws; compared with the last state to find what changed, so it should
    // change only when something the operator sees changes.
    virtual nlohmann::json State() = 0;
    // Whether State may differ from what it gave last time. A panel that can tell cheaply
    // spares the console building and comparing its state on every look; the default cannot.
    virtual bool MayHaveChanged() { return true; }
    // Asks the panel to call `changed` whenever its state may have changed, or when it has work
    // left for another look (a drawing made in pieces). `changed` may be called from any
    // thread and only takes note. Returns false when the panel cannot tell: then the console
    // keeps looking at it now and then, while nothing else changes.
    virtual bool SetChangeListener(std::function<void()> changed) {
        (void)changed;
        return false;
    }
    // Carries out an action of the page ({"action": ..., ...}). Returns "" when done,
    // otherwise why not.
    virtual std::string Act(const nlohmann::json& action) = 0;
};

#pragma once
// A panel the console shows beside the windows, supplied by the program that serves it (the
// station's simulator panel drives the simulated cards). Both calls run on the UI thread.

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
    // Carries out an action of the page ({"action": ..., ...}). Returns "" when done,
    // otherwise why not.
    virtual std::string Act(const nlohmann::json& action) = 0;
};

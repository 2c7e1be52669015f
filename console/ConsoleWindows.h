#pragma once
// What the console and the scenario runner read from and send to the window tree: through
// the window layer's observation API and input door only, never into a window class.

#include <cstdint>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/runtime/Messages.h"

// UI thread: every top-level window with its children as the page draws it: windows keyed by
// handle, each window's children keyed by handle (see StateDiff.h, KeyedByMember), a list's
// rows keyed by position (KeyedByPosition), plus
// "modal" (the innermost modal dialog's handle or 0) and "menu" (an open popup's or 0).
nlohmann::json ConsoleSnapshotWindows();

// UI thread: follows the top-level windows from one look to the next, so that a change in one
// window costs the snapshot of that window alone (the window layer records which top-level
// window each change was in; Observer.h).
class CConsoleWindowFeed {
public:
    // The members of ConsoleSnapshotWindows's "windows" that changed since the last call: the
    // snapshot of each new or changed window, null for each window that went. The first call
    // gives every window.
    nlohmann::json Changes();

    // How many window snapshots Changes took so far.
    uint64_t Snapshots() const { return m_snapshots; }

private:
    struct SSeen {
        uint64_t version = 0;  // the window's change version when it was last snapshotted
        int order = 0;         // its place among the top-level windows then
    };
    std::unordered_map<HWND, SSeen> m_seen;
    uint64_t m_snapshots = 0;
};

// UI thread: "modal" and "menu" as ConsoleSnapshotWindows gives them.
nlohmann::json ConsoleModalAndMenu();

// UI thread: the window layer's snapshot as it gives it ({"windows": [...], ...}, lists in
// creation order), for readers that look windows up rather than draw them.
nlohmann::json ConsoleRawSnapshot();

// Any thread: changes whenever the window tree changed.
uint64_t ConsoleWindowsVersion();

// Any thread but the UI thread: carries out one input action through the input door:
// {"action": "click"|"check"|"text"|"combo"|"list"|"key"|"menu"|"close"|"spin",
//  "window": HANDLE or name, "control": ID, ...}. Returns once the UI thread has taken it
// (it may still run: a click that opened a modal dialog), waiting at most timeoutMs for that.
// Returns "" when taken, otherwise why not (refused by the gates, unknown window, ...).
// keepOpen: a window "close" is refused for (the host's main window: closing it leaves the
// station running with nothing to drive), null for none.
std::string ConsoleInjectInput(const nlohmann::json& action, DWORD uiThread, DWORD timeoutMs,
                               HWND keepOpen = nullptr);

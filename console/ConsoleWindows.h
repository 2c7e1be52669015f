#pragma once
// What the console and the scenario runner read from and send to the window tree: through
// the window layer's observation API and input door only, never into a window class.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/StateDiff.h"
#include "platform/runtime/Messages.h"

// UI thread: every top-level window with its children as the page draws it: windows keyed by
// handle, each window's children keyed by handle (see StateDiff.h, KeyedByMember), a list's
// rows keyed by position (KeyedByPosition), plus
// "modal" (the innermost modal dialog's handle or 0) and "menu" (an open popup's or 0).
nlohmann::json ConsoleSnapshotWindows();

// UI thread: follows the windows from one look to the next, so that a change in one control
// costs the snapshot of that control alone (the window layer records which window each change
// was in; Observer.h).
class CConsoleWindowFeed {
public:
    // What changed in ConsoleSnapshotWindows's "windows" since the last call, as entries of the
    // console state: the snapshot of each new or changed window or control (a window whose own
    // properties changed is snapshotted whole), null for each top-level window that went. The
    // first call gives every window, as one entry.
    std::vector<SStateEntry> Changes();

    // How many snapshots (of windows or controls) Changes took so far.
    uint64_t Snapshots() const { return m_snapshots; }

private:
    using Versions = std::unordered_map<HWND, uint64_t>;  // window -> own change version
    struct STopLevel {
        uint64_t tree = 0;  // its change version (any window in it) when last looked at
        int order = 0;      // its place among the top-level windows then
        Versions own;       // the own change versions of it and the windows in it then
    };
    // The snapshot of `handle` (the `order`th among its siblings) and its windows, whose
    // versions it records in `seen`.
    nlohmann::json Snapshot(HWND handle, int order, Versions& seen);
    // Adds an entry at `path` for each window in `handle` (itself included) that is new or
    // changed since `before`; records the versions in `after`.
    void Walk(HWND handle, std::vector<std::string>& path, int order, const Versions& before,
              Versions& after, std::vector<SStateEntry>& changes);

    std::unordered_map<HWND, STopLevel> m_seen;
    bool m_looked = false;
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

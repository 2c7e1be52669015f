#pragma once
// What the console and the scenario runner read from and send to the window tree: through
// the window layer's observation API and input door only, never into a window class.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/runtime/Messages.h"

// UI thread: every top-level window with its children as the page draws it: windows keyed by
// handle, each window's children keyed by handle (see StateDiff.h, KeyedByMember), a list's
// rows keyed by position (KeyedByPosition), plus
// "modal" (the innermost modal dialog's handle or 0) and "menu" (an open popup's or 0).
nlohmann::json ConsoleSnapshotWindows();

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

#pragma once
// What the console reads from and sends to the window tree: through the window layer's
// observation API and input door only, never into a window class. UI thread only.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Every top-level window with its children, as the page draws it: windows keyed by handle,
// each window's children keyed by handle (see StateDiff.h, KeyedByMember).
nlohmann::json ConsoleSnapshotWindows();

// Every top-level window with its children, as the window layer's snapshot gives it (lists
// in creation order), for readers that look windows up rather than draw them.
nlohmann::json ConsoleRawSnapshot();

// Changes whenever the window tree changed.
uint64_t ConsoleWindowsVersion();

// Carries out one input action of the page: {"action": "click"|"check"|"text"|"combo"|
// "list"|"key"|"menu"|"close", "window": HANDLE, "control": ID, ...}. Returns "" when the
// input was taken, otherwise why not.
std::string ConsoleInjectInput(const nlohmann::json& action);

#pragma once
// Finds windows and controls in a snapshot of the window tree (the window layer's JSON) and
// reads what the scenario runner checks: texts, check states, enabled and visible states, list
// cells. Only the snapshot is read, never a window object.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The window named by its class name ("CDlgMarkMcd") or its template id ("300") in a snapshot
// of all top-level windows, searched through the whole tree (docked panels are children of the
// frame). When several match, the one opened last. Null when none is open.
const nlohmann::json* FindWindowNode(const nlohmann::json& snapshot, const std::string& name);

// The control with this id among the window's descendants (its own controls first). Null when
// there is none.
const nlohmann::json* FindControlNode(const nlohmann::json& window, long long id);

// What the runner reads from a node.
std::string NodeText(const nlohmann::json& node);  // caption, edit text, combo's chosen entry
int NodeCheck(const nlohmann::json& node);         // 0, 1, 2
bool NodeEnabled(const nlohmann::json& node);
bool NodeVisible(const nlohmann::json& node);
int ListRowCount(const nlohmann::json& node);
// The text of a list cell, or nothing when the row or column does not exist.
std::optional<std::string> ListCell(const nlohmann::json& node, int row, int column);
// The node's handle as the input door takes it.
nlohmann::json NodeHandle(const nlohmann::json& node);

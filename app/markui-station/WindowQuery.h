#pragma once
// Finds windows and controls in a snapshot of the window tree (the window layer's JSON, or the
// console's state with its lists keyed by handle) and reads what the scenario runner checks:
// texts, check states, enabled and visible states, list cells. Only the snapshot is read,
// never a window object.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The window named by its class name ("CDlgMarkMcd"), its template id ("300") or its template's
// resource name ("IDD_DLG_MARK_MGR") in a snapshot of all top-level windows, searched through
// the whole tree (docked panels are children of the frame). When several match, the one opened
// last. Null when none is open.
const nlohmann::json* FindWindowNode(const nlohmann::json& snapshot, const std::string& name);

// The control among the window's descendants (its own controls first) named by its id ("1098",
// "0x44A"), its resource name ("IDC_EDIT_SPEED": the control of that id in the dialog whose
// header gives the name, else any of that id) or its caption ("Apply pen"; "&" marks are
// ignored). Null when there is none. `owner`, when given, gets the control's parent: the
// window the control's id is unique in.
const nlohmann::json* FindControlNode(const nlohmann::json& window, const std::string& name,
                                      const nlohmann::json** owner = nullptr);

// The resource names of the controls, by template id ("0": the dialog results every dialog
// shares), so that the page can show each control's name beside its number.
nlohmann::json ControlNames();

// A menu command named by its id or its resource name ("ID_PENMENU_EDIT"); nothing when the
// word is neither.
std::optional<long long> MenuCommandId(const std::string& name);

// Resolves the names an input action of the console may use instead of numbers: "window" as
// FindWindowNode takes it, "control" as FindControlNode takes it, a menu "item" as
// MenuCommandId takes it. They become the handle and the numbers the input door takes. Returns
// "" when every name was found, otherwise a sentence saying which was not.
std::string ResolveInputNames(const nlohmann::json& snapshot, nlohmann::json& action);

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
// The node's control id, -1 when it has none.
long long NodeId(const nlohmann::json& node);

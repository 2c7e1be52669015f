#pragma once
// Snapshots of the window tree as JSON, for the console, the scenario runner and tests. Call on
// the UI thread that owns the windows (another thread sends a task there, see Observer.h).
//
// A window's snapshot:
//   {"handle": 12, "kind": "dialog", "id": 0, "className": "CDlgMarkStatus",
//    "templateId": 12004, "caption": "MarkStatus",
//    "rect": {"x": 100, "y": 80, "width": 246, "height": 114},   // pixels, parent's client
//    "visible": true, "enabled": true, "focus": false, "style": ["caption", ...],
//    ...the kind's own properties ("checked", "text", "items", "selection", "columns",
//    "rows", "position", ...)..., "children": [ ...controls... ]}
// Colours are "#RRGGBB" texts. What a kind shows beyond the common properties of CWnd (its
// name, properties and named styles) is declared once, by the control class that registers the
// kind (ControlClass.h), in its own source.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/windows/Wnd.h"

namespace markui {

// The snapshot of one window and its children; null for a handle that does not exist.
nlohmann::json SnapshotWindow(HWND handle);

// {"windows": [ snapshots of every top-level window of the calling thread ], "focus": handle,
//  "modal": handle of the innermost modal dialog or 0, "menu": handle of an open popup or 0}
nlohmann::json SnapshotAll();

// The top-level windows SnapshotAll shows: those of the calling thread, in creation order.
std::vector<HWND> ThreadTopLevelWindows();

// The properties of a kind: those of every window (CWnd::Properties()), then the kind's own.
const std::vector<Property>& PropertiesOf(ControlKind kind);

// The kind's snapshot name ("button", "checkBox", "list", ...); "window" for a kind no class
// registered.
const char* KindName(ControlKind kind);

// The names of a node's style bits: those every window may have ("group", "tabStop", ...),
// then its kind's own ("defaultButton", "readOnly", "sorted", ...).
nlohmann::json StyleNames(const WindowNode& node);

// "#RRGGBB" of a COLORREF, or null for CLR_NONE / CLR_DEFAULT.
nlohmann::json ColorValue(COLORREF colour);

// A readable account of a window for failure messages: its caption, class, template id and
// snapshot (indented JSON).
std::string DescribeWindow(HWND handle);

}  // namespace markui

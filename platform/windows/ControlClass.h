#pragma once
// The control kinds of the window tree, one entry per kind: what the snapshot shows of a node
// of the kind (its name, its own properties, the names of its style bits) and how the dialog
// builder makes one from a template entry (the object, the style bits, the set-up). Each
// control's own source registers the kinds it implements (RegisterControlClass from a static
// initialiser), so neither the snapshot nor the builder knows any control.

#include <memory>
#include <span>
#include <vector>

#include "platform/windows/Wnd.h"

namespace markui {

// A style a snapshot names in its "style" list: shown when (node.style & mask) == value.
struct StyleName {
    DWORD mask;
    DWORD value;
    const char* name;
};

struct ControlClass {
    // The kind's snapshot name ("button", "checkBox", "list", ...).
    const char* name = nullptr;
    // The kind's own observable properties, shown after those of every window
    // (CWnd::Properties()). Null: none.
    const std::vector<Property>& (*properties)() = nullptr;
    // The kind's own named styles, after those of every window. Empty: none.
    std::span<const StyleName> styleNames = {};
    // The colour hook (CTLCOLOR_*) a control of the kind with these style bits asks its parent
    // for, shown as the snapshot's "colors". Null: it asks none.
    UINT (*ctlColor)(DWORD style) = nullptr;
    // The snapshot always holds the kind's vertical scroll info (a list scrolls without
    // WS_VSCROLL); other kinds only with WS_VSCROLL.
    bool alwaysScrolls = false;

    // The permanent object of a template control of this kind. Null: a kind no template makes
    // (a tool tip, a menu); a template entry of it gets a plain CWnd.
    std::unique_ptr<CWnd> (*create)() = nullptr;
    // The kind's own style bits (BS_*, ES_*, ...) for the template's style flags; null: none.
    DWORD (*style)(CtlStyle flags) = nullptr;
    // A tab stop unless the template says CtlStyle::NoTabStop.
    bool tabStop = false;
    // What the template gives beyond the common fields (a combo box's entries, a spin
    // control's buddy), once the control exists; `previous` is the control made just before
    // it, or null. Null: nothing to set up.
    void (*setUp)(CWnd& control, const ControlTemplate& entry, HWND previous) = nullptr;
};

// Registers `cls` for `kind`, replacing an earlier one. Returns true, for a static initialiser.
bool RegisterControlClass(ControlKind kind, const ControlClass& cls);

// The class registered for `kind`, or null when none is.
const ControlClass* FindControlClass(ControlKind kind);

// ControlClass::create for a control class T.
template <class T>
std::unique_ptr<CWnd> MakeControl() {
    return std::make_unique<T>();
}

}  // namespace markui

#pragma once
// The control classes the dialog builder makes template controls from, one per control kind.
// Each control's own source registers the kinds it implements (RegisterControlClass from a
// static initialiser), so the builder knows no control: it asks here for the object, the style
// bits and the set-up of each template entry.

#include <memory>

#include "platform/windows/Wnd.h"

namespace markui {

struct ControlClass {
    // The permanent object of a template control of this kind.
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

// The class registered for `kind`, or null when none is (a plain window, a custom window).
const ControlClass* FindControlClass(ControlKind kind);

// ControlClass::create for a control class T.
template <class T>
std::unique_ptr<CWnd> MakeControl() {
    return std::make_unique<T>();
}

}  // namespace markui

#pragma once
// Dialog templates as data: what a dialog resource holds (caption, size in dialog units, font,
// style) and the controls it creates (id, kind, default caption, rectangle in dialog units,
// style). res/ defines one DialogTemplate per dialog and registers it with a resource module
// (platform/windows/Resources.h); CDialog creates its window tree from it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace markui {

// The kind of a control in a template and of every node of the window tree.
enum class ControlKind {
    Window,       // a plain window or a dialog
    PushButton,   // push, default, owner-drawn colour and icon buttons
    CheckBox,     // two- and three-state check boxes
    RadioButton,  // radio buttons; a group starts at a control with CtlStyle::Group
    GroupBox,
    Edit,
    Label,  // static text, frames, icons
    ComboBox,
    ListView,  // report lists and grid lists
    Progress,
    Spin,
    ToolTip,
    Menu,    // an open popup menu (TrackPopupMenu)
    Custom,  // a window of a class the template names (host preview windows, frames)
};

// Template style flags of a control, translated into the tree's Win32 style bits on creation.
enum class CtlStyle : std::uint32_t {
    None = 0,
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    ReadOnly = 1u << 2,              // edit
    Number = 1u << 3,                // edit: digits only
    ThreeState = 1u << 4,            // check box cycling unchecked -> checked -> indeterminate
    DefaultButton = 1u << 5,         // push button answering Enter
    Sorted = 1u << 6,                // combo box
    Sunken = 1u << 7,                // label
    Group = 1u << 8,                 // starts a group (radio buttons, tab order)
    RightAlign = 1u << 9,            // label, edit
    Center = 1u << 10,               // label, edit
    OwnerDraw = 1u << 11,            // button drawn by its owner (colour buttons)
    Icon = 1u << 12,                 // button or label showing an icon
    Multiline = 1u << 13,            // edit
    SingleSelection = 1u << 14,      // list
    ShowSelectionAlways = 1u << 15,  // list
    NoTabStop = 1u << 16,
    Password = 1u << 17,  // edit
    VScroll = 1u << 18,   // the control or dialog has a vertical scroll bar
    DropDown = 1u << 19,  // combo with an edit field instead of a drop list
    Vertical = 1u << 20,  // progress bar or spin control standing upright (spin default)
    Horizontal = 1u << 21,
    Frame = 1u << 22,      // label drawn as a frame (preview areas)
    AutoBuddy = 1u << 23,  // spin: takes the previous control as buddy
};
constexpr CtlStyle operator|(CtlStyle a, CtlStyle b) {
    return static_cast<CtlStyle>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasStyle(CtlStyle set, CtlStyle flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

// Template style flags of a dialog.
enum class DlgStyle : std::uint32_t {
    None = 0,
    Child = 1u << 0,    // a child dialog docked in a parent (panels, control bar)
    Popup = 1u << 1,    // a popup window
    Caption = 1u << 2,  // with a caption bar
    SysMenu = 1u << 3,
    Resizable = 1u << 4,
    VScroll = 1u << 5,
    Visible = 1u << 6,  // shown as soon as created (modeless)
    Center = 1u << 7,   // centred on its owner when it opens
};
constexpr DlgStyle operator|(DlgStyle a, DlgStyle b) {
    return static_cast<DlgStyle>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasStyle(DlgStyle set, DlgStyle flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

// A rectangle in dialog units: left, top, width, height.
struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct ControlTemplate {
    ControlTemplate() = default;
    // {id, kind, caption, {x, y, cx, cy}, style[, className][, items]}
    ControlTemplate(unsigned controlId, ControlKind controlKind, std::wstring defaultCaption,
                    DialogUnitRect duRect, CtlStyle styleFlags = CtlStyle::None,
                    std::string windowClass = {}, std::vector<std::wstring> entries = {})
        : id(controlId),
          kind(controlKind),
          caption(std::move(defaultCaption)),
          rect(duRect),
          style(styleFlags),
          className(std::move(windowClass)),
          items(std::move(entries)) {}

    unsigned id = 0;  // control id; 0xFFFF (or any repeated id) for labels nobody addresses
    ControlKind kind = ControlKind::Label;
    std::wstring caption;  // default caption (replaced by language texts at run time)
    DialogUnitRect rect;
    CtlStyle style = CtlStyle::None;
    std::string className;  // ControlKind::Custom: the window class to create (e.g. "CCustWnd")
    std::vector<std::wstring> items;  // combo boxes: the initial entries, in template order
};

// The base units of a dialog font: a dialog unit is baseX / 4 pixels wide and baseY / 8 pixels
// high.
struct DialogBaseUnits {
    int x = 6;
    int y = 13;
};

struct DialogTemplate {
    unsigned id = 0;
    std::wstring caption;
    int cx = 0;  // client size in dialog units
    int cy = 0;
    std::wstring fontName = L"MS Shell Dlg";
    int fontSize = 8;
    DlgStyle style = DlgStyle::Popup | DlgStyle::Caption | DlgStyle::SysMenu;
    std::vector<ControlTemplate> controls;
    DialogBaseUnits baseUnits{0, 0};  // 0: derived from the font (BaseUnitsOf)
};

// The base units of a template: its own when set, otherwise those of its font at 96 dpi
// ("MS Shell Dlg" 8 gives 6 x 13).
DialogBaseUnits BaseUnitsOf(const DialogTemplate& tmpl);

// Pixel value of a horizontal / vertical dialog-unit value with the given base units, rounded
// half away from zero as the framework's MulDiv does.
int DialogUnitsToPixelsX(int du, const DialogBaseUnits& units);
int DialogUnitsToPixelsY(int du, const DialogBaseUnits& units);

}  // namespace markui

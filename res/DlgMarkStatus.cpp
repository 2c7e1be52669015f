#include "res/DlgMarkStatus.h"

#include "platform/runtime/Messages.h"
#include "res/LibraryModule.h"

MARKUI_LIBRARY_RESOURCES(DlgMarkStatus) {
    using markui::ControlKind;
    using markui::CtlStyle;
    markui::DialogTemplate t;
    t.id = IDD_DLG_MARK_STATUS;
    t.caption = L"MarkStatus";
    t.cx = 164;
    t.cy = 70;
    t.fontName = L"MS Shell Dlg";
    t.fontSize = 8;
    t.style = markui::DlgStyle::Popup | markui::DlgStyle::Caption | markui::DlgStyle::SysMenu;
    // The stop button carries IDOK and is the default, so Enter presses it too.
    t.controls = {
        {IDOK, ControlKind::PushButton, L"停止", {51, 8, 61, 26}, CtlStyle::DefaultButton},
        {IDC_STATIC_MARK_STATUS, ControlKind::Label, L"", {5, 41, 153, 21}, CtlStyle::Sunken},
    };
    module.AddDialog(std::move(t));
}

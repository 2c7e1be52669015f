/*
 * Registers a small popup that puts one question and offers IDOK and IDCANCEL, with OK as the
 * default button, so Enter confirms.
 */
#include "res/DlgStartMark.h"

#include "platform/runtime/Messages.h"
#include "res/LibraryModule.h"

MARKUI_LIBRARY_RESOURCES(DlgStartMark) {
    using markui::ControlKind;
    using markui::CtlStyle;
    markui::DialogTemplate t;
    t.id = IDD_DLG_START_MARK;
    t.caption = L"提示";
    t.cx = 187;
    t.cy = 86;
    t.fontName = L"MS Shell Dlg";
    t.fontSize = 8;
    t.style = markui::DlgStyle::Popup | markui::DlgStyle::Caption | markui::DlgStyle::SysMenu;
    // The buttons span 26 to 84 and 104 to 162 of 187, which keeps the pair centred.
    t.controls = {
        {IDC_STATIC_ISSTART,
         ControlKind::Label,
         L"是否開始標刻？",
         {7, 8, 173, 19},
         CtlStyle::Center},
        {IDOK, ControlKind::PushButton, L"確定[&O]", {26, 48, 58, 28}, CtlStyle::DefaultButton},
        {IDCANCEL, ControlKind::PushButton, L"取消[&C]", {104, 48, 58, 28}, CtlStyle::None},
    };
    module.AddDialog(std::move(t));
}

/*
 * Builds the pen name dialog's template, one edit field above two buttons, and registers it during
 * static initialisation.
 */
#include "res/DlgParaName.h"

#include "res/LibraryModule.h"

using markui::ControlKind;
using markui::CtlStyle;
using markui::DlgStyle;

markui::DialogTemplate DlgParaNameTemplate() {
    markui::DialogTemplate t;
    t.id = IDD_DLG_PARA_NAME;
    t.caption = L"笔号名称";
    t.cx = 218;
    t.cy = 96;
    t.style = DlgStyle::Popup | DlgStyle::Caption | DlgStyle::SysMenu | DlgStyle::Center;
    // Ids 1 and 2 are the values of IDOK and IDCANCEL, so the standard dialog handling of Enter
    // and Escape applies.
    t.controls = {
        {IDC_EDIT_PARA_NAME, ControlKind::Edit, L"", {19, 12, 180, 30}},
        {1, ControlKind::PushButton, L"确定", {40, 62, 60, 20}, CtlStyle::DefaultButton},
        {2, ControlKind::PushButton, L"取消", {118, 62, 60, 20}},
    };
    return t;
}

MARKUI_LIBRARY_RESOURCES(DlgParaName) {
    module.AddDialog(DlgParaNameTemplate());
}

#include "res/DlgMarkMcd.h"

#include "res/LibraryModule.h"

using markui::ControlKind;
using markui::CtlStyle;
using markui::DlgStyle;

markui::DialogTemplate DlgMarkMcdTemplate() {
    markui::DialogTemplate t;
    t.id = IDD_DLG_MARK_MCD;
    t.caption = L"";
    t.cx = 720;
    t.cy = 56;
    t.fontName = L"MS Shell Dlg";
    t.fontSize = 8;
    t.style = DlgStyle::Child | DlgStyle::Visible;
    t.controls = {
        {IDC_CMB_DEVICE, ControlKind::ComboBox, L"", {4, 5, 120, 42}},
        {IDC_BUTTON_REDLIGHT, ControlKind::PushButton, L"红光(F1)", {4, 22, 57, 28}},
        {IDC_BUTTON_MARK, ControlKind::PushButton, L"标刻(F2)", {66, 22, 57, 28}},
        {IDC_BTN_DEVDOC, ControlKind::PushButton, L"设备关联", {129, 24, 72, 12}},
        {IDC_BTN_MULTI_PARAM, ControlKind::PushButton, L"多参数管理", {129, 38, 72, 12}},
        {IDC_CHECK_SELECT, ControlKind::CheckBox, L"选择加工", {131, 1, 80, 10}},
        {IDC_CHECK_CONTINUOUS, ControlKind::CheckBox, L"连续加工", {131, 11, 83, 10}},
        {IDC_CHECK_AUTO_REDLIGHT, ControlKind::CheckBox, L"自动红光", {131, 21, 96, 10}},
        {IDC_CHECK_CONTINUOUSRED, ControlKind::CheckBox, L"连续红光模式", {131, 31, 101, 10}},
        {IDC_CHECK_REDLIGHTOUTLINE, ControlKind::CheckBox, L"红光显示轮廓", {131, 41, 95, 10}},
        {IDC_STATIC_TOTAL, ControlKind::Label, L"总数", {221, 27, 32, 9}, CtlStyle::RightAlign},
        {IDC_EDIT_TOTAL, ControlKind::Edit, L"", {255, 25, 33, 12}, CtlStyle::Number},
        {IDC_STATIC_PART, ControlKind::Label, L"零件", {216, 42, 37, 8}, CtlStyle::RightAlign},
        {IDC_EDIT_PART, ControlKind::Edit, L"", {255, 40, 33, 12}, CtlStyle::ReadOnly},
        {IDC_BUTTON_RESET, ControlKind::PushButton, L"R", {289, 40, 14, 13}},
        {IDC_STATIC_MARK_TIME, ControlKind::Label, L"00:00:00", {303, 40, 46, 12}},
        {IDC_CHK_MULTIMARK, ControlKind::CheckBox, L"多卡标刻", {236, 2, 53, 10}},
        {IDC_CHK_MARKACTDOC, ControlKind::CheckBox, L"只标刻活动文档", {236, 14, 101, 10}},
        {IDC_BTN_PARAM, ControlKind::PushButton, L"参数设置(F3)", {295, 0, 55, 14}},
        {IDC_BUTTON_OFFLINE, ControlKind::PushButton, L"离线标刻", {295, 24, 55, 14}},
        {IDC_BUTTON_CLEARCOUNT, ControlKind::PushButton, L"重置标刻参数", {352, 1, 72, 12}},
        {IDC_BUTTON_POWERON, ControlKind::PushButton, L"电源开", {353, 14, 44, 12}},
        {IDC_BTN_REFRESH,
         ControlKind::PushButton,
         L"刷新变量文本(F5)",
         {353, 27, 72, 25},
         CtlStyle::Hidden},
        {IDC_CHECK_PAUSENET,
         ControlKind::CheckBox,
         L"暂停查找网卡",
         {427, 2, 64, 10},
         CtlStyle::Hidden},
    };
    return t;
}

MARKUI_LIBRARY_RESOURCES(DlgMarkMcd) {
    module.AddDialog(DlgMarkMcdTemplate());
}

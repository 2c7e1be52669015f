#include "res/DlgMarkMulStatus.h"

#include "res/LibraryModule.h"

MARKUI_LIBRARY_RESOURCES(DlgMarkMulStatus) {
    using markui::ControlKind;
    using markui::CtlStyle;
    using markui::DlgStyle;
    markui::DialogTemplate t;
    t.id = IDD_DLG_MARK_MUL_STATUS;
    t.caption = L"多卡打标";
    t.cx = 446;
    t.cy = 159;
    t.fontName = L"宋体";
    t.fontSize = 10;
    t.style = DlgStyle::Popup | DlgStyle::Caption | DlgStyle::SysMenu | DlgStyle::Resizable;
    t.controls = {
        {IDC_LIST_MARK_TASK,
         ControlKind::ListView,
         L"",
         {0, 0, 445, 125},
         CtlStyle::ShowSelectionAlways},
        {IDC_BTN_STOP_SELECTED, ControlKind::PushButton, L"停止选中", {283, 128, 50, 17}},
        {IDC_BTN_STOP_ALL, ControlKind::PushButton, L"停止所有", {339, 128, 50, 17}},
        {IDC_BTN_EXIT,
         ControlKind::PushButton,
         L"退出",
         {395, 128, 50, 17},
         CtlStyle::DefaultButton},
        {IDC_CHK_EXIT_WHEN_FINISHED, ControlKind::CheckBox, L"完成后自动退出", {3, 131, 102, 11}},
        {IDC_STATIC_MUL_STATUS, ControlKind::Label, L"", {0, 149, 327, 9}},
        {IDC_STATIC_ELAPSED, ControlKind::Label, L"00:00:00", {327, 149, 59, 9}},
        {IDC_STATIC_CLOCK, ControlKind::Label, L"00:00:00", {385, 149, 60, 9}},
    };
    module.AddDialog(std::move(t));

    markui::MenuTemplate menu;
    menu.id = IDR_MENU_TASKLIST;
    markui::MenuItemTemplate popup;
    popup.caption = L"TASKLISTMENU";
    popup.popup = {
        {ID_TASKLISTMENU_STOP, L"停止", {}, false},
        {ID_TASKLISTMENU_STOPALL, L"停止所有", {}, false},
    };
    menu.items = {popup};
    module.AddMenu(std::move(menu));
}

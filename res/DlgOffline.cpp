/*
 * Registers the template of a fixed-size popup: a mode label, a mode switch, a download button, a
 * progress bar and OK, beside a group of hidden controls. The block fills one local template and,
 * as its last step, moves it into the library's resource module under its id.
 */
#include "res/DlgOffline.h"

#include "platform/runtime/Messages.h"
#include "res/LibraryModule.h"

// The macro makes this block a function that a static initialiser runs once. It gets the module
// from LibraryModule(), which creates it on first use, so the res/ files may initialise in any
// order.
MARKUI_LIBRARY_RESOURCES(DlgOffline) {
    using markui::ControlKind;
    using markui::CtlStyle;
    markui::DialogTemplate t;
    t.id = IDD_DLG_OFFLINE;
    t.caption = L"离线功能";
    t.cx = 316;
    t.cy = 164;
    t.fontName = L"MS Shell Dlg";
    t.fontSize = 8;
    t.style = markui::DlgStyle::Popup | markui::DlgStyle::Caption | markui::DlgStyle::SysMenu;
    // The rectangles are x, y, width and height within 316 by 164. The right edge of the columns
    // is 302: 14 + 288 for the bar, 182 + 120 for the buttons above it.
    t.controls = {
        {IDC_STATIC_MODE, ControlKind::Label, L"当前模式：", {14, 16, 150, 12}, CtlStyle::None},
        {IDC_BTN_SWITCH_MODE,
         ControlKind::PushButton,
         L"切换到离线模式",
         {182, 12, 120, 20},
         CtlStyle::None},
        {IDC_OFFLINE_CONTINUOUS,
         ControlKind::CheckBox,
         L"连续焊接",
         {14, 44, 100, 12},
         CtlStyle::Hidden},
        {IDC_BTN_STARTWRITE,
         ControlKind::PushButton,
         L"开始下载",
         {182, 40, 120, 20},
         CtlStyle::None},
        {IDC_PROGRESS_OFFLINE, ControlKind::Progress, L"", {14, 72, 288, 14}, CtlStyle::None},
        {IDC_BTN_ERASE, ControlKind::PushButton, L"擦除", {14, 94, 56, 16}, CtlStyle::Hidden},
        {IDC_BTN_WRITE_PAGE,
         ControlKind::PushButton,
         L"单页写入",
         {76, 94, 56, 16},
         CtlStyle::Hidden},
        {IDC_EDIT_START_ADDR, ControlKind::Edit, L"", {138, 94, 50, 14}, CtlStyle::Hidden},
        {IDC_EDIT_END_ADDR, ControlKind::Edit, L"", {194, 94, 50, 14}, CtlStyle::Hidden},
        {IDC_BTN_READ_ADDR,
         ControlKind::PushButton,
         L"读地址",
         {250, 94, 52, 16},
         CtlStyle::Hidden},
        {IDC_STATIC_INPUT_OFFLINE,
         ControlKind::Label,
         L"IN15",
         {14, 118, 30, 12},
         CtlStyle::Hidden},
        {IDC_BTN_INPUT_OFFLINE,
         ControlKind::PushButton,
         L"离线",
         {46, 116, 50, 16},
         CtlStyle::Hidden},
        {IDC_STATIC_INPUT_TRIGGER,
         ControlKind::Label,
         L"IN14",
         {104, 118, 30, 12},
         CtlStyle::Hidden},
        {IDC_BTN_INPUT_TRIGGER,
         ControlKind::PushButton,
         L"触发",
         {136, 116, 50, 16},
         CtlStyle::Hidden},
        {IDC_STATIC_OFFLINE_NOTE,
         ControlKind::Label,
         L"说明：IN15 进入离线模式，IN14 触发离线数据，均为低电平有效。",
         {14, 140, 220, 16},
         CtlStyle::Hidden},
        {IDOK, ControlKind::PushButton, L"确定", {246, 138, 56, 18}, CtlStyle::DefaultButton},
    };
    // The template is moved away here, so changes to it must come before this call.
    module.AddDialog(std::move(t));
}

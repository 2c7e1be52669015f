#include "res/DlgFilesMarkIO.h"

#include <string>

#include "platform/runtime/Messages.h"
#include "res/LibraryModule.h"

using markui::ControlKind;
using markui::CtlStyle;
using markui::DlgStyle;

namespace {

constexpr unsigned kUnaddressed = 0xFFFF;
constexpr int kInputs = 16;
constexpr int kShownInputs = 8;

}  // namespace

markui::DialogTemplate DlgFilesMarkIOTemplate() {
    markui::DialogTemplate t;
    t.id = IDD_DLG_FILES_MARK_IO;
    t.caption = L"文件项配置";
    t.cx = 268;
    t.cy = 196;
    t.style = DlgStyle::Popup | DlgStyle::Caption | DlgStyle::SysMenu | DlgStyle::Center;
    auto& c = t.controls;
    c.push_back({IDC_STATIC_IO_FILE_NAME, ControlKind::Label, L"文件名称", {7, 9, 40, 10}});
    c.push_back(
        {IDC_EDIT_IO_FILE_NAME, ControlKind::Edit, L"", {50, 7, 186, 13}, CtlStyle::ReadOnly});
    c.push_back({IDC_BTN_IO_BROWSE, ControlKind::PushButton, L">>", {240, 7, 21, 13}});
    c.push_back({IDC_STATIC_IO_DEVICE, ControlKind::Label, L"设备", {7, 27, 40, 10}});
    c.push_back(
        {IDC_CMB_IO_DEVICE, ControlKind::ComboBox, L"", {50, 25, 110, 80}, CtlStyle::Sorted});
    c.push_back({IDC_STATIC_IO_PARAM, ControlKind::Label, L"参数", {166, 27, 24, 10}});
    c.push_back({IDC_CMB_IO_PARAM, ControlKind::ComboBox, L"", {192, 25, 69, 80}});
    c.push_back({IDC_STATIC_IOCON, ControlKind::GroupBox, L"I/0 控制条件", {7, 44, 254, 56}});
    // Inputs 0..7 in one row, label above box; the template's inputs 8..15 stay hidden.
    for (int i = 0; i < kInputs; ++i) {
        const bool shown = i < kShownInputs;
        const int x = 16 + (i % kShownInputs) * 30;
        const int y = shown ? 56 : 80;
        const CtlStyle hidden = shown ? CtlStyle::None : CtlStyle::Hidden;
        c.push_back(
            {kUnaddressed, ControlKind::Label, std::to_wstring(i), {x + 2, y, 12, 9}, hidden});
        c.push_back({static_cast<unsigned>(IDC_CHK_IO_INPUT_0 + i),
                     ControlKind::CheckBox,
                     L"",
                     {x, y + 11, 12, 10},
                     CtlStyle::ThreeState | hidden});
    }
    c.push_back({IDC_STATIC_IO_NOTES, ControlKind::Label, L"PS", {16, 84, 16, 10}});
    c.push_back({IDC_CHK_IO_LEGEND_LOW,
                 ControlKind::CheckBox,
                 L"-表示低电频",
                 {36, 84, 70, 10},
                 CtlStyle::ThreeState});
    c.push_back({IDC_CHK_IO_LEGEND_HIGH,
                 ControlKind::CheckBox,
                 L"-表示高电频",
                 {108, 84, 70, 10},
                 CtlStyle::ThreeState});
    c.push_back({IDC_CHK_IO_LEGEND_INVALID,
                 ControlKind::CheckBox,
                 L"-表示无效",
                 {180, 84, 70, 10},
                 CtlStyle::ThreeState});
    c.push_back({IDC_STATIC_IO_TRIGGER, ControlKind::GroupBox, L"触发模式", {7, 104, 254, 36}});
    c.push_back(
        {IDC_CHK_IO_START_PULSE, ControlKind::CheckBox, L"开始信号脉冲模式", {16, 119, 90, 10}});
    c.push_back({IDC_STATIC_IO_TIME, ControlKind::Label, L"时间间隔(ms)", {116, 120, 56, 10}});
    c.push_back(
        {IDC_EDIT_IO_TIME_INTERVAL, ControlKind::Edit, L"", {176, 118, 60, 13}, CtlStyle::Number});
    c.push_back({IDC_STATIC_IO_CURMK, ControlKind::Label, L"已加工数", {7, 152, 40, 10}});
    c.push_back(
        {IDC_EDIT_IO_MARKED_COUNT, ControlKind::Edit, L"", {50, 150, 60, 13}, CtlStyle::Disabled});
    c.push_back(
        {IDOK, ControlKind::PushButton, L"确定", {150, 175, 52, 14}, CtlStyle::DefaultButton});
    c.push_back({IDCANCEL, ControlKind::PushButton, L"取消", {209, 175, 52, 14}});
    return t;
}

MARKUI_LIBRARY_RESOURCES(DlgFilesMarkIO) {
    module.AddDialog(DlgFilesMarkIOTemplate());
}

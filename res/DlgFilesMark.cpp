#include "res/DlgFilesMark.h"

#include "platform/runtime/Messages.h"
#include "res/LibraryModule.h"

using markui::ControlKind;
using markui::CtlStyle;
using markui::DlgStyle;

namespace {

const std::vector<std::wstring> kPortEntries = {L"NULL", L"0", L"1", L"2", L"3",
                                                L"4",    L"5", L"6", L"7"};

}  // namespace

markui::DialogTemplate DlgFilesMarkTemplate() {
    markui::DialogTemplate t;
    t.id = IDD_DLG_FILES_MARK;
    t.caption = L"多文档标刻";
    t.cx = 560;
    t.cy = 316;
    t.style = DlgStyle::Popup | DlgStyle::Caption | DlgStyle::SysMenu | DlgStyle::Center;
    auto& c = t.controls;
    c.push_back({IDC_STATIC_PLAN_NAME, ControlKind::Label, L"方案名称", {7, 9, 40, 10}});
    c.push_back({IDC_EDIT_PLAN_NAME, ControlKind::Edit, L"", {50, 7, 307, 13}, CtlStyle::ReadOnly});
    c.push_back({IDC_BTN_NEW_PLAN, ControlKind::PushButton, L"新建方案", {7, 24, 60, 14}});
    c.push_back({IDC_BTN_SAVE_PLAN, ControlKind::PushButton, L"保存方案", {70, 24, 60, 14}});
    c.push_back({IDC_BTN_OPEN_PLAN, ControlKind::PushButton, L"打开方案", {133, 24, 60, 14}});
    c.push_back(
        {IDC_BTN_OPEN_PLANFILE, ControlKind::PushButton, L"打开方案文件", {196, 24, 70, 14}});
    c.push_back({IDC_BTN_FILEMARK_HELP, ControlKind::PushButton, L"帮助文档", {297, 24, 60, 14}});
    c.push_back({IDC_LIST_FILE_PLAN,
                 ControlKind::ListView,
                 L"",
                 {7, 42, 350, 170},
                 CtlStyle::ShowSelectionAlways});
    c.push_back({IDC_BUTTON_ADD, ControlKind::PushButton, L"增加", {7, 216, 44, 14}});
    c.push_back({IDC_BUTTON_DEL, ControlKind::PushButton, L"删除", {53, 216, 44, 14}});
    c.push_back({IDC_BUTTON_MOVEUP, ControlKind::PushButton, L"上移", {99, 216, 44, 14}});
    c.push_back({IDC_BUTTON_MOVEDOWN, ControlKind::PushButton, L"下移", {145, 216, 44, 14}});
    c.push_back({IDC_BUTTON_MODIFY, ControlKind::PushButton, L"修改", {191, 216, 44, 14}});
    c.push_back({IDC_BUTTON_RESET_COUNT, ControlKind::PushButton, L"次数清零", {237, 216, 44, 14}});
    c.push_back(
        {IDC_BTN_SAVEALLFILE, ControlKind::PushButton, L"保存所有文件", {283, 216, 74, 14}});
    c.push_back({IDC_STATIC_SAME_PORT, ControlKind::GroupBox, L"Same Port", {7, 234, 350, 26}});
    c.push_back({IDC_RADIO_MARK_FIRST,
                 ControlKind::RadioButton,
                 L"执行第一个",
                 {14, 246, 90, 10},
                 CtlStyle::Group});
    c.push_back(
        {IDC_RADIO_SHARE_PORT, ControlKind::RadioButton, L"同端口顺序执行", {110, 246, 110, 10}});
    c.push_back({IDC_RADIO_SHARE_PORT_ALL,
                 ControlKind::RadioButton,
                 L"同端口全部执行",
                 {230, 246, 110, 10}});
    c.push_back({IDC_STATIC_INWORK,
                 ControlKind::Label,
                 L"输入端口打标",
                 {7, 268, 56, 10},
                 CtlStyle::Group});
    c.push_back({IDC_CMB_INWORK,
                 ControlKind::ComboBox,
                 L"",
                 {64, 266, 40, 120},
                 CtlStyle::None,
                 {},
                 kPortEntries});
    c.push_back({IDC_STATIC_READY_PORT, ControlKind::Label, L"就绪端口", {112, 268, 40, 10}});
    c.push_back({IDC_CMB_READY_OUTPUTIO,
                 ControlKind::ComboBox,
                 L"",
                 {154, 266, 40, 120},
                 CtlStyle::None,
                 {},
                 kPortEntries});
    c.push_back({IDC_BTN_READY_PORT_LEVEL,
                 ControlKind::PushButton,
                 L"",
                 {198, 264, 18, 16},
                 CtlStyle::Icon});
    c.push_back({IDC_CHK_EXIT_SAVE, ControlKind::CheckBox, L"退出保存", {222, 268, 60, 10}});
    c.push_back({IDC_CHK_MARK_SAVE,
                 ControlKind::CheckBox,
                 L"标刻完成后保存",
                 {286, 268, 70, 10},
                 CtlStyle::Hidden});
    c.push_back({IDC_BUTTON_FILES_MARK, ControlKind::PushButton, L"标刻(F2)", {7, 286, 80, 22}});
    c.push_back(
        {IDC_STATIC_MARK_STATE, ControlKind::Label, L"", {92, 290, 265, 14}, CtlStyle::Sunken});
    c.push_back({IDC_STATIC_PREVIEW,
                 ControlKind::Custom,
                 L"",
                 {365, 7, 188, 200},
                 CtlStyle::Frame,
                 "CCustWnd"});
    c.push_back({IDC_CHK_MFPREVIEW, ControlKind::CheckBox, L"预览图形", {365, 212, 80, 10}});
    c.push_back({IDC_CHECK_SHOWALL, ControlKind::CheckBox, L"全部显示", {450, 212, 80, 10}});
    c.push_back({IDC_STATIC_DEV_MODE, ControlKind::Label, L"Static", {365, 230, 188, 20}});
    c.push_back({IDC_BUT_SWITCH_STATE, ControlKind::PushButton, L"在离线切换", {365, 254, 90, 14}});
    c.push_back({IDC_BUT_DLOAD_DATA, ControlKind::PushButton, L"下载离线数据", {463, 254, 90, 14}});
    c.push_back({IDCANCEL, ControlKind::PushButton, L"退出(F5)", {473, 290, 80, 18}});
    return t;
}

MARKUI_LIBRARY_RESOURCES(DlgFilesMark) {
    module.AddDialog(DlgFilesMarkTemplate());
}

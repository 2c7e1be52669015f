/*
 * Lays out the pen editor, a child dialog as wide as the pen list panel, and registers it during
 * static initialisation. Controls are appended from top to bottom: the pen buttons, the pen
 * number, one row for each parameter at a pitch of 16 units, then the name and command buttons.
 * Parameter rows go through a helper that keeps label, edit and spin aligned, so a row is moved by
 * its `y` alone.
 */
#include "res/DlgMarkMgrChild.h"

#include "res/LibraryModule.h"

using markui::ControlKind;
using markui::CtlStyle;
using markui::DlgStyle;

namespace {

// One row of the editor: label, edit field and (when spin is non-zero) its spin control.
void AddFieldRow(std::vector<markui::ControlTemplate>& controls, int y, unsigned label,
                 const wchar_t* caption, unsigned edit, unsigned spin,
                 CtlStyle hidden = CtlStyle::None) {
    // The label is 10 high and starts 2 lower, so it ends level with the 12-high edit field.
    controls.push_back({label, ControlKind::Label, caption, {4, y + 2, 52, 10}, hidden});
    controls.push_back({edit, ControlKind::Edit, L"", {58, y, 62, 12}, hidden});
    // The spin touches the right edge of the edit (58 + 62 = 120). It does not take `hidden`, so a
    // hidden row has to pass 0 for `spin`.
    if (spin != 0) {
        controls.push_back({spin, ControlKind::Spin, L"", {120, y, 10, 12}, CtlStyle::Vertical});
    }
}

}  // namespace

markui::DialogTemplate DlgMarkMgrChildTemplate() {
    markui::DialogTemplate t;
    t.id = IDD_DLG_MARK_MGR_CHILD;
    t.caption = L"";
    t.cx = 137;
    t.cy = 262;
    t.style = DlgStyle::Child;
    auto& c = t.controls;
    // The button ids are not consecutive, so they are listed in pen order instead of being
    // computed from the first one.
    const unsigned penButtons[] = {IDC_BTN_PEN_0, IDC_BTN_PEN_1, IDC_BTN_PEN_2, IDC_BTN_PEN_3,
                                   IDC_BTN_PEN_4, IDC_BTN_PEN_5, IDC_BTN_PEN_6, IDC_BTN_PEN_7};
    // Buttons 14 wide at a pitch of 16 leave gaps of 2; the last starts at 4 + 7 * 16 = 116 and
    // ends at 130, within the width of 137.
    for (int i = 0; i < 8; ++i) {
        c.push_back({penButtons[i],
                     ControlKind::PushButton,
                     L"",
                     {4 + i * 16, 4, 14, 12},
                     CtlStyle::OwnerDraw});
    }
    c.push_back({IDC_BTN_APPLY_PEN_NO, ControlKind::PushButton, L"确认应用笔号", {4, 20, 62, 14}});
    c.push_back({IDC_CHK_DEFAULT_PARAM, ControlKind::CheckBox, L"使用默认参数", {70, 22, 64, 10}});
    c.push_back({IDC_STATIC_PEN_NO, ControlKind::Label, L"笔号", {4, 40, 52, 10}});
    c.push_back({IDC_EDIT_PEN_NO, ControlKind::Edit, L"", {58, 38, 62, 12}, CtlStyle::ReadOnly});
    AddFieldRow(c, 54, IDC_STATIC_MACHINE_COUNT, L"加工数目", IDC_EDIT_MACHINE_COUNT,
                IDC_SPIN_MACHINE_COUNT);
    AddFieldRow(c, 70, IDC_STATIC_SPEED, L"RUN_SPEED", IDC_EDIT_SPEED, IDC_SPIN_SPEED);
    AddFieldRow(c, 86, IDC_STATIC_POWER, L"功率", IDC_EDIT_POWER, IDC_SPIN_POWER);
    AddFieldRow(c, 102, IDC_STATIC_FREQ, L"频率", IDC_EDIT_FREQ, IDC_SPIN_FREQ);
    // The combo box added next covers this row's edit and spin (62 + 10 = 72 wide, from x 58), so
    // only one of the two may be visible at a time.
    AddFieldRow(c, 118, IDC_STATIC_PULSE, L"脉宽(ns)", IDC_EDIT_PULSE, IDC_SPIN_PULSE);
    // The discrete pulse widths (ns) of cards with laser sub-type 9, shown instead of the
    // pulse width field.
    c.push_back({IDC_CMB_PULSE,
                 ControlKind::ComboBox,
                 L"",
                 {58, 118, 72, 120},
                 CtlStyle::Hidden,
                 {},
                 {L"2", L"4", L"6", L"8", L"13", L"20", L"30", L"45", L"60", L"80", L"100", L"150",
                  L"200", L"250", L"350", L"500"}});
    AddFieldRow(c, 134, IDC_STATIC_OPEN_DELAY, L"OPEN_DELAY", IDC_EDIT_OPEN_DELAY,
                IDC_SPIN_OPEN_DELAY);
    AddFieldRow(c, 150, IDC_STATIC_SHUT_DELAY, L"SHUT DELAY", IDC_EDIT_SHUT_DELAY,
                IDC_SPIN_SHUT_DELAY);
    AddFieldRow(c, 166, IDC_STATIC_END_DELAY, L"END DELAY", IDC_EDIT_END_DELAY, IDC_SPIN_END_DELAY);
    AddFieldRow(c, 182, IDC_STATIC_CORNER_DELAY, L"CORNER_DELAY", IDC_EDIT_CORNER_DELAY,
                IDC_SPIN_CORNER_DELAY);
    // This row has no spin and starts hidden, but its place stays reserved: the name row follows
    // at 214, not at 198.
    AddFieldRow(c, 198, IDC_STATIC_STEP_DELAY, L"步间延时", IDC_EDIT_STEP_DELAY, 0,
                CtlStyle::Hidden);
    // The button is 14 high and the field 12, hence the field's offset of one unit to centre it.
    c.push_back({IDC_BTN_PEN_NAME, ControlKind::PushButton, L"笔号名称", {4, 214, 52, 14}});
    c.push_back({IDC_EDIT_PEN_NAME, ControlKind::Edit, L"", {58, 215, 75, 12}, CtlStyle::ReadOnly});
    c.push_back({IDC_BUTTON_FACULA, ControlKind::PushButton, L"光斑演示", {4, 232, 64, 12}});
    c.push_back(
        {IDC_BUTTON_ADV_PARAM, ControlKind::PushButton, L"高级设置. . .", {70, 232, 64, 12}});
    c.push_back(
        {IDC_BUTTON_SELECT_PARAM, ControlKind::PushButton, L"从参数库选取参数", {4, 246, 64, 12}});
    c.push_back(
        {IDC_BUTTON_SET_DEFAULT, ControlKind::PushButton, L"设置成默认参数", {70, 246, 64, 12}});
    return t;
}

MARKUI_LIBRARY_RESOURCES(DlgMarkMgrChild) {
    module.AddDialog(DlgMarkMgrChildTemplate());
}

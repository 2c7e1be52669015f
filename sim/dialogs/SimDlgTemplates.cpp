/*
 * Builds the parameter dialogs' templates in code and registers them in one resource module,
 * created the first time it is asked for. Small helpers make single controls; RowDialog stacks
 * labelled rows and works out the dialog's height, while the dialogs built around a list are
 * placed by hand. Control ids start again at about 1000 in each dialog and must agree with the
 * constants of the dialog class that looks them up. GetParamDlgModule hands the finished module to
 * the host.
 */
#include "sim/dialogs/SimDlgTemplates.h"

#include <string>
#include <vector>

#include "host/DlgCfg.h"
#include "host/DlgDisplayPt.h"
#include "host/DlgParaMgr.h"
#include "host/DlgParamsLibrary.h"
#include "host/DlgPenPar.h"
#include "host/DlgPwdEntry.h"
#include "host/DlgSelectCol.h"
#include "host/ParamDlgModule.h"

namespace sim {
namespace {

using markui::ControlKind;
using markui::ControlTemplate;
using markui::CtlStyle;
using markui::DialogTemplate;

ControlTemplate Ctl(unsigned id, ControlKind kind, std::wstring caption, int x, int y, int cx,
                    int cy, CtlStyle style = CtlStyle::None) {
    // The other helpers build their controls through here, so a new template field needs setting
    // in one place only.
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    c.rect = {x, y, cx, cy};
    c.style = style;
    return c;
}

// The text is set 2 lower than y so that it lines up with an edit box given the same y: for y = 7
// the label covers 9 to 18 and the box 7 to 19.
ControlTemplate Label(unsigned id, std::wstring caption, int x, int y, int cx = 70) {
    return Ctl(id, ControlKind::Label, std::move(caption), x, y + 2, cx, 9);
}

// A height of 12 leaves a gap of 4 between boxes at RowDialog's row step of 16.
ControlTemplate EditBox(unsigned id, int x, int y, int cx = 60, CtlStyle style = CtlStyle::None) {
    return Ctl(id, ControlKind::Edit, L"", x, y, cx, 12, style);
}

// Places OK and Cancel from the right edge, so t.cx must be set before the call. With cx = 200, OK
// covers 90 to 140 and Cancel 144 to 194, a gap of 4 and a margin of 6. Ids 1 and 2 are IDOK and
// IDCANCEL, which dialogs handle without a message map entry.
void AddButtons(DialogTemplate& t, int y) {
    t.controls.push_back(Ctl(1, ControlKind::PushButton, L"\u786E\u5B9A", t.cx - 110, y, 50, 14,
                             CtlStyle::DefaultButton));
    t.controls.push_back(Ctl(2, ControlKind::PushButton, L"\u53D6\u6D88", t.cx - 56, y, 50, 14));
}

// A dialog of labelled edit rows: (label id, caption, edit id, style) top down.
struct Row {
    // Not used for a check box, which carries its own caption; such rows pass 0.
    unsigned label;
    const wchar_t* caption;
    unsigned edit;
    ControlKind kind = ControlKind::Edit;
    // Reaches the control only in edit rows; combo box and check box rows are built without it.
    CtlStyle style = CtlStyle::None;
};

// Rows start at y = 7 and step by 16, and the height follows from their number. Three rows sit at
// 7, 23 and 39 and leave y at 55, so the buttons go at 59 and the dialog is 79 high, with 6 free
// below the buttons.
DialogTemplate RowDialog(unsigned id, const wchar_t* caption, const std::vector<Row>& rows) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.cx = 200;
    int y = 7;
    for (const Row& row : rows) {
        if (row.kind == ControlKind::CheckBox) {
            t.controls.push_back(Ctl(row.edit, ControlKind::CheckBox, row.caption, 7, y, 150, 10));
        } else {
            t.controls.push_back(Label(row.label, row.caption, 7, y, 90));
            if (row.kind == ControlKind::ComboBox) {
                // The 80 does not enter the layout: y still moves on by 16, so the next row starts
                // inside this rectangle. In Windows templates a combo box's height takes in its
                // dropped list.
                t.controls.push_back(Ctl(row.edit, ControlKind::ComboBox, L"", 100, y, 90, 80));
            } else {
                t.controls.push_back(EditBox(row.edit, 100, y, 90, row.style));
            }
        }
        y += 16;
    }
    // The 24 holds the gap of 4 above the buttons, their height of 14 and 6 below them.
    t.cy = y + 24;
    AddButtons(t, y + 4);
    return t;
}

}  // namespace

// Adds one template for each dialog class, under that class's IDD. Repeating control ids between
// templates is harmless, as a control is looked up within its own dialog.
void AddHostDialogTemplates(markui::ResourceModule& module) {
    {
        DialogTemplate t;
        t.id = CDlgPwdEntry::IDD;
        t.caption = L"\u8F93\u5165\u5BC6\u7801";
        t.cx = 200;
        t.cy = 62;
        // Ids 1000 and 1001 are kIdcPrompt and kIdcPassword in DlgPwdEntry.cpp, which reads and
        // clears the edit through them.
        t.controls.push_back(Label(
            1000, L"\u8BF7\u8F93\u5165\u53C2\u6570\u8BBE\u7F6E\u5BC6\u7801\uFF1A", 7, 7, 186));
        t.controls.push_back(EditBox(1001, 7, 22, 186, CtlStyle::Password));
        AddButtons(t, 42);
        module.AddDialog(t);
    }
    // Twelve rows leave y at 199, so the buttons go at 203 and the dialog is 223 high.
    module.AddDialog(
        RowDialog(CDlgCfg::IDD, L"\u677F\u5361\u53C2\u6570",
                  {{1000, L"\u53C2\u6570\u540D\u79F0", 1001, ControlKind::Edit, CtlStyle::ReadOnly},
                   {1002, L"\u6FC0\u5149\u5668\u7C7B\u578B", 1003, ControlKind::ComboBox},
                   {1004, L"\u6253\u6807\u8303\u56F4(mm)", 1005},
                   {1006, L"\u6700\u5C0F\u901F\u5EA6", 1007},
                   {1008, L"\u6700\u5927\u901F\u5EA6", 1009},
                   {1010, L"\u6700\u5C0F\u9891\u7387(Hz)", 1011},
                   {1012, L"\u6700\u5927\u9891\u7387(Hz)", 1013},
                   {1014, L"\u79BB\u7EBF\u89E6\u53D1\u7AEF\u53E3", 1015},
                   {1016, L"\u7EA2\u5149\u7AEF\u53E3", 1017},
                   {1018, L"\u7535\u6E90\u5F00\u5173\u7AEF\u53E3", 1019},
                   {0, L"\u6807\u523B\u524D\u786E\u8BA4", 1020, ControlKind::CheckBox},
                   {0, L"\u6807\u523B\u540E\u4FDD\u5B58", 1021, ControlKind::CheckBox}}));
    // The check box in the second row takes one id instead of two, so from there on labels have
    // odd ids and edits even ones. Keep this in mind when inserting a row: the ids are written
    // out, not computed.
    module.AddDialog(
        RowDialog(CDlgPenPar::IDD, L"\u7B14\u53F7\u53C2\u6570",
                  {{1000, L"\u540D\u79F0", 1001},
                   {0, L"\u5F00\u5173", 1002, ControlKind::CheckBox},
                   {1003, L"\u52A0\u5DE5\u6570\u76EE", 1004, ControlKind::Edit, CtlStyle::Number},
                   {1005, L"\u901F\u5EA6", 1006},
                   {1007, L"\u529F\u7387(%)", 1008},
                   {1009, L"\u7535\u6D41", 1010},
                   {1011, L"\u9891\u7387(KHz)", 1012},
                   {1013, L"Q\u8109\u5BBD", 1014},
                   {1015, L"\u8109\u5BBD", 1016},
                   {1017, L"\u5F00\u5149\u5EF6\u65F6", 1018},
                   {1019, L"\u5173\u5149\u5EF6\u65F6", 1020},
                   {1021, L"\u7ED3\u675F\u5EF6\u65F6", 1022},
                   {1023, L"\u62D0\u89D2\u5EF6\u65F6", 1024},
                   {1025, L"\u6B65\u8DDD(mm)", 1026},
                   {1027, L"\u6B65\u95F4\u5EF6\u65F6", 1028},
                   {1029, L"\u989C\u8272", 1030, ControlKind::Edit, CtlStyle::Number}}));
    module.AddDialog(RowDialog(
        CDlgDisplayPt::IDD, L"\u5149\u6591\u6F14\u793A",
        {{1000, L"\u901F\u5EA6", 1001},
         {1002, L"\u9891\u7387(Hz)", 1003, ControlKind::Edit, CtlStyle::Number},
         {1004, L"\u5149\u6591\u95F4\u8DDD", 1005, ControlKind::Edit, CtlStyle::ReadOnly}}));
    {
        DialogTemplate t;
        t.id = CDlgParamsLibrary::IDD;
        t.caption = L"\u53C2\u6570\u5E93";
        t.cx = 260;
        t.cy = 150;
        // Single selection means there is at most one entry to take when the dialog closes with
        // OK.
        t.controls.push_back(Ctl(1001, ControlKind::ListView, L"", 7, 7, 246, 112,
                                 CtlStyle::SingleSelection | CtlStyle::ShowSelectionAlways));
        AddButtons(t, 128);
        module.AddDialog(t);
    }
    {
        // Three strips side by side: the available list from 7 to 127, the buttons from 132 to 168
        // and the shown list from 173 to 293. The ids are the kIdc constants of DlgSelectCol.cpp.
        DialogTemplate t;
        t.id = CDlgSelectCol::IDD;
        t.caption = L"\u9009\u62E9\u5217";
        t.cx = 300;
        t.cy = 160;
        t.controls.push_back(Label(1000, L"\u53EF\u9009\u7684\u5217", 7, 2, 120));
        // CDlgSelectCol moves just the first selected row, which single selection matches. Showing
        // the selection always keeps the chosen row visible when the focus goes to Add or Remove.
        t.controls.push_back(Ctl(1001, ControlKind::ListView, L"", 7, 14, 120, 110,
                                 CtlStyle::SingleSelection | CtlStyle::ShowSelectionAlways));
        t.controls.push_back(
            Ctl(1002, ControlKind::PushButton, L"\u6DFB\u52A0 >>", 132, 40, 36, 14));
        t.controls.push_back(
            Ctl(1003, ControlKind::PushButton, L"<< \u79FB\u9664", 132, 60, 36, 14));
        t.controls.push_back(Label(1004, L"\u663E\u793A\u7684\u5217", 173, 2, 120));
        t.controls.push_back(Ctl(1005, ControlKind::ListView, L"", 173, 14, 120, 110,
                                 CtlStyle::SingleSelection | CtlStyle::ShowSelectionAlways));
        AddButtons(t, 138);
        module.AddDialog(t);
    }
    {
        DialogTemplate t;
        t.id = CDlgParaMgr::IDD;
        t.caption = L"\u591A\u53C2\u6570\u7BA1\u7406";
        t.cx = 300;
        t.cy = 160;
        t.controls.push_back(Ctl(1001, ControlKind::ListView, L"", 7, 7, 286, 120,
                                 CtlStyle::SingleSelection | CtlStyle::ShowSelectionAlways));
        // Shares the line of OK and Cancel: it ends at 57, and OK starts at 190 in a dialog 300
        // wide.
        t.controls.push_back(
            Ctl(1002, ControlKind::PushButton, L"\u7F16\u8F91...", 7, 138, 50, 14));
        AddButtons(t, 138);
        module.AddDialog(t);
    }
}

// The static is initialised once, even if two threads make the first call together. The module is
// never deleted, so references and handles to it stay valid until the process ends, also while
// other statics are being destroyed.
markui::ResourceModule& ParamDlgModule() {
    static markui::ResourceModule* module = [] {
        auto* created = new markui::ResourceModule(L"KelParamDlg");
        AddHostDialogTemplates(*created);
        return created;
    }();
    return *module;
}

}  // namespace sim

// The module's address serves as the handle, so the first call also builds the templates.
HINSTANCE GetParamDlgModule() {
    return &sim::ParamDlgModule();
}

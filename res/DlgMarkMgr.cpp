/*
 * Describes the pen list panel and the context menu of its list, and registers both with the
 * library's resource module during static initialisation.
 */
#include "res/DlgMarkMgr.h"

#include "res/LibraryModule.h"

using markui::ControlKind;
using markui::CtlStyle;
using markui::DlgStyle;

markui::DialogTemplate DlgMarkMgrTemplate() {
    markui::DialogTemplate t;
    t.id = IDD_DLG_MARK_MGR;
    t.caption = L"笔号参数";
    t.cx = 137;
    t.cy = 380;
    t.style = DlgStyle::Child | DlgStyle::VScroll | DlgStyle::Visible;
    // The list fills the width but only the top 98 of 380 units; the pen editor, 262 high, fits
    // below it (98 + 262 = 360).
    t.controls = {
        {IDC_LIST_PEN,
         ControlKind::ListView,
         L"",
         {0, 0, 137, 98},
         CtlStyle::SingleSelection | CtlStyle::ShowSelectionAlways},
    };
    return t;
}

markui::MenuTemplate PenMenuTemplate() {
    markui::MenuTemplate menu;
    menu.id = IDR_MENU_PEN;
    markui::MenuItemTemplate popup;
    popup.caption = L"PenMenu";
    popup.popup = {
        {ID_PENMENU_SELCOL, L"选择列...", {}, false},
        {ID_PENMENU_APPLYPEN, L"应用到所选对象", {}, false},
        {ID_PENMENU_EDIT, L"修改笔号参数", {}, false},
        {ID_PENMENU_SETDEFAULT, L"设置为默认笔号", {}, false},
    };
    // The commands sit one level down because a context menu is shown from a popup, not from a
    // top-level menu.
    menu.items = {popup};
    return menu;
}

MARKUI_LIBRARY_RESOURCES(DlgMarkMgr) {
    module.AddDialog(DlgMarkMgrTemplate());
    module.AddMenu(PenMenuTemplate());
}

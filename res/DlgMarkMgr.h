#pragma once
// Template 136: the pen list panel; menu 12002: its context menu.

constexpr int IDD_DLG_MARK_MGR = 136;
constexpr int IDC_LIST_PEN = 1451;

constexpr int IDR_MENU_PEN = 12002;
constexpr int ID_PENMENU_EDIT = 32771;
constexpr int ID_PENMENU_APPLYPEN = 32774;
constexpr int ID_PENMENU_SETDEFAULT = 32775;
constexpr int ID_PENMENU_SELCOL = 32782;

#include "platform/windows/Resources.h"
#include "platform/windows/Template.h"

// The pen list panel: a docked child dialog with a vertical scroll bar around the pen list.
markui::DialogTemplate DlgMarkMgrTemplate();
// Context menu of the pen list: one popup "PenMenu".
markui::MenuTemplate PenMenuTemplate();

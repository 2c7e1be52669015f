#pragma once
// Template 267: the multi-device marking task window; menu 12003: its context menu.

constexpr int IDD_DLG_MARK_MUL_STATUS = 267;
constexpr int IDC_LIST_MARK_TASK = 12012;
constexpr int IDC_BTN_STOP_SELECTED = 3;
constexpr int IDC_BTN_STOP_ALL = 2;  // the cancel id: Esc would press it
constexpr int IDC_BTN_EXIT = 12020;
constexpr int IDC_CHK_EXIT_WHEN_FINISHED = 12019;
constexpr int IDC_STATIC_MUL_STATUS = 1126;
constexpr int IDC_STATIC_ELAPSED = 1099;
constexpr int IDC_STATIC_CLOCK = 1097;

constexpr int IDR_MENU_TASKLIST = 12003;
constexpr int ID_TASKLISTMENU_STOP = 32776;
constexpr int ID_TASKLISTMENU_STOPALL = 32777;

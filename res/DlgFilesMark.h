#pragma once
// Template 113: the multi-file marking dialog.

#include "platform/windows/Template.h"

constexpr int IDD_DLG_FILES_MARK = 113;
constexpr int IDC_STATIC_PLAN_NAME = 1454;
constexpr int IDC_EDIT_PLAN_NAME = 20045;
constexpr int IDC_BTN_NEW_PLAN = 20043;
constexpr int IDC_BTN_SAVE_PLAN = 20042;
constexpr int IDC_BTN_OPEN_PLAN = 20041;
constexpr int IDC_BTN_OPEN_PLANFILE = 20044;
constexpr int IDC_BTN_FILEMARK_HELP = 30050;
constexpr int IDC_LIST_FILE_PLAN = 20053;
constexpr int IDC_BUTTON_ADD = 1160;
constexpr int IDC_BUTTON_DEL = 1110;
constexpr int IDC_BUTTON_MOVEUP = 1163;
constexpr int IDC_BUTTON_MOVEDOWN = 1162;
constexpr int IDC_BUTTON_MODIFY = 1165;
constexpr int IDC_BUTTON_RESET_COUNT = 1166;
constexpr int IDC_BTN_SAVEALLFILE = 30004;
constexpr int IDC_STATIC_SAME_PORT = 30036;
constexpr int IDC_RADIO_MARK_FIRST = 30037;
constexpr int IDC_RADIO_SHARE_PORT = 30005;
constexpr int IDC_RADIO_SHARE_PORT_ALL = 30007;
constexpr int IDC_STATIC_INWORK = 1200;
constexpr int IDC_CMB_INWORK = 1201;
constexpr int IDC_STATIC_READY_PORT = 1203;
constexpr int IDC_CMB_READY_OUTPUTIO = 1204;
constexpr int IDC_BTN_READY_PORT_LEVEL = 30001;
constexpr int IDC_CHK_MARK_SAVE = 20049;
constexpr int IDC_CHK_EXIT_SAVE = 20050;
constexpr int IDC_BUTTON_FILES_MARK = 1914;
constexpr int IDC_STATIC_MARK_STATE = 1126;
constexpr int IDC_CHK_MFPREVIEW = 20047;
constexpr int IDC_CHECK_SHOWALL = 30014;
constexpr int IDC_STATIC_PREVIEW = 20048;
constexpr int IDC_STATIC_DEV_MODE = 30042;
constexpr int IDC_BUT_SWITCH_STATE = 30027;
constexpr int IDC_BUT_DLOAD_DATA = 30028;

// Icons of the ready-level button, resources of the host application.
constexpr int IDI_READY_LEVEL_LOW = 102;
constexpr int IDI_READY_LEVEL_HIGH = 108;

markui::DialogTemplate DlgFilesMarkTemplate();

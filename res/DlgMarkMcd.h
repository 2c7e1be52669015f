#pragma once
// Template 300: the marking control bar docked along the top of the host's frame.

constexpr int IDD_DLG_MARK_MCD = 300;

constexpr int IDC_CMB_DEVICE = 30030;
constexpr int IDC_BUTTON_REDLIGHT = 30002;
constexpr int IDC_BUTTON_MARK = 1086;
constexpr int IDC_BTN_DEVDOC = 3044;
constexpr int IDC_BTN_MULTI_PARAM = 1092;
constexpr int IDC_CHECK_SELECT = 1094;
constexpr int IDC_CHECK_CONTINUOUS = 1093;
constexpr int IDC_CHECK_AUTO_REDLIGHT = 1179;
constexpr int IDC_CHECK_CONTINUOUSRED = 1180;
constexpr int IDC_CHECK_REDLIGHTOUTLINE = 12034;
constexpr int IDC_STATIC_TOTAL = 1096;
constexpr int IDC_EDIT_TOTAL = 1088;
constexpr int IDC_STATIC_PART = 1095;
constexpr int IDC_EDIT_PART = 1089;
constexpr int IDC_BUTTON_RESET = 1072;
constexpr int IDC_STATIC_MARK_TIME = 1099;
constexpr int IDC_CHK_MULTIMARK = 30032;
constexpr int IDC_CHK_MARKACTDOC = 30044;
constexpr int IDC_BTN_PARAM = 30031;
constexpr int IDC_BUTTON_OFFLINE = 30042;
constexpr int IDC_BUTTON_CLEARCOUNT = 1087;
constexpr int IDC_BUTTON_POWERON = 1090;
constexpr int IDC_BTN_REFRESH = 30001;
constexpr int IDC_CHECK_PAUSENET = 30039;

#include "platform/windows/Template.h"

// The bar: 720 x 56 dialog units, "MS Shell Dlg" 8, a child window without caption. The
// refresh button and the pause-scan check box are created hidden; the host shows them.
markui::DialogTemplate DlgMarkMcdTemplate();

#pragma once
// Template 315: the pen editor below the pen list.

constexpr int IDD_DLG_MARK_MGR_CHILD = 315;

constexpr int IDC_BTN_APPLY_PEN_NO = 12010;
constexpr int IDC_BTN_PEN_0 = 30003;
constexpr int IDC_BTN_PEN_1 = 30006;
constexpr int IDC_BTN_PEN_2 = 30008;
constexpr int IDC_BTN_PEN_3 = 30012;
constexpr int IDC_BTN_PEN_4 = 30016;
constexpr int IDC_BTN_PEN_5 = 30017;
constexpr int IDC_BTN_PEN_6 = 30018;
constexpr int IDC_BTN_PEN_7 = 30015;
// The pen buttons' id range, for one range entry in the message map; no other control of the
// template has an id in it.
constexpr int IDC_BTN_PEN_FIRST = IDC_BTN_PEN_0;
constexpr int IDC_BTN_PEN_LAST = IDC_BTN_PEN_6;
constexpr int IDC_CHK_DEFAULT_PARAM = 30000;
constexpr int IDC_STATIC_PEN_NO = 1010;
constexpr int IDC_EDIT_PEN_NO = 12009;
constexpr int IDC_STATIC_MACHINE_COUNT = 1008;
constexpr int IDC_EDIT_MACHINE_COUNT = 1009;
constexpr int IDC_SPIN_MACHINE_COUNT = 1108;
constexpr int IDC_STATIC_SPEED = 1283;
constexpr int IDC_EDIT_SPEED = 1098;
constexpr int IDC_SPIN_SPEED = 1109;
constexpr int IDC_STATIC_POWER = 1286;
constexpr int IDC_EDIT_POWER = 1454;
constexpr int IDC_SPIN_POWER = 1110;
constexpr int IDC_STATIC_FREQ = 1288;
constexpr int IDC_EDIT_FREQ = 1456;
constexpr int IDC_SPIN_FREQ = 1111;
constexpr int IDC_STATIC_PULSE = 1289;
constexpr int IDC_EDIT_PULSE = 1211;
constexpr int IDC_SPIN_PULSE = 1112;
constexpr int IDC_CMB_PULSE = 30040;
constexpr int IDC_STATIC_OPEN_DELAY = 1284;
constexpr int IDC_EDIT_OPEN_DELAY = 1069;
constexpr int IDC_SPIN_OPEN_DELAY = 1113;
constexpr int IDC_STATIC_SHUT_DELAY = 1287;
constexpr int IDC_EDIT_SHUT_DELAY = 1432;
constexpr int IDC_SPIN_SHUT_DELAY = 1114;
constexpr int IDC_STATIC_END_DELAY = 1324;
constexpr int IDC_EDIT_END_DELAY = 1455;
constexpr int IDC_SPIN_END_DELAY = 1115;
constexpr int IDC_STATIC_CORNER_DELAY = 1285;
constexpr int IDC_EDIT_CORNER_DELAY = 1082;
constexpr int IDC_SPIN_CORNER_DELAY = 1116;
constexpr int IDC_STATIC_STEP_DELAY = 1291;
constexpr int IDC_EDIT_STEP_DELAY = 1083;
constexpr int IDC_BTN_PEN_NAME = 12007;
constexpr int IDC_EDIT_PEN_NAME = 12008;
constexpr int IDC_BUTTON_FACULA = 30019;
constexpr int IDC_BUTTON_ADV_PARAM = 30020;
constexpr int IDC_BUTTON_SELECT_PARAM = 30021;
constexpr int IDC_BUTTON_SET_DEFAULT = 30023;

#include "platform/windows/Template.h"

// The pen editor: a child dialog placed below the pen list by the panel.
markui::DialogTemplate DlgMarkMgrChildTemplate();

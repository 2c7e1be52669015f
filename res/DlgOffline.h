#pragma once
// Template 12016: the offline dialog. Only the mode text, the two buttons, the progress bar and
// OK work; the other controls stay hidden.

constexpr int IDD_DLG_OFFLINE = 12016;
constexpr int IDC_STATIC_MODE = 1343;
constexpr int IDC_BTN_SWITCH_MODE = 1345;
constexpr int IDC_BTN_STARTWRITE = 1331;
constexpr int IDC_PROGRESS_OFFLINE = 1334;
constexpr int IDC_OFFLINE_CONTINUOUS = 1344;
// Hidden, without a function.
constexpr int IDC_BTN_ERASE = 1330;
constexpr int IDC_BTN_WRITE_PAGE = 1332;
constexpr int IDC_BTN_READ_ADDR = 1333;
constexpr int IDC_EDIT_START_ADDR = 1335;
constexpr int IDC_EDIT_END_ADDR = 1336;
constexpr int IDC_BTN_INPUT_OFFLINE = 1337;
constexpr int IDC_BTN_INPUT_TRIGGER = 1338;
constexpr int IDC_STATIC_INPUT_OFFLINE = 1339;
constexpr int IDC_STATIC_INPUT_TRIGGER = 1340;
constexpr int IDC_STATIC_OFFLINE_NOTE = 1341;

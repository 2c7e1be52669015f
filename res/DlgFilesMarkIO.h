#pragma once
// Template 115: the file item dialog of multi-file marking.

#include "platform/windows/Template.h"

constexpr int IDD_DLG_FILES_MARK_IO = 115;
constexpr int IDC_STATIC_IO_FILE_NAME = 1454;
constexpr int IDC_EDIT_IO_FILE_NAME = 1029;
constexpr int IDC_BTN_IO_BROWSE = 1039;
constexpr int IDC_STATIC_IO_DEVICE = 30043;
constexpr int IDC_CMB_IO_DEVICE = 30030;
constexpr int IDC_STATIC_IO_PARAM = 30044;
constexpr int IDC_CMB_IO_PARAM = 30045;
constexpr int IDC_STATIC_IOCON = 1330;
// The condition boxes of inputs 0..7 are consecutive; the template's boxes of inputs 8..15
// follow them, hidden.
constexpr int IDC_CHK_IO_INPUT_0 = 1051;
constexpr int IDC_CHK_IO_INPUT_7 = 1058;
constexpr int IDC_CHK_IO_INPUT_15 = 1066;
constexpr int IDC_STATIC_IO_NOTES = 30041;
constexpr int IDC_CHK_IO_LEGEND_LOW = 30038;
constexpr int IDC_CHK_IO_LEGEND_HIGH = 30039;
constexpr int IDC_CHK_IO_LEGEND_INVALID = 30040;
constexpr int IDC_STATIC_IO_TRIGGER = 30035;
constexpr int IDC_CHK_IO_START_PULSE = 1076;
constexpr int IDC_STATIC_IO_TIME = 30033;
constexpr int IDC_EDIT_IO_TIME_INTERVAL = 19018;
constexpr int IDC_STATIC_IO_CURMK = 20056;
constexpr int IDC_EDIT_IO_MARKED_COUNT = 20046;

markui::DialogTemplate DlgFilesMarkIOTemplate();

#pragma once
// Template 30009: the pen name dialog.

constexpr int IDD_DLG_PARA_NAME = 30009;
constexpr int IDC_EDIT_PARA_NAME = 30046;

#include "platform/windows/Template.h"

// The pen name dialog: a modal popup with a large name field, OK and Cancel.
markui::DialogTemplate DlgParaNameTemplate();

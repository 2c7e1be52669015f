#pragma once
// Resources of the device-document association dialog CDlgDevDoc: its dialog template (3200)
// and the bitmap of the document list's check marks (12005: two 16 x 16 images, an empty box
// and a ticked one, on the mask colour RGB(172, 172, 172)). Both join the library's resource
// module at start-up.

#include "platform/windows/Resources.h"
#include "platform/windows/Template.h"

constexpr int IDD_DLG_DEV_DOC = 3200;
constexpr int IDB_DEV_DOC_CHECK = 12005;
constexpr int IDC_LIST_DEV = 12004;
constexpr int IDC_LIST_DOC = 12005;
constexpr int IDC_STATIC_DOC = 12015;
constexpr int IDC_CHK_REDLIGHT_TEST = 12008;
constexpr int IDC_CHK_RECONN_GO = 12003;
constexpr int IDC_CHK_AUTO_ASS = 12006;
constexpr int IDC_CHK_AUTO_ASS_AS_NO = 30046;
constexpr int IDC_CHK_MAINDEV = 30026;
constexpr int IDC_BTN_IDENTIFY = 12000;
constexpr int IDC_BTN_CLEAR = 12001;
constexpr int IDC_STC_ASS_TIP = 12011;
constexpr int IDC_BUTTON_SAVE = 12021;
constexpr int IDC_BUTTON_OPEN = 12022;
// The colour of the check bitmap that the image list leaves transparent.
constexpr COLORREF kDevDocCheckMaskColour = RGB(172, 172, 172);

markui::DialogTemplate DlgDevDocTemplate();
markui::BitmapResource DevDocCheckBitmap();

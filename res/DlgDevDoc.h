#pragma once
// Resources of the device-document association dialog CDlgDevDoc: its dialog template (3200)
// and the bitmap of the document list's check marks (12005: two 16 x 16 images, an empty box
// and a ticked one, on the mask colour RGB(172, 172, 172)). Both join the library's resource
// module at start-up.

#include "platform/windows/Resources.h"
#include "platform/windows/Template.h"

namespace markui {

constexpr unsigned kDlgDevDocTemplateId = 3200;
constexpr unsigned kDevDocCheckBitmapId = 12005;
// The colour of the check bitmap that the image list leaves transparent.
constexpr COLORREF kDevDocCheckMaskColour = RGB(172, 172, 172);

DialogTemplate DlgDevDocTemplate();
BitmapResource DevDocCheckBitmap();

}  // namespace markui

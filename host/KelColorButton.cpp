#include "host/KelColorButton.h"

void CKelColorButton::SetColor(COLORREF color, BOOL bRedraw) {
    m_color = color;
    SetFaceColor(color, bRedraw);
}

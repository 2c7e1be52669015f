/*
 * Remembers the colour so GetColor can return it, and paints the button face with it.
 */
#include "host/KelColorButton.h"

#include "platform/windows/MessageMap.h"

BEGIN_MESSAGE_MAP(CKelColorButton, CMFCButton)
END_MESSAGE_MAP()

void CKelColorButton::SetColor(COLORREF color, BOOL bRedraw) {
    m_color = color;
    SetFaceColor(color, bRedraw);
}

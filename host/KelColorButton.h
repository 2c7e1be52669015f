#pragma once
// The host's colour button: a push button whose face shows a colour (a pen's colour).

#include "platform/windows/Button.h"

class CKelColorButton : public CMFCButton {
public:
    // Colour value, red in the low byte.
    void SetColor(COLORREF color, BOOL bRedraw = TRUE);
    COLORREF GetColor() const { return m_color; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_color = 0;
};

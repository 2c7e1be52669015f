#pragma once
// The host's preview window (a "CCustWnd" custom control of a dialog template): it keeps a
// view position and zoom factor for its owner's drawing and shows the last picture painted
// into it.

#include <cstdint>
#include <vector>

#include "platform/windows/Wnd.h"

class CDrawSurface;

class CCustWnd : public CWnd {
public:
    // The world point shown at the window's centre, in pixels of the owner's drawing.
    void SetViewPos(int nX, int nY);
    POINT GetViewPos() const { return m_viewPos; }
    // Magnification of the owner's drawing; values of 0 or less are ignored.
    void SetZoomFactor(double dZoom);
    double GetZoomFactor() const { return m_dZoom; }

    // Shows the picture: its pixels are copied (top row first); the window repaints.
    void ShowPicture(const CDrawSurface& surface);
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }
    const std::vector<uint32_t>& GetPicturePixels() const { return m_pixels; }

    DECLARE_MESSAGE_MAP()

private:
    POINT m_viewPos{0, 0};
    double m_dZoom = 1.0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint32_t> m_pixels;
};

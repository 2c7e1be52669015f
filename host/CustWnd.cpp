/*
 * Keeps the preview's view position, zoom factor and a copy of the last picture shown.
 */
#include "host/CustWnd.h"

#include "platform/windows/Draw.h"
#include "platform/windows/MessageMap.h"

BEGIN_MESSAGE_MAP(CCustWnd, CWnd)
END_MESSAGE_MAP()

void CCustWnd::SetViewPos(int nX, int nY) {
    m_viewPos = POINT{nX, nY};
}

void CCustWnd::SetZoomFactor(double dZoom) {
    if (dZoom > 0.0) {
        m_dZoom = dZoom;
    }
}

void CCustWnd::ShowPicture(const CDrawSurface& surface) {
    m_nWidth = surface.GetWidth();
    m_nHeight = surface.GetHeight();
    m_pixels = surface.GetPixels();
    // FALSE leaves the background unerased before the repaint.
    Invalidate(FALSE);
}

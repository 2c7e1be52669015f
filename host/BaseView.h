#pragma once
// A view of a host document: the window that draws it. The library takes the view's window
// rectangle and invalidates it; a view without a window answers with an empty rectangle.

#include "platform/windows/Wnd.h"

class CBaseDoc;

class CBaseView : public CWnd {
public:
    virtual ~CBaseView() = default;

    // Repaints the view from its document.
    virtual void RefreashView() = 0;
    // Repaints the view's window (the association command passes 3).
    virtual void PaintWindow(int nMode) = 0;
    // The document the view shows, or null.
    virtual CBaseDoc* GetBaseDoc() = 0;
    // True when shapes are selected in the view.
    virtual bool HasSelection() = 0;
};

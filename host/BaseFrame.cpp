/*
 * Stores no frame pointer itself: the application's main window setting holds it.
 */
#include "host/BaseFrame.h"

#include "platform/App.h"

CBaseFrame* CBaseFrame::GetMainFrame() {
    return dynamic_cast<CBaseFrame*>(AfxGetMainWnd());
}

void CBaseFrame::SetMainFrame(CBaseFrame* pFrame) {
    markui::SetMainWnd(pFrame);
}

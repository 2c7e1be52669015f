/*
 * Stores no frame pointer here; both functions use the application's main window.
 */
#include "host/BaseFrame.h"

#include "platform/windows/App.h"

CBaseFrame* CBaseFrame::GetMainFrame() {
    return dynamic_cast<CBaseFrame*>(AfxGetMainWnd());
}

void CBaseFrame::SetMainFrame(CBaseFrame* pFrame) {
    markui::SetMainWnd(pFrame);
}

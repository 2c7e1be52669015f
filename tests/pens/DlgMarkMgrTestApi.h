#pragma once
// Test access to the pen panel's private state: its list, its editor, the list height and the
// card the editor works with.

#include "pens/DlgMarkMgr.h"

class CDlgMarkMgrTestApi {
public:
    explicit CDlgMarkMgrTestApi(CDlgMarkMgr& panel) : m_panel(panel) {}

    CReportCtrl& List() const { return m_panel.m_list; }
    // Null before the panel's window is created.
    CDlgMarkMgrChild* Editor() const { return m_panel.m_pChild.get(); }
    int ListHeight() const { return m_panel.m_nListHeight; }
    const tagCardPar* CardPar() const {
        return m_panel.m_pChild ? m_panel.m_pChild->CardPar() : nullptr;
    }

private:
    CDlgMarkMgr& m_panel;
};

// The parameter-set manager of the simulated host: lists the card parameter sets of the
// parameter manager with their statistics and edits a chosen set with the card parameter
// dialog; an edited set is stored in the parameter manager and in "config\QorCAD.cfg".
#pragma once

#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

class CParaMgr;

namespace sim {

class CSimDlgParaMgr : public CDialogEx {
public:
    // pParaMgr null: the main frame's parameter manager.
    explicit CSimDlgParaMgr(CWnd* pParent, CParaMgr* pParaMgr = nullptr);

    BOOL OnInitDialog() override;
    void OnBnClickedEdit();
    void OnNMDblclkList(NMHDR* pNMHDR, LRESULT* pResult);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void FillList();

    CParaMgr* m_pParaMgr;
    CListCtrl m_list;
};

}  // namespace sim

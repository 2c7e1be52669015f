// The parameter library of the simulated host: lists the pen records of
// "config\ParamLib.cfg" (sim/SimParamLib.h) and hands the chosen one back after IDOK.
#pragma once

#include <vector>

#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "sim/SimParamLib.h"

namespace sim {

class CSimDlgParamsLibrary : public CDialogEx {
public:
    explicit CSimDlgParamsLibrary(CWnd* pParent);

    // The pen being edited; the entry of the same name is preselected.
    void SetCurParam(const tagPenPar& pen);
    // The chosen record; false (pen unchanged) when nothing was chosen.
    bool GetCurSelPenParam(tagPenPar& pen) const;

    BOOL OnInitDialog() override;
    // OK without a chosen entry keeps the dialog open; an empty library shows
    // "DLG_PARAMLIB_EMPTY" and cancels.
    void OnOK() override;
    void OnNMDblclkList(NMHDR* pNMHDR, LRESULT* pResult);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl m_list;
    std::vector<tagParamLibEntry> m_entries;
    tagPenPar m_current;
    int m_nChosen = -1;
};

}  // namespace sim

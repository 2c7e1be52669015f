// The full pen dialog of the simulated host: edits one pen record in place (name, on/off,
// passes, speed, power or current, frequency, pulse widths, delays, step length, colour). The
// record changes only when OK succeeds.
#pragma once

#include "host/PenPar.h"
#include "platform/Dialog.h"

namespace sim {

class CSimDlgPenPar : public CDialogEx {
public:
    // pPen is the pen to edit (kept by the caller); nPen its number, shown in the title.
    CSimDlgPenPar(tagPenPar* pPen, int nPen, CWnd* pParent);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    tagPenPar* const m_pPen;
    const int m_nPen;
    tagPenPar m_edit;
    int m_nSwitch = 1;
};

}  // namespace sim

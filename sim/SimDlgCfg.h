// The card parameter dialog of the simulated host: edits a copy of a card parameter set
// (laser type, field size, speed and frequency limits, ports, confirmation and saving); the
// caller takes the edited copy after IDOK.
#pragma once

#include "host/CardPar.h"
#include "platform/Dialog.h"

namespace sim {

class CSimDlgCfg : public CDialogEx {
public:
    CSimDlgCfg(const tagCardPar& cardPar, CWnd* pParent);

    // The edited set (the one given until OK succeeds).
    const tagCardPar& GetCardPar() const { return m_cardPar; }

    BOOL OnInitDialog() override;
    // OK: reads and range-checks the fields; a minimum above its maximum shows
    // "DLG_CFG_RANGE" and keeps the dialog open.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    tagCardPar m_cardPar;
    tagCardPar m_edit;
    int m_nLaserType = 0;
    int m_nConfirm = 0;
    int m_nSaveAfter = 0;
};

}  // namespace sim

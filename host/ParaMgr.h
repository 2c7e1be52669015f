#pragma once
// The host's parameter manager: the system parameter record (with the arrow-key step), the pen
// list with its default pen index and the card parameter sets. The main frame holds the one
// instance (CBaseFrame::GetParaMgr); it is used on the user-interface thread.

#include <vector>

#include "core/SysPar.h"
#include "host/CardPar.h"
#include "host/PenPar.h"

class CParaMgr {
public:
    tagSysPar& GetSysPar() { return m_sysPar; }
    // The pens loaded from "PENPAR" (entry 0 is the default parameter set).
    std::vector<tagPenPar>& GetPenList() { return m_pens; }
    int GetDefaultPenIndex() const { return m_nDefaultPen; }
    void SetDefaultPenIndex(int nPen) { m_nDefaultPen = nPen; }
    // The host's default pen record (what "use default parameters" applies).
    tagPenPar& GetDefaultPen() { return m_defaultPen; }
    // The named card parameter sets, in the host's order.
    std::vector<tagCardPar>& GetCardParList() { return m_cardPars; }
    // Index of the set named strName (exact comparison), or -1.
    int FindCardPar(const CString& strName) const;

private:
    tagSysPar m_sysPar;
    std::vector<tagPenPar> m_pens;
    int m_nDefaultPen = 0;
    tagPenPar m_defaultPen;
    std::vector<tagCardPar> m_cardPars;
};
